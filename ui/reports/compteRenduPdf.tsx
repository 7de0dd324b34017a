// The daily report as a one-page A4 PDF, laid out by the box-layout PDF generator. This module and
// the generator form a chunk of their own, loaded when the fonts are registered at start or when
// the first report is written.
import { Circle, Document, Font, Image, Line, Page, Svg, StyleSheet, Text, View, pdf } from '@react-pdf/renderer';
import { PDF_FAMILIES, PDF_FONT_FILES, PDF_TEXT_FAMILIES, holdsEmoji, type PdfFontFile } from '../app/pdf';
import { PRODUCT_NAME, intlLocale, translate } from '../app/i18n';
import { invoke } from '../host';
import {
  RESSENTI_KEYS,
  accentsDeLaSaison,
  cartesDuRapport,
  dateEnTete,
  type AccentsPalette,
  type DailyReportData,
} from './compteRenduContenu';
import { readReportCopy, type PhotoRapport } from '../momentPhotos';

// --- fonts -----------------------------------------------------------------------------------

let fontsRegistered = false;

/**
 * Registers the fonts, the first time only; `source` turns a bundled file into the address the
 * generator reads (the tests point it at the package files on disk).
 */
export function registerReportFonts(source: (file: string) => string = (file) => file): void {
  if (fontsRegistered) return;
  const byFamily = new Map<string, PdfFontFile[]>();
  for (const font of PDF_FONT_FILES) byFamily.set(font.family, [...(byFamily.get(font.family) ?? []), font]);
  for (const [family, fonts] of byFamily) {
    Font.register({
      family,
      fonts: fonts.map((f) => ({ src: source(f.file), fontWeight: f.weight, fontStyle: f.style })),
    });
  }
  // Words are never cut with hyphens: names and notes print as they were typed.
  Font.registerHyphenationCallback((word) => [word]);
  fontsRegistered = true;
}

export function loadReportFonts(): void {
  registerReportFonts();
}

// --- colours and styles ----------------------------------------------------------------------

const C = {
  page: '#FBF6EF',
  ink: '#4A3A2E',
  muted: '#9C8475',
  card: '#FFFFFF',
  word: '#FBF1E8',
  blue: '#3E78A8',
  subtitle: '#FBE4DC',
  sun: '#FBE4A6',
};

type Families = typeof PDF_FAMILIES | typeof PDF_TEXT_FAMILIES;

function buildStyles(a: AccentsPalette, { sans: SANS, script: SCRIPT, serif: SERIF }: Families) {
  return StyleSheet.create({
    page: { backgroundColor: C.page, paddingTop: 26, paddingBottom: 26, paddingHorizontal: 28, fontFamily: SANS as never, fontWeight: 400, fontSize: 10, color: C.ink },
    header: { backgroundColor: a.vif, borderRadius: 18, paddingVertical: 16, paddingHorizontal: 20, flexDirection: 'row', alignItems: 'center' },
    headerLeft: { flexGrow: 1, flexShrink: 1 },
    headerTitle: { fontFamily: SCRIPT as never, fontWeight: 600, fontSize: 34, color: '#FFFFFF', lineHeight: 1 },
    headerDate: { fontSize: 11, color: C.subtitle, marginTop: 4 },
    nameRow: { flexDirection: 'row', alignItems: 'flex-end', marginTop: 12, marginBottom: 4 },
    name: { fontFamily: SCRIPT as never, fontWeight: 600, fontSize: 24, color: a.profond },
    chez: { fontSize: 10, color: C.muted, marginLeft: 8 },
    mood: {
      backgroundColor: a.voile, borderRadius: 14, borderWidth: 1, borderColor: a.doux, borderStyle: 'solid',
      paddingVertical: 8, paddingHorizontal: 16, marginTop: 8, marginBottom: 12,
      flexDirection: 'row', alignItems: 'center', justifyContent: 'center',
    },
    moodLabel: { fontSize: 9, color: a.vif, textTransform: 'uppercase', letterSpacing: 1, marginRight: 8 },
    moodText: { fontFamily: SCRIPT as never, fontWeight: 600, fontSize: 20, color: C.ink },
    grid: { flexDirection: 'row', flexWrap: 'wrap', justifyContent: 'space-between' },
    card: {
      backgroundColor: C.card, borderRadius: 12, borderWidth: 1.2, borderColor: a.doux, borderStyle: 'solid',
      paddingVertical: 9, paddingHorizontal: 12, marginBottom: 9,
    },
    half: { width: '48.5%' },
    full: { width: '100%' },
    cardTitle: { fontSize: 9, fontWeight: 600, textTransform: 'uppercase', letterSpacing: 0.8, marginBottom: 4 },
    cardValue: { fontSize: 10.5, color: C.ink, lineHeight: 1.35 },
    activity: { fontSize: 10.5, color: C.ink, lineHeight: 1.4, marginBottom: 2 },
    activityNote: { fontFamily: SERIF as never, fontStyle: 'italic', fontSize: 10, color: C.muted, marginLeft: 12, marginBottom: 4, lineHeight: 1.35 },
    photos: { flexDirection: 'row', marginTop: 2 },
    photo: { flexGrow: 1, flexBasis: 0 },
    picture: { width: '100%', height: 120, objectFit: 'cover', borderRadius: 10 },
    caption: { fontFamily: SERIF as never, fontStyle: 'italic', fontSize: 9, color: C.muted, marginTop: 3, lineHeight: 1.3 },
    word: {
      backgroundColor: C.word, borderRadius: 14, borderWidth: 1, borderColor: a.doux, borderStyle: 'solid',
      padding: 14, marginTop: 2, marginBottom: 9,
    },
    wordLabel: { fontSize: 9, color: a.vif, textTransform: 'uppercase', letterSpacing: 0.8, marginBottom: 5 },
    wordText: { fontFamily: SERIF as never, fontStyle: 'italic', fontSize: 12, color: C.ink, lineHeight: 1.5 },
    footer: { position: 'absolute', bottom: 18, left: 28, right: 28, textAlign: 'center', fontSize: 7.5, color: C.muted },
  });
}

