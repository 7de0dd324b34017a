import { toast as show } from 'sonner';

export interface ToastOptions {
  description?: string;
  /** Milliseconds; 4000 unless given. */
  duration?: number;
  /** One button in the toast, for what the user will likely want next ("open the folder"). */
  action?: { label: string; onClick: () => void };
}

type Kind = 'success' | 'error' | 'info' | 'warning';

// One toast per outcome: a toast is named by its kind and text, so the same outcome told again
// while its toast is up renews that toast instead of stacking a copy under it.
const shower =
  (kind: Kind) =>
  (text: string, options?: ToastOptions): void =>
    void show[kind](text, { ...options, id: `${kind}:${text}` });

/** Shows an outcome to the user; the text is already translated. */
export const toast = {
  success: shower('success'),
  error: shower('error'),
  info: shower('info'),
  warning: shower('warning'),
};
