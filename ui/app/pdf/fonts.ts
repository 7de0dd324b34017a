// The one font set of the program's PDF documents (the daily report and the printed plan): the
// text families, each followed by the family holding its Latin Extended letters (Ł, ğ, ő…), and
// the outline emoji font, cut into the parts its package ships. A generator takes a character from
// the first family of a list that has it, so every character typed prints as itself.
import caveat600 from '@fontsource/caveat/files/caveat-latin-600-normal.woff?url';
import caveatExt600 from '@fontsource/caveat/files/caveat-latin-ext-600-normal.woff?url';
import lora400 from '@fontsource/lora/files/lora-latin-400-normal.woff?url';
import lora400i from '@fontsource/lora/files/lora-latin-400-italic.woff?url';
import lora500 from '@fontsource/lora/files/lora-latin-500-normal.woff?url';
import loraExt400 from '@fontsource/lora/files/lora-latin-ext-400-normal.woff?url';
import loraExt400i from '@fontsource/lora/files/lora-latin-ext-400-italic.woff?url';
import loraExt500 from '@fontsource/lora/files/lora-latin-ext-500-normal.woff?url';
import emoji0 from '@fontsource/noto-emoji/files/noto-emoji-0-400-normal.woff?url';
import emoji1 from '@fontsource/noto-emoji/files/noto-emoji-1-400-normal.woff?url';
import emoji2 from '@fontsource/noto-emoji/files/noto-emoji-2-400-normal.woff?url';
import emoji3 from '@fontsource/noto-emoji/files/noto-emoji-3-400-normal.woff?url';
import emoji4 from '@fontsource/noto-emoji/files/noto-emoji-4-400-normal.woff?url';
import emoji5 from '@fontsource/noto-emoji/files/noto-emoji-5-400-normal.woff?url';
import emoji6 from '@fontsource/noto-emoji/files/noto-emoji-6-400-normal.woff?url';
import emoji7 from '@fontsource/noto-emoji/files/noto-emoji-7-400-normal.woff?url';
import emoji8 from '@fontsource/noto-emoji/files/noto-emoji-8-400-normal.woff?url';
import emoji9 from '@fontsource/noto-emoji/files/noto-emoji-9-400-normal.woff?url';
import emoji10 from '@fontsource/noto-emoji/files/noto-emoji-10-400-normal.woff?url';
import emojiRest from '@fontsource/noto-emoji/files/noto-emoji-emoji-400-normal.woff?url';
import nunito400 from '@fontsource/nunito-sans/files/nunito-sans-latin-400-normal.woff?url';
import nunito600 from '@fontsource/nunito-sans/files/nunito-sans-latin-600-normal.woff?url';
import nunitoExt400 from '@fontsource/nunito-sans/files/nunito-sans-latin-ext-400-normal.woff?url';
import nunitoExt600 from '@fontsource/nunito-sans/files/nunito-sans-latin-ext-600-normal.woff?url';

export interface PdfFontFile {
  family: string;
  weight: 400 | 500 | 600;
  style: 'normal' | 'italic';
  /** The bundled file's address. */
  file: string;
}

const EMOJI_FILES = [emoji0, emoji1, emoji2, emoji3, emoji4, emoji5, emoji6, emoji7, emoji8, emoji9, emoji10, emojiRest];

/** The emoji families, one per part of the font, tried in this order. */
export const EMOJI_FAMILIES: readonly string[] = EMOJI_FILES.map((_, i) => `NotoEmoji${i}`);

export const PDF_FONT_FILES: readonly PdfFontFile[] = [
  { family: 'NunitoSans', weight: 400, style: 'normal', file: nunito400 },
  { family: 'NunitoSans', weight: 600, style: 'normal', file: nunito600 },
  { family: 'Caveat', weight: 600, style: 'normal', file: caveat600 },
  { family: 'Lora', weight: 400, style: 'normal', file: lora400 },
  { family: 'Lora', weight: 500, style: 'normal', file: lora500 },
  { family: 'Lora', weight: 400, style: 'italic', file: lora400i },
  { family: 'NunitoSansExt', weight: 400, style: 'normal', file: nunitoExt400 },
  { family: 'NunitoSansExt', weight: 600, style: 'normal', file: nunitoExt600 },
  { family: 'CaveatExt', weight: 600, style: 'normal', file: caveatExt600 },
  { family: 'LoraExt', weight: 400, style: 'normal', file: loraExt400 },
  { family: 'LoraExt', weight: 500, style: 'normal', file: loraExt500 },
  { family: 'LoraExt', weight: 400, style: 'italic', file: loraExt400i },
  // The emoji have no italic of their own: an italic text takes the upright ones.
  ...EMOJI_FILES.flatMap((file, i): PdfFontFile[] => [
    { family: EMOJI_FAMILIES[i], weight: 400, style: 'normal', file },
    { family: EMOJI_FAMILIES[i], weight: 400, style: 'italic', file },
  ]),
];

/** The lists of families a text is set in, most wanted first. */
export const PDF_FAMILIES = {
  sans: ['NunitoSans', 'NunitoSansExt', ...EMOJI_FAMILIES],
  script: ['Caveat', 'CaveatExt', ...EMOJI_FAMILIES],
  serif: ['Lora', 'LoraExt', ...EMOJI_FAMILIES],
} as const;

/** The families of a document without emoji: the generator then reads no emoji font at all. */
export const PDF_TEXT_FAMILIES = {
  sans: PDF_FAMILIES.sans.slice(0, 2),
  script: PDF_FAMILIES.script.slice(0, 2),
  serif: PDF_FAMILIES.serif.slice(0, 2),
} as const;

/** True when one of the texts holds an emoji (a pictograph, or a flag's letters). */
export function holdsEmoji(texts: ReadonlyArray<string | null | undefined>): boolean {
  return texts.some((text) => !!text && /[\p{Extended_Pictographic}\u{1F1E6}-\u{1F1FF}]/u.test(text));
}

let readFontFile = async (file: string): Promise<Uint8Array> => new Uint8Array(await (await fetch(file)).arrayBuffer());

/** The bytes of a font file of the set. */
export function pdfFontBytes(file: string): Promise<Uint8Array> {
  return readFontFile(file);
}

/** Where font files are read from: the bundled addresses, or, for the tests, the package files on disk. */
export function setPdfFontReader(reader: (file: string) => Promise<Uint8Array>): void {
  readFontFile = reader;
}
