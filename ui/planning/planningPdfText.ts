// The printed plan's text in the program's PDF font set. The table generator sets a text in one
// font only, and reads characters one UTF-16 unit at a time, so it cannot reach the Latin Extended
// letters of a second font nor any emoji beyond the first plane. Here a text is cut into runs, each
// set in the first font of its family list that has its characters; an emoji is drawn as the
// outline of its glyph in the emoji font, a picture that never turns into other letters.
import type { jsPDF } from 'jspdf';
import type { CellHookData } from 'jspdf-autotable';
import { EMOJI_FAMILIES, PDF_FONT_FILES, holdsEmoji, pdfFontBytes, type PdfFontFile } from '../app/pdf';

type Font = import('fontkit').Font;
type Glyph = import('fontkit').Glyph;

export type PlanStyle = 'normal' | 'bold' | 'italic';

// The table generator's styles, each set in a family of the set and its Latin Extended partner.
const STYLES: Record<PlanStyle, { family: string; weight: 400 | 600; style: 'normal' | 'italic' }> = {
  normal: { family: 'NunitoSans', weight: 400, style: 'normal' },
  bold: { family: 'NunitoSans', weight: 600, style: 'normal' },
  italic: { family: 'Lora', weight: 400, style: 'italic' },
};

/** A text font as the generator knows it (name and style), with its outlines to ask which characters it has. */
interface TextFont {
  name: string;
  style: PlanStyle;
  font: Font;
}

export interface PlanFonts {
  /** Per style: the text font, then its Latin Extended partner. */
  text: Record<PlanStyle, TextFont[]>;
  emoji: Font[];
}

// A WOFF file is the tables of a TrueType file, each compressed on its own: written back behind a
// TrueType header they give the file the generator embeds.
export function woffToSfnt(woff: Uint8Array, inflate: (data: Uint8Array) => Uint8Array): Uint8Array {
  const view = new DataView(woff.buffer, woff.byteOffset, woff.byteLength);
  if (view.getUint32(0) !== 0x774f4646) throw new Error('not a WOFF font');
  const count = view.getUint16(12);
  const tables = Array.from({ length: count }, (_, i) => {
    const at = 44 + i * 20;
    const offset = view.getUint32(at + 4);
    const compressed = view.getUint32(at + 8);
    const length = view.getUint32(at + 12);
    const stored = woff.subarray(offset, offset + compressed);
    return { tag: view.getUint32(at), checksum: view.getUint32(at + 16), data: compressed < length ? inflate(stored) : stored };
  });
  const size = 12 + 16 * count + tables.reduce((n, t) => n + ((t.data.length + 3) & ~3), 0);
  const out = new Uint8Array(size);
  const o = new DataView(out.buffer);
  o.setUint32(0, view.getUint32(4));
  o.setUint16(4, count);
  let power = 1;
  while (power * 2 <= count) power *= 2;
  o.setUint16(6, power * 16);
  o.setUint16(8, Math.log2(power));
  o.setUint16(10, count * 16 - power * 16);
  let offset = 12 + 16 * count;
  tables.forEach((t, i) => {
    const at = 12 + i * 16;
    o.setUint32(at, t.tag);
    o.setUint32(at + 4, t.checksum);
    o.setUint32(at + 8, offset);
    o.setUint32(at + 12, t.data.length);
    out.set(t.data, offset);
    offset += (t.data.length + 3) & ~3;
  });
  return out;
}

function base64(bytes: Uint8Array): string {
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary);
}

function fileOf(family: string, weight: number, style: string): PdfFontFile {
  const file = PDF_FONT_FILES.find((f) => f.family === family && f.weight === weight && f.style === style);
  if (!file) throw new Error(`no font file for ${family} ${weight} ${style}`);
  return file;
}

/**
 * Reads the set's fonts that the plan uses and adds the text fonts to the document; the emoji
 * font only for a plan whose texts hold emoji.
 */
