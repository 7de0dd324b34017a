// The program's PDF documents share one font set.
export {
  EMOJI_FAMILIES,
  PDF_FAMILIES,
  PDF_FONT_FILES,
  PDF_TEXT_FAMILIES,
  holdsEmoji,
  pdfFontBytes,
  setPdfFontReader,
  type PdfFontFile,
} from './fonts';
