// Test bridge: the page's downloads saved by the host.
(() => {
  // A link the page clicks to hand over a file it made (a Blob with `download`) goes to the host,
  // which saves it in the user's downloads folder as the window does, not to the test browser.
  // The Blobs are kept by address as the page makes them: the policy lets no fetch read a blob: URL.
  const blobs = new Map();
  const createUrl = URL.createObjectURL.bind(URL);
  const revokeUrl = URL.revokeObjectURL.bind(URL);
  URL.createObjectURL = (object) => {
    const url = createUrl(object);
    if (object instanceof Blob) blobs.set(url, object);
    return url;
  };
  URL.revokeObjectURL = (url) => {
    blobs.delete(url);
    revokeUrl(url);
  };
  document.addEventListener(
    'click',
    (event) => {
      const link = event.target instanceof Element ? event.target.closest('a[download]') : null;
      const body = link && blobs.get(link.href);
      if (!body) return;
      event.preventDefault();
      fetch('/__bridge/download', {
        method: 'POST',
        credentials: 'same-origin',
        headers: {
          'Content-Type': 'application/octet-stream',
          'X-Download-Name': encodeURIComponent(link.getAttribute('download') || ''),
        },
        body,
      })
        .then((r) => (r.ok ? undefined : r.text().then((t) => Promise.reject(t))))
        .catch((e) => console.error('[download] not saved:', e));
    },
    true,
  );
})();