export async function loadPlanFonts(doc: jsPDF, texts: ReadonlyArray<string | null | undefined>): Promise<PlanFonts> {
  const [fontkit, { unzlibSync }] = await Promise.all([import('fontkit'), import('fflate')]);
  const open = async (file: PdfFontFile) => {
    const bytes = await pdfFontBytes(file.file);
    return { bytes, font: fontkit.create(bytes as never) as Font };
  };
  const text = {} as Record<PlanStyle, TextFont[]>;
  for (const [style, s] of Object.entries(STYLES) as [PlanStyle, (typeof STYLES)[PlanStyle]][]) {
    text[style] = [];
    for (const family of [s.family, `${s.family}Ext`]) {
      const { bytes, font } = await open(fileOf(family, s.weight, s.style));
      const vfsName = `${family}-${s.weight}-${s.style}.ttf`;
      doc.addFileToVFS(vfsName, base64(woffToSfnt(bytes, unzlibSync)));
      doc.addFont(vfsName, family, style, undefined, 'Identity-H');
      text[style].push({ name: family, style, font });
    }
  }
  const emoji = holdsEmoji(texts)
    ? await Promise.all(EMOJI_FAMILIES.map(async (family) => (await open(fileOf(family, 400, 'normal'))).font))
    : [];
  return { text, emoji };
}

// Characters that only shape an emoji (presentation selectors, joiners, skin tones): no picture of their own.
const isEmojiModifier = (cp: number) => cp === 0xfe0e || cp === 0xfe0f || cp === 0x200d || (cp >= 0x1f3fb && cp <= 0x1f3ff);

type Run = { kind: 'text'; font: TextFont; text: string } | { kind: 'emoji'; glyph: Glyph; font: Font };

/** The text cut into runs of one font each, in reading order. */
export function runsOf(text: string, fonts: PlanFonts, style: PlanStyle): Run[] {
  const runs: Run[] = [];
  const [base] = fonts.text[style];
  for (const ch of text) {
    const cp = ch.codePointAt(0)!;
    const textFont = fonts.text[style].find((f) => f.font.hasGlyphForCodePoint(cp));
    if (!textFont && isEmojiModifier(cp)) continue;
    const emojiFont = textFont ? undefined : fonts.emoji.find((f) => f.hasGlyphForCodePoint(cp));
    if (emojiFont) {
      runs.push({ kind: 'emoji', glyph: emojiFont.glyphForCodePoint(cp), font: emojiFont });
      continue;
    }
    // A character no font of the set has is left to the first one, which shows it as missing.
    const font = textFont ?? base;
    const last = runs.at(-1);
    if (last?.kind === 'text' && last.font === font) last.text += ch;
    else runs.push({ kind: 'text', font, text: ch });
  }
  return runs;
}

/** The width of a text in the document's units, at the current font size. */
export function runsWidth(doc: jsPDF, runs: readonly Run[]): number {
  const size = doc.getFontSize() / doc.internal.scaleFactor;
  return runs.reduce((w, run) => {
    if (run.kind === 'emoji') return w + (run.glyph.advanceWidth / run.font.unitsPerEm) * size;
    doc.setFont(run.font.name, run.font.style);
    return w + doc.getTextWidth(run.text);
  }, 0);
}

