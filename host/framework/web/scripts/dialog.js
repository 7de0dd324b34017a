// The page's alert and confirm go to the host's message dialog. confirm returns a promise.
(() => {
  const ipc = window.__MIRABOU_IPC__;
  if (!ipc) return;
  window.alert = (message) => {
    ipc.invoke('plugin:dialog|message', { message: String(message) }).catch(() => {});
  };
  window.confirm = async (message) => {
    try {
      const answer = await ipc.invoke('plugin:dialog|message', { message: String(message), buttons: 'OkCancel' });
      return answer === 'Ok';
    } catch {
      return false;
    }
  };
})();
