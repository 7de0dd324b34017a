// Test bridge: calls travel as HTTP requests to the bridge, authorised by its session cookie.
(() => {
  __mbInstallIpc((cmd, args) =>
    fetch('/__bridge/invoke', {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json' },
      body: __mbEncodeCall(cmd, args),
    }).then((r) => {
      if (!r.ok) throw 'bridge refused the call (' + r.status + ')';
      return r.text();
    }).then(__mbDecodeAnswer));

  // A link the page clicks to hand over a file it made (a Blob with `download`) goes to the host,
  // which saves it in the user's downloads folder as the window does, not to the test browser.
  document.addEventListener(
    'click',
    (event) => {
      const link = event.target instanceof Element ? event.target.closest('a[download]') : null;
      if (!link || !/^(blob|data):/.test(link.href)) return;
      event.preventDefault();
      const name = link.getAttribute('download') || '';
      fetch(link.href)
        .then((r) => r.blob())
        .then((body) =>
          fetch('/__bridge/download', {
            method: 'POST',
            credentials: 'same-origin',
            headers: { 'Content-Type': 'application/octet-stream', 'X-Download-Name': encodeURIComponent(name) },
            body,
          }),
        )
        .then((r) => {
          if (!r.ok) return r.text().then((t) => Promise.reject(t));
        })
        .catch((e) => console.error('[download] not saved:', e));
    },
    true,
  );
})();
