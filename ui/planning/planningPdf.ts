// The printed planning: landscape A4 pages, one table per five printed days, written into the
// export folder's "plannings" folder and opened, or handed over as a download when that folder
// cannot be written.
import { PRODUCT_NAME, intlLocale, translate } from '../app/i18n';
import { PLAGE_TYPES } from '../day';
import { join, openPath, writeFile } from '../host';
import { ensureFolder, offerPdfDownload, planningsFolder } from '../exportFolder';
import { JOURS_SEMAINE, formatHeure, formatJourCourt, parseIsoDate, toIsoDate } from '../app/dates';
import type { PlanningDuJour } from './planningRepo';
import { texteAPart } from './adaptation';
import type { ActivitePlanifiee, EnfantPlanning, PlagePlanifiee } from './records';

export type ResultatEcriturePdf = { kind: 'saved'; path: string; folder: string } | { kind: 'downloaded' };

export const JOURS_PAR_TABLE = 5;
const VIDE = '—';
const STYLE_JOUR_NON_TRAVAILLE = {
  fontStyle: 'italic' as const,
  textColor: [110, 110, 110] as [number, number, number],
  halign: 'center' as const,
  valign: 'middle' as const,
};

/** Consecutive stored days cut into groups of five; the last group may be shorter. */
export function groupesDeJours<T>(plans: readonly T[], taille = JOURS_PAR_TABLE): T[][] {
  const groupes: T[][] = [];
  for (let i = 0; i < plans.length; i += taille) groupes.push(plans.slice(i, i + taille));
  return groupes;
}

function enteteJour(date: string, locale: string): string {
  const d = parseIsoDate(date);
  if (!d) return date;
  return formatJourCourt(d, locale);
}

/**
 * The stored days worth a column: her working days, days off among them. A day she does not work
 * is left out, even when an older plan gave it activities: she will not be there to lead them.
 * With no working day known at all, the days that hold an activity are printed.
 */
export function joursAImprimer<T extends Pick<PlanningDuJour, 'date' | 'jour'>>(plans: readonly T[], joursTravail: ReadonlySet<string>): T[] {
  if (joursTravail.size === 0) return plans.filter((plan) => plan.jour.plages.some((p) => p.activite));
  return plans.filter((plan) => {
    const d = parseIsoDate(plan.date);
    return d !== null && joursTravail.has(JOURS_SEMAINE[d.getDay()]);
  });
}

/** A day off fills its whole column with one cell. */
export type CelluleTable = string | { content: string; rowSpan: number };

export interface TablePlanning {
  head: string[];
  body: CelluleTable[][];
}

export interface TextesTable {
  colonnePlage: string;
  jourNonTravaille: string;
  /** The name of a kind of slot, for a slot she left unnamed. */
  libelleType: (type: string) => string;
  /** The children kept apart from an activity and why, printed under its title; null when none. */
  aPart?: (activite: ActivitePlanifiee) => string | null;
}

function texteCellule(activite: ActivitePlanifiee, textes: TextesTable): string {
  const aPart = textes.aPart?.(activite);
  return aPart ? `${activite.titre}\n${aPart}` : activite.titre;
}

/**
 * Rows are the (start time, slot name) pairs of the group's days; cells the activity of that
 * slot, else its name, or a dash when the day has no such slot.
 */
