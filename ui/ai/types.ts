// Records exchanged with the host's AI commands.

/** A material described by the AI service; labels and place stay in French whatever the language. */
export interface MaterialSuggestion {
  themes: string[];
  age_min_mois: number;
  lieu: string;
  justification: string;
  nom: string | null;
  notes: string | null;
}

/** One planned activity of the day, with the instruction to adapt. */
export interface DayActivityInput {
  id: string;
  titre: string;
  consigne: string;
}

/** A child present that day; the age is null when the birth date is unknown. */
export interface ChildInput {
  prenom: string;
  age_mois: number | null;
}

/** An instruction rewritten for the children present, keyed by activity id. */
export interface PersonalizedConsigne {
  id: string;
  consigne: string;
}
