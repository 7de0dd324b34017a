// Writes data/icons/pwa-icon.svg from the logo drawing and renders its PNG files with the
// system's Chromium. Run by hand after changing the logo: node scripts/render-icons.mjs
import { writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { chromium } from '@playwright/test';
import { createServer } from 'vite';

const root = resolve(import.meta.dirname, '..');
const out = (name) => resolve(root, 'data/icons', name);
const BACKGROUND = '#F3F2ED';

const vite = await createServer({ configFile: resolve(root, 'vite.config.ts'), server: { middlewareMode: true }, logLevel: 'error' });
const d = await vite.ssrLoadModule('/app/kit/logoDrawing.ts');
await vite.close();

const drawing = [
  ...d.LOGO_POLYGONS.map((p) => `<polygon points="${p.points}" fill="${p.fill}" stroke="${p.stroke}"/>`),
  `<g transform="${d.LOGO_LETTER_TRANSFORM}">`,
  `<rect x="${d.LOGO_LETTER.frame.x}" y="${d.LOGO_LETTER.frame.y}" width="${d.LOGO_LETTER.frame.size}" height="${d.LOGO_LETTER.frame.size}" rx="${d.LOGO_LETTER.frame.radius}" fill="${d.LOGO_LETTER.counter}" stroke="${d.LOGO_LETTER.ink}"/>`,
  `<path d="${d.LOGO_LETTER.path}" fill="${d.LOGO_LETTER.ink}" stroke="${d.LOGO_LETTER.ink}"/>`,
  '</g>',
].join('\n    ');

/** The logo on a 512 × 512 tile; `scale` and `y` place the drawing's origin. */
function icon({ radius, scale, y }) {
  return `<svg xmlns="http://www.w3.org/2000/svg" width="512" height="512" viewBox="0 0 512 512" role="img" aria-label="Mirabou">
  <title>Mirabou</title>
  <rect width="512" height="512" rx="${radius}" fill="${BACKGROUND}"/>
  <g transform="translate(256 ${y}) scale(${scale})" stroke-width="${d.LOGO_STROKE_WIDTH}" stroke-linejoin="round">
    ${drawing}
  </g>
</svg>
`;
}

const main = icon({ radius: 96, scale: 0.3116, y: 279.37 });
writeFileSync(out('pwa-icon.svg'), main);

const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: ['--no-sandbox', '--disable-gpu'] });
const page = await browser.newPage();
async function render(svg, size, name, transparent) {
  await page.setViewportSize({ width: size, height: size });
  const src = `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`;
  await page.setContent(`<style>html,body{margin:0;background:transparent}</style><img src="${src}" width="${size}" height="${size}">`);
  await page.screenshot({ path: out(name), omitBackground: transparent });
}
await render(main, 192, 'pwa-icon-192.png', true);
await render(main, 512, 'pwa-icon-512.png', true);
// Opaque, square tiles; the maskable one keeps the drawing inside the central safe circle.
await render(icon({ radius: 0, scale: 0.22, y: 282 }), 512, 'pwa-maskable-512.png', false);
await render(icon({ radius: 0, scale: 0.3116, y: 279.37 }), 180, 'apple-touch-icon.png', false);
// The desktop's launcher icons (installed into the hicolor theme).
await render(main, 32, '32x32.png', true);
await render(main, 128, '128x128.png', true);
await render(main, 256, '128x128@2x.png', true);
await browser.close();
console.log('icons written to data/icons');
