// A form is not sent while one of its fields holds what it cannot read. The kit's fields tell the
// browser view's own validity checks why (a custom validity message), so that one check of the
// form's fields finds the first such field, gives it the focus and shows its message there.
import { useCallback, useLayoutEffect, useRef, type Ref, type RefCallback } from 'react';

type Checkable = HTMLInputElement | HTMLTextAreaElement | HTMLSelectElement;

/**
 * Checks every field inside `container`, in page order. The first that does not pass gets the
 * focus; each one that does not shows its message. Answers whether all passed.
 */
export function checkFields(container: Element | null): boolean {
  if (!container) return true;
  const fields = [...container.querySelectorAll<Checkable>('input, textarea, select')];
  // Each check fires the field's "invalid" event, which makes it show its message.
  const failing = fields.filter((field) => !field.disabled && !field.checkValidity());
  failing[0]?.focus();
  return failing.length === 0;
}

/**
 * A ref for a field element that keeps its validity message at `message` ("" or null when valid),
 * forwarding the element to the caller's own ref.
 */
export function useValidityMessage<E extends Checkable>(message: string | null, outer?: Ref<E>): RefCallback<E> {
  const element = useRef<E | null>(null);
  const outerRef = useRef(outer);
  outerRef.current = outer;
  const latest = useRef(message);
  latest.current = message;
  useLayoutEffect(() => {
    element.current?.setCustomValidity(message ?? '');
  }, [message]);
  return useCallback((node: E | null) => {
    element.current = node;
    node?.setCustomValidity(latest.current ?? '');
    const target = outerRef.current;
    if (typeof target === 'function') target(node);
    else if (target) target.current = node;
  }, []);
}
