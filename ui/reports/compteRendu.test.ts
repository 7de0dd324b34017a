import { afterEach, describe, expect, it, vi } from 'vitest';
import { changeLanguage, dictionaries, lookup, translate } from '../app/i18n';
import { HostError } from '../host';
import type { PlagePlanifiee } from '../planning';
import { attachmentName, corpsDuMail } from './CompteRenduJourModal';
import { ligneManque, resultatDesDestinataires, resultatDUnEchec } from './compteRenduEnvoi';
import { COMPTE_RENDU_VIDE, activitesCompteRendu, formFromCompteRendu, humeurDansLaLangue, inputFromForm } from './compteRenduForm';
import type { CompteRenduJour } from './compteRenduJour';
import { formatLongDate } from '../children';
import { startTestHost } from '../test/hostBridge';
import { SMALL_JPEG, smallPng } from '../test/pictures';
import { accentsDeLaSaison, cartesDuRapport, dateEnTete, temperatureAvecUnite, type DailyReportData } from './compteRenduContenu';
import { reportFileName, slugPrenom } from './compteRenduDossier';

describe('export folder names', () => {
  it.each([
    ['Léa', 'Lea'],
    ['Zoé & Max', 'Zoe-Max'],
    ['Jean--Pierre ', 'Jean-Pierre'],
    ['Æsa', 'sa'],
    ['★☆', ''],
    ['Łucja', 'ucja'],
    ['Noé2', 'Noe2'],
  ])('slugPrenom(%j) = %j', (prenom, slug) => {
    expect(slugPrenom(prenom)).toBe(slug);
  });

  it('names a report file by its date', () => {
    expect(reportFileName('2026-05-01')).toBe('compte-rendu-jour-2026-05-01.pdf');
  });

  it.each([
    ['Léa', 'compte-rendu-Léa-2026-05-01.pdf'],
    ['Jean "Jo"', 'compte-rendu-Jean Jo-2026-05-01.pdf'],
    ['a/b\\c', 'compte-rendu-abc-2026-05-01.pdf'],
    ['Zoé\r\n\tBcc: x', 'compte-rendu-ZoéBcc: x-2026-05-01.pdf'],
    ['  Anne   Lise ', 'compte-rendu-Anne Lise-2026-05-01.pdf'],
    ['x'.repeat(100), `compte-rendu-${'x'.repeat(60)}-2026-05-01.pdf`],
    ['x'.repeat(59) + '🌈🌈', `compte-rendu-${'x'.repeat(59)}🌈-2026-05-01.pdf`],
  ])('the attachment of %j is %j', (prenom, name) => {
    expect(attachmentName(prenom, '2026-05-01')).toBe(name);
  });
});

describe('report accents', () => {
  it.each([
    [null, { vif: '#E0705B', profond: '#C9543F', doux: '#F2C9BC', voile: '#FCEDE7' }],
    ['#E0705B', { vif: '#E0705B', profond: '#b85c4b', doux: '#f3c9c1', voile: '#fcf1ef' }],
    ['#3E78A8', { vif: '#3E78A8', profond: '#33628a', doux: '#b6ccde', voile: '#ecf2f6' }],
    [' fff ', { vif: ' fff ', profond: '#d1d1d1', doux: '#ffffff', voile: '#ffffff' }],
    ['rouge', { vif: '#E0705B', profond: '#C9543F', doux: '#F2C9BC', voile: '#FCEDE7' }],
    ['#12345', { vif: '#E0705B', profond: '#C9543F', doux: '#F2C9BC', voile: '#FCEDE7' }],
  ])('accentsDeLaSaison(%j)', (colour, palette) => {
    expect(accentsDeLaSaison(colour)).toEqual(palette);
  });
});

const t = (key: string, options?: Record<string, unknown>) => {
  const texts: Record<string, string> = {
    'pdf.daily.arrivee': 'arrivée {{time}}',
    'pdf.daily.depart': 'départ {{time}}',
    'pdf.daily.appetit_moyen': 'appétit moyen',
    'pdf.daily.selles_label': 'selles : {{count}}',
  };
  return (texts[key] ?? key).replace(/\{\{(\w+)\}\}/g, (_, name: string) => String(options?.[name]));
};

