// The user's own AI key in the credential store, and the access test of the AI service.
// The stored key only tells whether the AI suggestions are offered; the test does not use it.
import { invoke } from '../host';
import { AI_SERVICE_TOKEN } from './config';

export async function setAiKey(value: string): Promise<void> {
  await invoke('keyring_set_ai_key', { value });
}

export async function hasAiKey(): Promise<boolean> {
  return (await invoke('keyring_has_ai_key')) === true;
}

export async function clearAiKey(): Promise<void> {
  await invoke('keyring_clear_ai_key');
}

export async function testAiConnection(): Promise<void> {
  await invoke('ai_test_key', { token: AI_SERVICE_TOKEN });
}
