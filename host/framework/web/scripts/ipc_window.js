(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.mirabou;
  if (!handler) return;
  // Injected into the top frame only; the host answers only messages that carry this key, so a
  // frame inside the page, which never sees it, gets no command answered.
  const key = '__MB_FRAME_KEY__';
  const post = handler.postMessage.bind(handler);
  __mbInstallIpc((cmd, args) => post(key + __mbEncodeCall(cmd, args)).then(__mbDecodeAnswer));
})();