type ReportStyles = ReturnType<typeof buildStyles>;

// The styles depend on the accent and on whether emoji are printed; a season keeps its accent for weeks.
const stylesByAccent = new Map<string, ReportStyles>();

// A report without emoji leaves the emoji fonts out of its families, so none of them is read.
function stylesFor(a: AccentsPalette, withEmoji: boolean): ReportStyles {
  const key = `${a.vif}|${withEmoji}`;
  let styles = stylesByAccent.get(key);
  if (!styles) {
    styles = buildStyles(a, withEmoji ? PDF_FAMILIES : PDF_TEXT_FAMILIES);
    stylesByAccent.set(key, styles);
  }
  return styles;
}

// --- pictures --------------------------------------------------------------------------------

// A phone photo weighs megabytes: each photo that prints is fitted into 1000 pixels. Its report
// copy, made when the photo arrived, is read; without one the host fits the photo now, and refuses
// what does not decode. The photos that do not print are never read or sent.

async function printable(photo: PhotoRapport): Promise<string> {
  try {
    const copy = await readReportCopy(photo.dataUrl);
    if (copy) return copy;
  } catch (error) {
    console.warn('[daily-report-pdf] photo copy unreadable, original photo used:', error);
  }
  return invoke('report_picture', { dataUrl: photo.dataUrl });
}

/** The first two photos that decode, in order, fitted for print; each one that does not is skipped with a warning. */
export async function printablePhotos(photos: readonly PhotoRapport[], max = 2): Promise<PhotoRapport[]> {
  const kept: PhotoRapport[] = [];
  for (const photo of photos) {
    if (kept.length >= max) break;
    try {
      kept.push({ ...photo, dataUrl: await printable(photo) });
    } catch (error) {
      console.warn('[daily-report-pdf] photo unreadable, left out:', error);
    }
  }
  return kept;
}

// --- document --------------------------------------------------------------------------------

function Sun() {
  const rays = Array.from({ length: 8 }, (_, i) => {
    const angle = (i * Math.PI) / 4;
    const [cos, sin] = [Math.cos(angle), Math.sin(angle)];
    return <Line key={i} x1={22 + 12 * cos} y1={22 + 12 * sin} x2={22 + 17 * cos} y2={22 + 17 * sin} stroke={C.sun} strokeWidth={2.2} />;
  });
  return (
    <Svg width={44} height={44} viewBox="0 0 44 44">
      {rays}
      <Circle cx={22} cy={22} r={9} fill={C.sun} />
    </Svg>
  );
}

type Props = { data: DailyReportData; photos: PhotoRapport[]; t: typeof translate; locale: string };

function FullCard({ s, title, colour, children }: { s: ReportStyles; title: string; colour: string; children: React.ReactNode }) {
  return (
    <View style={[s.card, s.full]} wrap={false}>
      <Text style={[s.cardTitle, { color: colour }]}>{title}</Text>
      {children}
    </View>
  );
}