export function tableDuGroupe(groupe: readonly PlanningDuJour[], locale: string, textes: TextesTable): TablePlanning {
  const nomDe = (p: PlagePlanifiee) => p.nom.trim() || textes.libelleType(p.type);
  const lignes: Array<{ heure: string; nom: string }> = [];
  const vues = new Set<string>();
  for (const plan of groupe) {
    const triees = [...plan.jour.plages].sort((a, b) => a.heureDebut.localeCompare(b.heureDebut));
    for (const p of triees) {
      const cle = `${p.heureDebut}|${nomDe(p)}`;
      if (vues.has(cle)) continue;
      vues.add(cle);
      lignes.push({ heure: p.heureDebut, nom: nomDe(p) });
    }
  }
  // A stable sort: rows of one start time keep the order they were first met in.
  lignes.sort((a, b) => a.heure.localeCompare(b.heure));
  // A group made only of days off still needs one row to say so.
  const rangees = lignes.length > 0 ? lignes : [null];
  const body = rangees.map((ligne, i) => {
    const cellules: CelluleTable[] = [ligne ? `${formatHeure(ligne.heure, locale)} · ${ligne.nom}` : ''];
    for (const plan of groupe) {
      if (plan.jour.plages.length === 0) {
        if (i === 0) cellules.push({ content: textes.jourNonTravaille, rowSpan: rangees.length });
        continue;
      }
      const plage = ligne && plan.jour.plages.find((p) => p.heureDebut === ligne.heure && nomDe(p) === ligne.nom);
      cellules.push(plage ? (plage.activite ? texteCellule(plage.activite, textes) : ligne.nom) : VIDE);
    }
    return cellules;
  });
  return { head: [textes.colonnePlage, ...groupe.map((p) => enteteJour(p.date, locale))], body };
}

function dateLongue(date: string, locale: string): string {
  const d = parseIsoDate(date);
  return d ? d.toLocaleDateString(locale, { weekday: 'long', day: 'numeric', month: 'long', year: 'numeric' }) : date;
}

/** The document's bytes. The PDF generator is loaded on the first print only. */
export async function buildPlanningPdf(plans: readonly PlanningDuJour[], preparateur: string, enfants: readonly EnfantPlanning[] = []): Promise<Uint8Array> {
  const [{ jsPDF }, { autoTable }, { drawText, loadPlanFonts, tableTextHooks }] = await Promise.all([
    import('jspdf'),
    import('jspdf-autotable'),
    import('./planningPdfText'),
  ]);
  const locale = intlLocale();
  const parId = new Map(enfants.map((e) => [e.id, e]));
  const textes: TextesTable = {
    colonnePlage: translate('pdf.planning.columnSlot'),
    jourNonTravaille: translate('pdf.planning.dayOff'),
    libelleType: (type) => ((PLAGE_TYPES as readonly string[]).includes(type) ? translate(`reglages.plage_type.${type}`) : type),
    aPart: (activite) => texteAPart(activite, parId, translate),
  };
  const tables = groupesDeJours(plans).map((groupe) => ({ groupe, table: tableDuGroupe(groupe, locale, textes) }));
  const doc = new jsPDF({ orientation: 'landscape', unit: 'mm', format: 'a4', putOnlyUsedFonts: true });
  // The program's own font set, embedded, so that every character typed prints as itself; the
  // emoji font is read only when some text printed holds one.
  const cellTexts = tables.flatMap(({ table }) => [...table.head, ...table.body.flat().map((c) => (typeof c === 'string' ? c : c.content))]);
  const fonts = await loadPlanFonts(doc, [preparateur, ...cellTexts]);
  const largeur = doc.internal.pageSize.getWidth();
  const hauteur = doc.internal.pageSize.getHeight();
  drawText(doc.setFontSize(16), fonts, PRODUCT_NAME.toLowerCase(), 14, 14, 'bold');
  if (preparateur) {
    drawText(doc.setFontSize(10), fonts, translate('pdf.planning.preparedBy', { name: preparateur }), largeur - 14, 14, 'normal', 'right');
  }
  const editeLe = translate('pdf.planning.editedOn', { date: new Date().toLocaleDateString(locale) });
  tables.forEach(({ groupe, table: { head, body } }, i) => {
    if (i > 0) doc.addPage();
    const du = dateLongue(groupe[0].date, locale);
    const au = dateLongue(groupe[groupe.length - 1].date, locale);
    drawText(doc.setFontSize(12), fonts, translate('pdf.planning.weekRange', { from: du, to: au }), 14, 24, 'bold');
    autoTable(doc, {
      head: [head],
      body: body.map((ligne) => ligne.map((c) => (typeof c === 'string' ? c : { ...c, styles: STYLE_JOUR_NON_TRAVAILLE }))),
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
export async function PlanningPdfExport(
  plans: readonly PlanningDuJour[],
  preparateur: string,
  enfants: readonly EnfantPlanning[] = [],
): Promise<ResultatEcriturePdf> {
  const octets = await buildPlanningPdf(plans, preparateur, enfants);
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