const data = (overrides: Partial<DailyReportData> = {}): DailyReportData => ({
  enfantId: 1,
  enfantPrenom: 'Léa',
  amPrenom: '',
  dateIso: '2026-05-01',
  activites: [],
  photos: [],
  inclureActivites: true,
  arrivee: null,
  depart: null,
  repasAppetit: null,
  repasNote: null,
  gouterAppetit: null,
  gouterNote: null,
  biberons: null,
  sieste: null,
  change: null,
  selles: null,
  humeur: null,
  temperature: null,
  sante: null,
  motLibre: null,
  affaires: null,
  couleurSaison: null,
  ...overrides,
});

describe('report mail', () => {
  it.each([
    ['signed with her first name', 'Nadia', 'Belle soirée,\nNadia'],
    ['a first name of spaces counts as none', '  ', 'Belle soirée !'],
    ['without a first name, no dangling comma', '', 'Belle soirée !'],
  ])('%s', (_, am, closing) => {
    const body = corpsDuMail(translate, 'Léa', am);
    expect(body).toBe(`Bonjour,\n\nVous trouverez ci-joint le compte-rendu de la journée de Léa.\n\n${closing}`);
  });

  it('tells who got the report apart from who did not, in the order sent, the server\'s words kept for the details', () => {
    const resultat = resultatDesDestinataires(
      [
        { address: 'a@x.fr', status: 'sent' },
        { address: 'b@x.fr', status: 'refused', detail: 'permanent error (550): no' },
        { address: 'c@x.fr', status: 'sent' },
        { address: 'd@-x.fr', status: 'invalid', detail: 'Invalid email domain' },
      ],
      'Léa',
    );
    expect(resultat).toEqual({
      envoyes: ['a@x.fr', 'c@x.fr'],
      manques: [
        { adresse: 'b@x.fr', raison: 'adresse refusée par son serveur de messagerie' },
        { adresse: 'd@-x.fr', raison: 'adresse invalide' },
      ],
      explication: null,
      details: ['b@x.fr — permanent error (550): no', 'd@-x.fr — Invalid email domain'],
      reessayable: false,
    });
    expect(resultat.manques.map(ligneManque)).toEqual([
      'b@x.fr : adresse refusée par son serveur de messagerie',
      'd@-x.fr : adresse invalide',
    ]);
  });

  describe.each(['fr', 'en', 'es', 'de'])('a send that reached no one, in %s', (language) => {
    const d = dictionaries[language as 'fr']!;
    afterEach(() => changeLanguage('fr'));

    it('every address refused: each is named, and sending again is not offered', () => {
      changeLanguage(language);
      const resultat = resultatDesDestinataires(
        [
          { address: 'a@x.fr', status: 'refused', detail: 'permanent error (550): 5.1.1 unknown user' },
          { address: 'b@y.fr', status: 'refused', detail: 'permanent error (550): 5.1.1 unknown user' },
        ],
        'Léa',
      );
      expect(resultat.envoyes).toEqual([]);
      expect(resultat.manques.map((m) => m.adresse)).toEqual(['a@x.fr', 'b@y.fr']);
      expect(resultat.manques[0].raison).toBe(d['aujourdhui.crj.envoi.raison.adresse_refusee']);
      expect(resultat.explication).toBe(d['aujourdhui.crj.envoi.explication_adresses'].replace('{{prenom}}', 'Léa'));
      expect(resultat.reessayable).toBe(false);
    });

    it.each([
      [new HostError('smtp_unreachable', 'Connection error: Connection refused'), 'injoignable', 'unreachable'],
      [new HostError('timeout', 'Connection error: connection timed out'), 'delai', 'timeout'],
      [new HostError('smtp_auth', 'permanent error (535): 5.7.8 BadCredentials'), 'identifiants', 'auth_refused'],
      [new HostError('tls_certificate', 'Connection error: invalid peer certificate: unknown issuer'), 'certificat', 'certificate'],
      [new HostError('smtp_message_refused', 'permanent error (552): too big'), 'autre', 'message_refused'],
      [new HostError('no_password', 'aucun mot de passe email enregistré'), 'identifiants', 'no_password'],
    ])('%s: every parent named with the reason, the detail kept apart', (error, raison, explication) => {
      changeLanguage(language);
      const resultat = resultatDUnEchec(['a@x.fr', 'b@y.fr'], error);
      expect(resultat.manques).toEqual([
        { adresse: 'a@x.fr', raison: d[`aujourdhui.crj.envoi.raison.${raison}`] },
        { adresse: 'b@y.fr', raison: d[`aujourdhui.crj.envoi.raison.${raison}`] },
      ]);
      expect(resultat.explication).toBe(d[`reglages.email.explain.${explication}`]);
      expect(resultat.details).toEqual([error.detail]);
      expect(resultat.reessayable).toBe(true);
    });
  });

  it('a failure of no known kind still names each parent, with the raw text only in the details', () => {
    const resultat = resultatDUnEchec(['a@x.fr'], new Error('database is locked'));
    expect(resultat.manques).toEqual([{ adresse: 'a@x.fr', raison: 'envoi impossible' }]);
    expect(resultat.explication).toBe(translate('aujourdhui.crj.toast.envoi_error'));
    expect(resultat.details).toEqual(['database is locked']);
  });
});

