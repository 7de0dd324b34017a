export { aiAuthArgs, getAiClient, type AiClient } from './aiClient';
export { clearAiKey, hasAiKey, setAiKey, testAiConnection } from './aiKey';
export { AI_SERVICE_TOKEN } from './config';
export { ApiKeyInput } from './ApiKeyInput';
export { ApiKeySection } from './ApiKeySection';
export type { ChildInput, DayActivityInput, MaterialSuggestion, PersonalizedConsigne } from './types';
