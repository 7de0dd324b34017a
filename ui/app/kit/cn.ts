import { extendTailwindMerge } from 'tailwind-merge';

// Class joining where a later class wins over an earlier one setting the same property, so a
// caller's extra styling overrides the component's own.
const merge = extendTailwindMerge({
  extend: {
    classGroups: {
      shadow: [{ shadow: ['soft', 'lifted'] }],
      animate: [{ animate: ['fade-in', 'fade-out', 'zoom-in', 'zoom-out', 'slide-in-left', 'slide-out-left'] }],
    },
  },
});

export function cn(...classes: Array<string | false | null | undefined>): string {
  return merge(...classes);
}
