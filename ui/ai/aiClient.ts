// The interface's way to the AI commands of the host. Every call carries the service's access
// token; nothing is checked, retried or cached here, and failures reject with the host's text.
import { invoke } from '../host';
import { AI_SERVICE_TOKEN } from './config';
import type { ChildInput, DayActivityInput, MaterialSuggestion, PersonalizedConsigne } from './types';

export const aiAuthArgs = { token: AI_SERVICE_TOKEN } as const;

export interface AiClient {
  suggestMateriel(nom: string, lang: string): Promise<MaterialSuggestion>;
  suggestMaterielFromPhoto(photoBase64: string, mimeType: string, lang: string): Promise<MaterialSuggestion>;
  personalizeDay(activites: DayActivityInput[], enfants: ChildInput[], lang: string): Promise<PersonalizedConsigne[]>;
}

const client: AiClient = {
  suggestMateriel: (nom, lang) => invoke('ai_analyze_material', { nom, lang, ...aiAuthArgs }),
  suggestMaterielFromPhoto: (photoBase64, mimeType, lang) =>
    invoke('ai_analyze_material_from_photo', { photoBase64, mimeType, lang, ...aiAuthArgs }),
  personalizeDay: (activites, enfants, lang) =>
    invoke('ai_personalize_day', { activites, enfants, lang, ...aiAuthArgs }),
};

/** The one AI client of the interface. */
export function getAiClient(): AiClient {
  return client;
}
