// Test bridge: calls travel as HTTP requests to the bridge, authorised by its session cookie.
// The interface's unit tests run this same script, with a fetch that reaches the bridge by address.
(() => {
  __mbInstallIpc((cmd, args) =>
    fetch('/__bridge/invoke', {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json' },
      body: __mbEncodeCall(cmd, args),
    }).then((r) => {
      if (!r.ok) throw { kind: 'denied', detail: 'bridge refused the call (' + r.status + ')' };
      return r.text();
    }).then(__mbDecodeAnswer));
})();
