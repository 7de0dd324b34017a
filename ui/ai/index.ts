import { lazyPage } from '../app/kit';
export { getAiClient } from './aiClient';
export { hasAiKey } from './aiKey';
export { AI_SERVICE_TOKEN } from './config';
export const ApiKeySection = lazyPage(() => import('./ApiKeySection'), (m) => m.ApiKeySection);
export type { ChildInput, DayActivityInput, MaterialSuggestion, PersonalizedConsigne } from './types';
