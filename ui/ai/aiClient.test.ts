// The AI facade against the real host, pointed at the local stand-in of the AI service.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { startTestHost, type TestHost } from '../test/hostBridge';
import { startFakeAiService, type FakeAiService } from '../test/fakeAiService';
import { getAiClient } from './aiClient';
import { clearAiKey, hasAiKey, setAiKey, testAiConnection } from './aiKey';
import { AI_SERVICE_TOKEN } from './config';

let host: TestHost;
let service: FakeAiService;

// Written by the service in an order of its own, with a key the record does not know.
const suggestion = {
  notes: 'Lavable.',
  justification: 'Texture variée.',
  lieu: 'Intérieur',
  age_min_mois: 12,
  themes: ['Sensoriel', 'Motricité fine'],
};
const serviceText = JSON.stringify({ ...suggestion, couleur: 'rouge' });

beforeAll(async () => {
  service = await startFakeAiService(AI_SERVICE_TOKEN);
  host = await startTestHost(service.hostEnv);
});
afterAll(async () => {
  await host?.stop();
  await service?.stop();
});
beforeEach(() => service.reset());

const sentBody = async () => {
  const requests = await service.requests();
  expect(requests).toHaveLength(1);
  expect(requests[0].headers['x-mrbu-token']).toBe(AI_SERVICE_TOKEN);
  return JSON.parse(requests[0].body);
};

describe('AI client', () => {
  it('describes a material from its name and answers the record in its field order', async () => {
    await service.script({ chat: `Voici : ${serviceText}` });
    const answer = await getAiClient().suggestMateriel('  balle sensorielle ', 'de');
    expect(Object.keys(answer)).toEqual(['themes', 'age_min_mois', 'lieu', 'justification', 'nom', 'notes']);
    expect(answer).toStrictEqual({ ...suggestion, nom: null });
    const body = await sentBody();
    expect(body.messages[1].content).toBe('Nom de l\'objet : « balle sensorielle ».');
    expect(body.messages[0].content).toContain('en allemand (Deutsch). En revanche');
  });

  it('describes a material from a photo', async () => {
    await service.script({ chat: JSON.stringify({ ...suggestion, nom: 'Balle à picots' }) });
    const answer = await getAiClient().suggestMaterielFromPhoto('iVBORw0KGgo=', 'image/png', 'fr');
    expect(answer.nom).toBe('Balle à picots');
    const body = await sentBody();
    expect(body.messages[1].content[1]).toEqual({
      type: 'image_url',
      image_url: { url: 'data:image/png;base64,iVBORw0KGgo=' },
    });
  });

  it('personalises a day, and answers an empty day at once', async () => {
    expect(await getAiClient().personalizeDay([], [{ prenom: 'Léa', age_mois: null }], 'fr')).toEqual([]);
    expect(await service.requests()).toHaveLength(0);

    await service.script({ chat: '{"consignes":[{"consigne":"Léa malaxe la pâte.","id":"ACT001"}]}' });
    const answer = await getAiClient().personalizeDay(
      [{ id: 'ACT001', titre: 'Pâte à sel', consigne: 'Malaxer.' }],
      [{ prenom: 'Léa', age_mois: 30 }],
      'fr',
    );
    expect(answer).toEqual([{ id: 'ACT001', consigne: 'Léa malaxe la pâte.' }]);
    expect(Object.keys(answer[0])).toEqual(['id', 'consigne']);
    expect((await sentBody()).messages[1].content).toBe(
      'Enfants présents : [{"age_mois":30,"prenom":"Léa"}]\n' +
        'Activités du jour : [{"consigne":"Malaxer.","id":"ACT001","titre":"Pâte à sel"}]',
    );
  });

  it('rejects with the host kinds, the texts unchanged as their messages', async () => {
    await expect(getAiClient().suggestMateriel(' ', 'fr')).rejects.toMatchObject({ kind: 'invalid', message: 'nom vide' });
    await service.script({ status: 429, body: '{}' });
    await expect(getAiClient().suggestMateriel('balle', 'fr')).rejects.toMatchObject({
      kind: 'busy',
      message: "l'assistant ia est très sollicité en ce moment. patientez quelques secondes puis réessayez.",
    });
    await expect(getAiClient().suggestMaterielFromPhoto('AAAA', 'image/gif', 'fr')).rejects.toMatchObject({
      kind: 'unsupported',
      message: "format d'image non supporté (jpeg, png ou webp attendu).",
    });
  });
});

describe('AI key and access test', () => {
  it('keeps, reports and removes the key; removing twice is fine', async () => {
    await clearAiKey();
    expect(await hasAiKey()).toBe(false);
    await setAiKey('AIzaSy-test-key');
    expect(await hasAiKey()).toBe(true);
    await clearAiKey();
    await clearAiKey();
    expect(await hasAiKey()).toBe(false);
    await expect(setAiKey('')).rejects.toMatchObject({ kind: 'invalid', detail: 'clé vide' });
  });

  it('tests the service with the access token, whatever the stored key', async () => {
    await expect(testAiConnection()).resolves.toBeUndefined();
    const [request] = await service.requests();
    expect(request.method).toBe('GET');
    expect(request.headers['x-mrbu-token']).toBe(AI_SERVICE_TOKEN);

    await service.script({ status: 401, body: 'jeton refusé', contentType: 'text/plain' });
    await expect(testAiConnection()).rejects.toMatchObject({ kind: 'failed', detail: 'erreur ia (401 Unauthorized) : jeton refusé' });
  });
});