function drawGlyph(doc: jsPDF, run: Extract<Run, { kind: 'emoji' }>, x: number, baseline: number): void {
  const scale = doc.getFontSize() / doc.internal.scaleFactor / run.font.unitsPerEm;
  const at = (gx: number, gy: number): [number, number] => [x + gx * scale, baseline - gy * scale];
  let current: [number, number] = [0, 0];
  let drawn = false;
  doc.setFillColor(doc.getTextColor());
  for (const { command, args } of run.glyph.path.commands) {
    if (command === 'moveTo') {
      doc.moveTo(...at(args[0], args[1]));
      current = [args[0], args[1]];
    } else if (command === 'lineTo') {
      doc.lineTo(...at(args[0], args[1]));
      current = [args[0], args[1]];
    } else if (command === 'quadraticCurveTo') {
      // A quadratic curve as the cubic one the document draws: control points at two thirds.
      const [qx, qy, ex, ey] = args;
      const c1 = at(current[0] + ((qx - current[0]) * 2) / 3, current[1] + ((qy - current[1]) * 2) / 3);
      const c2 = at(ex + ((qx - ex) * 2) / 3, ey + ((qy - ey) * 2) / 3);
      doc.curveTo(...c1, ...c2, ...at(ex, ey));
      current = [ex, ey];
    } else if (command === 'bezierCurveTo') {
      doc.curveTo(...at(args[0], args[1]), ...at(args[2], args[3]), ...at(args[4], args[5]));
      current = [args[4], args[5]];
    } else if (command === 'closePath') {
      doc.close();
    }
    drawn = true;
  }
  if (drawn) doc.fill();
}

/** Draws a text on its baseline, from `x` or, aligned right, up to `x`, in the document's current size and colour. */
export function drawText(doc: jsPDF, fonts: PlanFonts, text: string, x: number, baseline: number, style: PlanStyle, align: 'left' | 'right' = 'left'): void {
  const runs = runsOf(text, fonts, style);
  let cx = align === 'right' ? x - runsWidth(doc, runs) : x;
  for (const run of runs) {
    if (run.kind === 'emoji') {
      drawGlyph(doc, run, cx, baseline);
      cx += (run.glyph.advanceWidth / run.font.unitsPerEm) * (doc.getFontSize() / doc.internal.scaleFactor);
    } else {
      doc.setFont(run.font.name, run.font.style);
      doc.text(run.text, cx, baseline);
      cx += doc.getTextWidth(run.text);
    }
  }
  doc.setFont(fonts.text[style][0].name, style);
}

// Text and emoji outlines in the cell's text colour, given as a grey level, [r, g, b] or a name.
function setInkColour(doc: jsPDF, colour: unknown): void {
  if (typeof colour === 'number') {
    doc.setTextColor(colour, colour, colour);
    doc.setFillColor(colour, colour, colour);
  } else if (Array.isArray(colour)) {
    const [r, g, b] = colour as number[];
    doc.setTextColor(r, g, b);
    doc.setFillColor(r, g, b);
  } else if (typeof colour === 'string') {
    doc.setTextColor(colour);
    doc.setFillColor(colour);
  }
}

// The table generator's line spacing and first-line offset, so that a cell drawn here sits where
// the generator would have put it.
const LINE_HEIGHT = 1.15;

/**
 * Table hooks that take over the drawing of every cell's text: the generator lays the cell out and
 * cuts its lines in the text font, and the lines are drawn here in runs.
 */
export function tableTextHooks(doc: jsPDF, fonts: PlanFonts) {
  const pending = new WeakMap<object, string[]>();
  return {
    willDrawCell: (data: CellHookData) => {
      pending.set(data.cell, data.cell.text);
      data.cell.text = [];
    },
    didDrawCell: (data: CellHookData) => {
      const lines = pending.get(data.cell) ?? [];
      const size = data.cell.styles.fontSize / doc.internal.scaleFactor;
      const style = (data.cell.styles.fontStyle === 'bolditalic' ? 'bold' : data.cell.styles.fontStyle) as PlanStyle;
      const x = data.cell.x + data.cell.padding('left');
      let baseline = data.cell.y + data.cell.padding('top') + size * (2 - LINE_HEIGHT);
      doc.setFontSize(data.cell.styles.fontSize);
      setInkColour(doc, data.cell.styles.textColor);
      for (const line of lines) {
        drawText(doc, fonts, line, x, baseline, style);
        baseline += size * LINE_HEIGHT;
      }
    },
  };
}