describe('temperature unit', () => {
  it.each([
    ['37,2', '37,2 °C'],
    ['37.2', '37.2 °C'],
    [' 38 ', '38 °C'],
    ['37,2°', '37,2 °C'],
    ['37,2 °C', '37,2 °C'],
    ['fièvre 38', 'fièvre 38'],
    ['36,9 ° F', '36,9 ° F'],
  ])('%s prints as %s', (typed, printed) => {
    expect(temperatureAvecUnite(typed)).toBe(printed);
  });
});

describe('report cards', () => {
  it.each<[string, Partial<DailyReportData>, Array<[string, string]>]>([
    ['nothing filled in', {}, []],
    ['only the arrival', { arrivee: '08:15' }, [['pdf.daily.section_accueil', 'arrivée 8h15']]],
    ['both times', { arrivee: '08:15', depart: '17:00' }, [['pdf.daily.section_accueil', 'arrivée 8h15   départ 17h00']]],
    ['an appetite without a note', { repasAppetit: 'moyen' }, [['pdf.daily.section_repas', 'appétit moyen']]],
    ['stools without changes', { selles: 'non' }, [['pdf.daily.section_hygiene', 'selles : non']]],
    ['temperature and health', { temperature: '37,2 °C', sante: 'RAS' }, [['pdf.daily.section_sante', '37,2 °C — RAS']]],
    ['a bare temperature gets its unit', { temperature: '37,2' }, [['pdf.daily.section_sante', '37,2 °C']]],
  ])('%s', (_, fields, cards) => {
    expect(cartesDuRapport(data(fields), t).map((c) => [c.titre, c.valeur])).toEqual(cards);
  });

  it.each(['Europe/Paris', 'Pacific/Kiritimati', 'Pacific/Pago_Pago'])('heads the report of 1 May with 1 May (%s)', (zone) => {
    const before = process.env.TZ;
    process.env.TZ = zone;
    try {
      expect(dateEnTete('2026-05-01', 'fr-FR')).toBe('Vendredi 1 mai 2026');
      expect(formatLongDate('2026-05-01', 'en-GB')).toBe('1 May 2026');
    } finally {
      process.env.TZ = before;
    }
  });
});

