// The access token of the maker's AI service, set when the interface is built
// (VITE_AI_SERVICE_TOKEN). The repository holds only a placeholder of the same form.
const PLACEHOLDER_TOKEN = 'mrbu_' + '0'.repeat(48);

// Outside Vite (the end-to-end runner reads this module too) there is no build environment.
const fromBuild = (import.meta as { env?: Record<string, string | undefined> }).env?.VITE_AI_SERVICE_TOKEN;

export const AI_SERVICE_TOKEN: string = fromBuild || PLACEHOLDER_TOKEN;
