// The page's side of the host services: pictures through the photo route under the security
// policy, downloads of Blobs, and the alert/confirm replacements on the host's message dialog.
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { test, expect, openApp } from './bridge';

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==',
  'base64',
);

test('a stored photo shows in the page; a picture outside photos/ does not', async ({ page, bridge }) => {
  const local = join(bridge.home, 'data', 'fr.mirabou.desktop');
  mkdirSync(join(local, 'photos'), { recursive: true });
  writeFileSync(join(local, 'photos', 'p.png'), PNG);
  writeFileSync(join(local, 'secret.png'), PNG);
  await openApp(page, bridge);
  const sizes = await page.evaluate(
    (paths) =>
      Promise.all(
        paths.map(
          (p) =>
            new Promise((ok) => {
              const img = new Image();
              img.onload = () => ok(img.naturalWidth);
              img.onerror = () => ok('refused');
              img.src = `/asset/${encodeURIComponent(p)}`;
            }),
        ),
      ),
    [join(local, 'photos', 'p.png'), join(local, 'secret.png')],
  );
  expect(sizes).toEqual([1, 'refused']);
});

test('a Blob link with download is saved by the host in Downloads, never over a file', async ({ page, bridge }) => {
  const downloads = join(bridge.home, 'Downloads');
  mkdirSync(downloads, { recursive: true });
  writeFileSync(join(downloads, 'compte-rendu-jour-2026-05-01.pdf'), 'earlier');
  await openApp(page, bridge);
  let browserDownloads = 0;
  page.on('download', () => browserDownloads++);
  const click = (name: string, body: string) =>
    page.evaluate(
      ([n, b]) => {
        const a = document.createElement('a');
        a.href = URL.createObjectURL(new Blob([b], { type: 'application/pdf' }));
        a.download = n;
        document.body.append(a);
        a.click();
        a.remove();
      },
      [name, body],
    );
  const errors: string[] = [];
  page.on('console', (m) => m.type() === 'error' && errors.push(m.text()));
  await click('compte-rendu-jour-2026-05-01.pdf', '%PDF-1.7 report');
  const saved = join(downloads, 'compte-rendu-jour-2026-05-01 (1).pdf');
  await expect.poll(() => (existsSync(saved) && readFileSync(saved, 'utf8')) || errors.join()).toBe('%PDF-1.7 report');
  await click('../compte-rendu-jour-2026-05-01.pdf', '%PDF-1.7 again');
  const again = join(downloads, 'compte-rendu-jour-2026-05-01 (2).pdf');
  await expect.poll(() => existsSync(again) && readFileSync(again, 'utf8')).toBe('%PDF-1.7 again');
  expect(readFileSync(join(downloads, 'compte-rendu-jour-2026-05-01.pdf'), 'utf8')).toBe('earlier');
  expect(readdirSync(bridge.home).filter((f) => f.endsWith('.pdf'))).toEqual([]);
  expect(browserDownloads).toBe(0);
});

test('alert and confirm go to the host message dialog', async ({ page, bridge }) => {
  await openApp(page, bridge);
  await fetch(`${bridge.url}/__bridge/test/dialog`, {
    method: 'POST',
    headers: { 'X-Bridge-Token': bridge.token },
    body: JSON.stringify({ message: 'Cancel' }),
  });
  const answers = await page.evaluate(async () => {
    const refused = await (window.confirm('se déconnecter ?') as unknown as Promise<boolean>);
    const accepted = await (window.confirm('vraiment ?') as unknown as Promise<boolean>);
    window.alert('enregistré');
    return [refused, accepted];
  });
  expect(answers).toEqual([false, true]);
  const shown = async () =>
    (await (await fetch(`${bridge.url}/__bridge/test/dialog`, { headers: { 'X-Bridge-Token': bridge.token } })).json()).map(
      (d: { message: string; buttons: string }) => [d.message, d.buttons],
    );
  await expect.poll(shown).toEqual([
    ['se déconnecter ?', 'OkCancel'],
    ['vraiment ?', 'OkCancel'],
    ['enregistré', 'Ok'],
  ]);
});
