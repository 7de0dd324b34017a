// The printed planning: landscape A4 pages, one table per five stored days, written into the
// export folder's "plannings" folder and opened, or handed over as a download when that folder
// cannot be written.
import { PRODUCT_NAME, intlLocale, translate } from '../app/i18n';
import { PLAGE_TYPE_LABELS, formatHeure } from '../day';
import { join, openPath, writeFile } from '../host';
import { ensureFolder, offerPdfDownload, planningsFolder } from '../today';
import { parseIsoDate, toIsoDate } from './dates';
import type { PlanningDuJour } from './planningRepo';

export type ResultatEcriturePdf = { kind: 'saved'; path: string; folder: string } | { kind: 'downloaded' };

export const JOURS_PAR_TABLE = 5;
const VIDE = '—';

/** Consecutive stored days cut into groups of five; the last group may be shorter. */
export function groupesDeJours<T>(plans: readonly T[], taille = JOURS_PAR_TABLE): T[][] {
  const groupes: T[][] = [];
  for (let i = 0; i < plans.length; i += taille) groupes.push(plans.slice(i, i + taille));
  return groupes;
}

function libelleType(type: string): string {
  return (PLAGE_TYPE_LABELS as Record<string, string>)[type] ?? type;
}

function enteteJour(date: string, locale: string): string {
  const d = parseIsoDate(date);
  if (!d) return date;
  return `${d.toLocaleDateString(locale, { weekday: 'long' })} ${d.getDate()}/${d.getMonth() + 1}`;
}

export interface TablePlanning {
  head: string[];
  body: string[][];
}

/** Rows are the (start time, kind) pairs of the group's days; cells the activity of that slot. */
export function tableDuGroupe(groupe: readonly PlanningDuJour[], locale: string, colonnePlage: string): TablePlanning {
  const paires: Array<{ heure: string; type: string }> = [];
  const vues = new Set<string>();
  for (const plan of groupe) {
    const triees = [...plan.jour.plages].sort((a, b) => a.heureDebut.localeCompare(b.heureDebut));
    for (const p of triees) {
      const cle = `${p.heureDebut}|${p.type}`;
      if (vues.has(cle)) continue;
      vues.add(cle);
      paires.push({ heure: p.heureDebut, type: p.type });
    }
  }
  // A stable sort: pairs of one start time keep the order they were first met in.
  paires.sort((a, b) => a.heure.localeCompare(b.heure));
  const body = paires.map(({ heure, type }) => [
    `${formatHeure(heure)} · ${libelleType(type)}`,
    ...groupe.map((plan) => {
      const plage = plan.jour.plages.find((p) => p.heureDebut === heure && p.type === type);
      if (!plage) return VIDE;
      return plage.activite?.titre ?? libelleType(type);
    }),
  ]);
  return { head: [colonnePlage, ...groupe.map((p) => enteteJour(p.date, locale))], body };
}

function dateLongue(date: string, locale: string): string {
  const d = parseIsoDate(date);
  return d ? d.toLocaleDateString(locale, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }) : date;
}

/** The document's bytes. The PDF generator is loaded on the first print only. */
export async function buildPlanningPdf(plans: readonly PlanningDuJour[], preparateur: string): Promise<Uint8Array> {
  const [{ jsPDF }, { autoTable }, { drawText, loadPlanFonts, tableTextHooks }] = await Promise.all([
    import('jspdf'),
    import('jspdf-autotable'),
    import('./planningPdfText'),
  ]);
  const locale = intlLocale();
  const doc = new jsPDF({ orientation: 'landscape', unit: 'mm', format: 'a4', putOnlyUsedFonts: true });
  // The program's own font set, embedded, so that every character typed prints as itself.
  const fonts = await loadPlanFonts(doc, [preparateur, ...plans.flatMap((p) => p.jour.plages.map((plage) => plage.activite?.titre))]);
  const largeur = doc.internal.pageSize.getWidth();
  const hauteur = doc.internal.pageSize.getHeight();
  drawText(doc.setFontSize(16), fonts, PRODUCT_NAME.toLowerCase(), 14, 14, 'bold');
  if (preparateur) {
    drawText(doc.setFontSize(10), fonts, translate('pdf.planning.preparedBy', { name: preparateur }), largeur - 14, 14, 'normal', 'right');
  }
  const editeLe = translate('pdf.planning.editedOn', { date: new Date().toLocaleDateString(locale) });
  groupesDeJours(plans).forEach((groupe, i) => {
    if (i > 0) doc.addPage();
    const du = dateLongue(groupe[0].date, locale);
    const au = dateLongue(groupe[groupe.length - 1].date, locale);
    drawText(doc.setFontSize(12), fonts, translate('pdf.planning.weekRange', { from: du, to: au }), 14, 24, 'bold');
    const { head, body } = tableDuGroupe(groupe, locale, translate('pdf.planning.columnSlot'));
    autoTable(doc, {
      head: [head],
      body,
      startY: 30,
      theme: 'grid',
      styles: { font: 'NunitoSans', fontSize: 9, cellPadding: 2.5 },
      headStyles: { fillColor: [46, 92, 138], textColor: [255, 255, 255], fontStyle: 'bold' },
      columnStyles: { 0: { cellWidth: 50, fontStyle: 'bold' } },
      ...tableTextHooks(doc, fonts),
    });
    drawText(doc.setFontSize(8).setTextColor(0, 0, 0), fonts, editeLe, largeur - 14, hauteur - 8, 'italic', 'right');
  });
  return new Uint8Array(doc.output('arraybuffer'));
}

export function nomFichierPlanning(aujourdhui = new Date()): string {
  return `planning-${toIsoDate(aujourdhui)}.pdf`;
}

/** Builds the document and writes it; errors while building reach the caller. */
export async function PlanningPdfExport(plans: readonly PlanningDuJour[], preparateur: string): Promise<ResultatEcriturePdf> {
  const octets = await buildPlanningPdf(plans, preparateur);
  const nom = nomFichierPlanning();
  let ecrit: { path: string; folder: string };
  try {
    const folder = await planningsFolder();
    await ensureFolder(folder);
    const path = await join(folder, nom);
    await writeFile(path, octets);
    ecrit = { path, folder };
  } catch (erreur) {
    console.warn('[planning-pdf] FS save failed, fallback download:', erreur);
    offerPdfDownload(octets, nom);
    return { kind: 'downloaded' };
  }
  // The file is written: a viewer that fails to start changes nothing about that.
  await openPath(ecrit.path).catch((erreur: unknown) => console.warn('[planning-pdf] open failed:', erreur));
  return { kind: 'saved', ...ecrit };
}
