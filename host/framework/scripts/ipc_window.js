(() => {
  const handlers = window.webkit && window.webkit.messageHandlers;
  const handler = handlers && handlers.mirabou;
  if (!handler) return;
  __mbInstallIpc((cmd, args) => handler.postMessage(__mbEncodeCall(cmd, args)).then(__mbDecodeAnswer));
})();
