// Test helper: a PDF's bytes read back with the system's PDF tools (poppler), and the program's
// PDF fonts read from the package files on disk instead of the bundled addresses.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/** What people type and the PDFs must give back: emoji, and letters beyond the Latin-1 ones. */
export const TYPED = ['bien dormi 😴', '❤️ 👍', 'Łódź', 'ğ'];

/** The file on disk behind a bundled font address as the tests' bundler gives it. */
export function fontFileOnDisk(address: string): string {
  return join(process.cwd(), address.replace(/^\/@fs/, '').replace(/^\//, '').replace(/\?.*$/, ''));
}

export async function readFontOnDisk(address: string): Promise<Uint8Array> {
  return new Uint8Array(readFileSync(fontFileOnDisk(address)));
}

export function readBack(bytes: Uint8Array): { text: string; fonts: string } {
  const file = join(mkdtempSync(join(tmpdir(), 'mb-pdf-')), 'doc.pdf');
  writeFileSync(file, bytes);
  return {
    text: execFileSync('pdftotext', [file, '-'], { encoding: 'utf8' }),
    fonts: execFileSync('pdffonts', [file], { encoding: 'utf8' }),
  };
}

/** The rows of pdffonts whose font is not inside the file (its "emb" column). */
export function notEmbedded(fonts: string): string[] {
  return fonts
    .split('\n')
    .slice(2)
    .filter((line) => line.trim() !== '')
    .filter((line) => / no +(yes|no) +(yes|no) +\d+ +\d+ *$/.test(line));
}