describe('report form', () => {
  const saved: CompteRenduJour = {
    id: 1, enfantId: 3, date: '2026-05-01', inclureActivites: false, arrivee: '08:15', depart: null, repasAppetit: 'bien',
    repasNote: null, gouterAppetit: null, gouterNote: null, biberons: null, sieste: 'bien dormi', change: null, selles: 'oui',
    humeur: 'calme', temperature: null, sante: null, motLibre: null, affaires: null, createdAt: 'x', updatedAt: 'y',
  };

  it('fills the form from a saved report and turns it back into the same input', () => {
    const form = formFromCompteRendu(saved);
    expect(form).toMatchObject({ inclureActivites: false, arrivee: '08:15', depart: '', repasAppetit: 'bien', sieste: 'bien dormi', humeur: 'calme' });
    const { id: _id, createdAt: _c, updatedAt: _u, ...input } = saved;
    expect(inputFromForm(form, 3, '2026-05-01')).toEqual(input);
    expect(formFromCompteRendu(null)).toBe(COMPTE_RENDU_VIDE);
    expect(inputFromForm({ ...COMPTE_RENDU_VIDE, sante: '  ' }, 3, '2026-05-01').sante).toBe('  ');
  });

  it.each([
    ['a French mood read in English', 'calme', 'en', 'calm'],
    ['a German mood read in French', 'Quengelig', 'fr', dictionaries.fr!['aujourdhui.crj.humeur.grognon']],
    ['a mood already in the language', 'under the weather', 'en', 'under the weather'],
    ['a mood of her own wording', 'joyeux comme tout', 'es', 'joyeux comme tout'],
  ])('names %s in the interface language', (_, stored, lang, expected) => {
    const inLang = (key: string) => lookup(dictionaries, lang, key);
    expect(humeurDansLaLangue(stored, inLang)).toBe(expected);
  });

  it('lists the child’s planned activities in slot order with the child’s rating of each', () => {
    const plage = (id: number, titre: string | null, enfants: number[]): PlagePlanifiee => ({
      plageHoraireId: id, heureDebut: '09:00', heureFin: '10:00', type: 'activite_dirigee', nom: 'x',
      ...(titre ? { activite: { activiteId: titre, titre, themes: [], enfantsConcernes: enfants, duree: 20, materielRequis: [], raisonsDuChoix: [] } } : {}),
    });
    const ratings = new Map([
      ['12:3', { value: 'LOVED', note: 'a ri aux éclats' }],
      ['14:3', { value: 'PASSED', note: null }],
      ['12:4', { value: 'OK', note: null }],
    ]);
    expect(activitesCompteRendu([plage(12, 'Peinture', [3, 4]), plage(13, null, []), plage(14, 'Comptines', [4]), plage(15, 'Parc', [3])], 3, ratings)).toEqual([
      { titre: 'Peinture', ressenti: 'LOVED', note: 'a ri aux éclats' },
      { titre: 'Parc', ressenti: null, note: null },
    ]);
  });
});

describe('report generator', () => {
  it('registers the fonts once, the Latin Extended families and the emoji beside the Latin ones', async () => {
    const { Font } = await import('@react-pdf/renderer');
    const register = vi.spyOn(Font, 'register');
    const { loadReportFonts } = await import('./compteRenduPdf');
    loadReportFonts();
    loadReportFonts();
    const { EMOJI_FAMILIES } = await import('../app/pdf');
    expect(register.mock.calls.map(([f]) => f.family).sort()).toEqual(
      ['Caveat', 'CaveatExt', 'Lora', 'LoraExt', 'NunitoSans', 'NunitoSansExt', ...EMOJI_FAMILIES].sort(),
    );
    const lora = register.mock.calls.find(([f]) => f.family === 'Lora')![0] as { fonts: Array<{ fontWeight: number; fontStyle: string }> };
    expect(lora.fonts.map((f) => [f.fontWeight, f.fontStyle])).toEqual([[400, 'normal'], [500, 'normal'], [400, 'italic']]);
  });

  it('prints the first two photos that decode, fitted by the host, skipping the others with a warning', async () => {
    const host = await startTestHost();
    try {
      const { printablePhotos } = await import('./compteRenduPdf');
      const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
      const jpeg = (tag: string) => ({ dataUrl: `data:image/jpeg;base64,${SMALL_JPEG}`, legende: tag });
      const png = { dataUrl: `data:image/png;base64,${smallPng().toString('base64')}`, legende: 'png' };
      const broken = { dataUrl: `data:image/jpeg;base64,${btoa('pas une image')}`, legende: 'broken' };
      const notBase64 = { dataUrl: 'data:image/jpeg;base64,@@@', legende: 'garbage' };
      const printed = await printablePhotos([broken, jpeg('a'), notBase64, png, jpeg('b')]);
      expect(printed.map((p) => p.legende)).toEqual(['a', 'png']);
      // A small JPEG prints as it came; the PNG is re-encoded as JPEG.
      expect(printed[0].dataUrl).toBe(`data:image/jpeg;base64,${SMALL_JPEG}`);
      expect(printed[1].dataUrl.startsWith('data:image/jpeg;base64,/9j/')).toBe(true);
      expect(warn).toHaveBeenCalledTimes(2);
      expect((await printablePhotos([jpeg('seul')])).map((p) => p.legende)).toEqual(['seul']);
      warn.mockRestore();
    } finally {
      await host.stop();
    }
  });
});
