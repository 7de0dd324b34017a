// The program's PDF documents share one font set.
export { EMOJI_FAMILIES, PDF_FAMILIES, PDF_FONT_FILES, pdfFontBytes, setPdfFontReader, type PdfFontFile } from './fonts';
