// Links meant for a new window (target _blank, or Ctrl/Shift-click) open in the system's browser,
// mail client or dialler instead of inside the window.
(() => {
  const ipc = window.__MIRABOU_IPC__;
  if (!ipc) return;
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const a = e.composedPath().find((el) => el instanceof Node && el.nodeName === 'A');
    if (!a || !a.href) return;
    if (a.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try {
      url = new URL(a.href);
    } catch {
      return;
    }
    if (['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) {
      e.preventDefault();
      ipc.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
    }
  });
})();
