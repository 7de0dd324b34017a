import { lazyPage } from '../app/kit';
export { aiAuthArgs, getAiClient, type AiClient } from './aiClient';
export { clearAiKey, hasAiKey, setAiKey, testAiConnection } from './aiKey';
export { AI_SERVICE_TOKEN } from './config';
export { ApiKeyInput } from './ApiKeyInput';
export const ApiKeySection = lazyPage(() => import('./ApiKeySection'), (m) => m.ApiKeySection);
export type { ChildInput, DayActivityInput, MaterialSuggestion, PersonalizedConsigne } from './types';