/** Every text of the report that the user typed. */
function textsOf(data: DailyReportData, photos: readonly PhotoRapport[]): Array<string | null> {
  return [
    ...Object.values(data).filter((v): v is string => typeof v === 'string'),
    ...data.activites.flatMap((a) => [a.titre, a.note]),
    ...photos.map((p) => p.legende),
  ];
}

function DailyReportDocument({ data, photos, t, locale }: Props) {
  const a = accentsDeLaSaison(data.couleurSaison);
  const s = stylesFor(a, holdsEmoji(textsOf(data, photos)));
  const cartes = cartesDuRapport(data, t);
  const amPrenom = data.amPrenom.trim() !== '' ? data.amPrenom : '';
  return (
    <Document
      title={t('pdf.daily.doc_title', { prenom: data.enfantPrenom })}
      author={data.amPrenom !== '' ? data.amPrenom : PRODUCT_NAME}
      creator={PRODUCT_NAME}
      producer={PRODUCT_NAME}
    >
      <Page size="A4" orientation="portrait" style={s.page}>
        <View style={s.header}>
          <View style={s.headerLeft}>
            <Text style={s.headerTitle}>{t('pdf.daily.header_title')}</Text>
            <Text style={s.headerDate}>{dateEnTete(data.dateIso, locale)}</Text>
          </View>
          <Sun />
        </View>

        <View style={s.nameRow}>
          <Text style={s.name}>{data.enfantPrenom}</Text>
          {amPrenom && <Text style={s.chez}>{t('pdf.daily.chez_am', { prenom: amPrenom })}</Text>}
        </View>

        {data.humeur && (
          <View style={s.mood}>
            <Text style={s.moodLabel}>{t('pdf.daily.mood_label')}</Text>
            <Text style={s.moodText}>{data.humeur}</Text>
          </View>
        )}

        {cartes.length > 0 && (
          <View style={s.grid}>
            {cartes.map((carte) => (
              <View key={carte.titre} style={[s.card, s.half]} wrap={false}>
                <Text style={[s.cardTitle, { color: carte.accent in a ? a[carte.accent as keyof AccentsPalette] : carte.accent }]}>
                  {carte.titre}
                </Text>
                <Text style={s.cardValue}>{carte.valeur}</Text>
              </View>
            ))}
          </View>
        )}

        {data.inclureActivites && data.activites.length > 0 && (
          <FullCard s={s} title={t('pdf.daily.section_activites')} colour={a.vif}>
            {data.activites.map((activite, i) => {
              const note = activite.note?.trim() ?? '';
              return (
                <View key={i}>
                  <Text style={s.activity}>
                    {`•  ${activite.titre}`}
                    {activite.ressenti && <Text style={{ color: a.vif }}>{`   ${t(RESSENTI_KEYS[activite.ressenti])}`}</Text>}
                  </Text>
                  {note !== '' && <Text style={s.activityNote}>{`« ${note} »`}</Text>}
                </View>
              );
            })}
          </FullCard>
        )}

        {photos.length > 0 && (
          <FullCard s={s} title={t('pdf.daily.section_photos')} colour={a.vif}>
            <View style={s.photos}>
              {photos.map((photo, i) => (
                <View key={i} style={[s.photo, i > 0 ? { marginLeft: 8 } : {}]}>
                  <Image style={s.picture} src={photo.dataUrl} />
                  {photo.legende && <Text style={s.caption}>{photo.legende}</Text>}
                </View>
              ))}
            </View>
          </FullCard>
        )}

        {data.motLibre && (
          <View style={s.word} wrap={false}>
            <Text style={s.wordLabel}>{t('pdf.daily.mot_am_label')}</Text>
            <Text style={s.wordText}>{data.motLibre}</Text>
          </View>
        )}

        {data.affaires && (
          <FullCard s={s} title={t('pdf.daily.section_a_prevoir')} colour={C.blue}>
            <Text style={s.cardValue}>{data.affaires}</Text>
          </FullCard>
        )}

        <Text style={s.footer} fixed>
          {t('pdf.daily.footer', { appName: PRODUCT_NAME })}
        </Text>
      </Page>
    </Document>
  );
}

/** The report as the bytes of a PDF file; the fonts must be registered first (the boot does it). */
export async function renderDailyReportPdf(data: DailyReportData): Promise<Uint8Array> {
  registerReportFonts();
  const photos = await printablePhotos(data.photos);
  const blob = await pdf(<DailyReportDocument data={data} photos={photos} t={translate} locale={intlLocale()} />).toBlob();
  return new Uint8Array(await blob.arrayBuffer());
}
