// The childminder's verdict on how an activity went on a date, for the group. Rows are only
// added; the latest one counts. They stay on this computer: nothing journals them.
import { getDb, type Row } from '../db';

export type ValeurEvaluation = 'super' | 'bien' | 'pas_adapte' | 'non_fait';

export interface Evaluation {
  id: number;
  activite_id: string;
  date: string;
  evaluation: string;
  enfants_concernes: number[];
  date_evaluation: string;
}

export const EVALUATIONS_ACTIVITE: readonly ValeurEvaluation[] = ['super', 'bien', 'pas_adapte', 'non_fait'];

function lireEnfants(texte: unknown): number[] {
  if (typeof texte !== 'string') return [];
  try {
    const valeur: unknown = JSON.parse(texte);
    return Array.isArray(valeur) ? valeur.filter((v): v is number => typeof v === 'number') : [];
  } catch {
    return [];
  }
}

function fromRow(row: Row): Evaluation {
  return {
    id: row.id as number,
    activite_id: row.activite_id as string,
    date: row.date as string,
    evaluation: row.evaluation as string,
    enfants_concernes: lireEnfants(row.enfants_concernes_json),
    date_evaluation: row.date_evaluation as string,
  };
}

export async function ajouterEvaluation(e: {
  activite_id: string;
  date: string;
  evaluation: string;
  enfants_concernes: number[];
}): Promise<void> {
  await (await getDb()).execute(
    'INSERT INTO evaluations (activite_id, date, evaluation, enfants_concernes_json, date_evaluation) VALUES ($1, $2, $3, $4, $5)',
    [e.activite_id, e.date, e.evaluation, JSON.stringify(e.enfants_concernes), new Date().toISOString()],
  );
}

/** The latest verdict on an activity for a date; equal times go to the later row. */
export async function derniereEvaluation(activiteId: string, date: string): Promise<Evaluation | null> {
  const rows = await (await getDb()).select(
    `SELECT id, activite_id, date, evaluation, enfants_concernes_json, date_evaluation FROM evaluations
     WHERE activite_id = $1 AND date = $2 ORDER BY date_evaluation DESC, id DESC LIMIT 1`,
    [activiteId, date],
  );
  return rows[0] ? fromRow(rows[0]) : null;
}
