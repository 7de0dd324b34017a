import { existsSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { dictionaries, LANGUAGES } from './dictionaries';
import inventory from './keyInventory.fixture.json';

const i18nRoot = resolve(__dirname, '../../../data/i18n');
const placeholders = (text: string) => [...text.matchAll(/\{\{\s*([^{}\s]+)\s*\}\}/g)].map((m) => m[1]).sort();

// Texts that are rightly the same as the French: the same word, a name, a number format.
const SAME_AS_FRENCH: Record<string, string[]> = {
  en: [
    'calendrier.clin_oeil.bonfire_night', 'calendrier.clin_oeil.world_book_day', 'calendrier.clin_oeil.independence_day',
    'enfants.archives.titre', 'enfants.sections.allergies', 'enfants.sections.parent1', 'enfants.sections.parent2',
    'enfants.sections.email', 'enfants.form.photo', 'enfants.preferences.legende_ok', 'materiel.avatar.aria.theme',
    'materiel.form.notes.label', 'nav.version', 'reglages.horaires.plage.type.label', 'reglages.apropos.version',
    'reglages.email.smtp_port_label', 'reglages.sync.pwa_title', 'reglages.sync.title', 'reglages.rituels.min_abbr',
    'reglages.rituels.form.moment_label', 'reglages.themes.form.emoji_label', 'reglages.themes.form.emoji_aria',
    'reglages.nav.synchronisation', 'reglages.plage_type.transition', 'themes.musical', 'themes.short.musical',
    'themes.short.nature', 'reglages.sauvegarde.progress.photos',
    // One-letter day marks that happen to match: samedi and saturday.
    'enfants.presence.lettre.samedi',
    'common.heure.placeholder',
    'reglages.sync.field.allergies', 'reglages.sync.field.date', 'reglages.sync.field.note', 'reglages.sync.field.notes',
    'reglages.sync.field.photo_path', 'reglages.sync.value_picture',
    'common.allergene.gluten',
  ],
  es: [
    'aujourdhui.crj.temperature_placeholder', 'calendrier.theme.carnaval', 'calendrier.clin_oeil.la_castanyada',
    'calendrier.clin_oeil.bonfire_night', 'calendrier.clin_oeil.nikolaus', 'calendrier.clin_oeil.world_book_day',
    'calendrier.clin_oeil.sant_jordi', 'calendrier.clin_oeil.independence_day', 'enfants.avatar.avatar_label',
    'materiel.avatar.aria.theme', 'planning.day_short.monday', 'planning.day_short.tuesday',
    'reglages.rituels.min_abbr', 'reglages.themes.form.emoji_label', 'reglages.themes.form.emoji_aria',
    'themes.musical', 'themes.short.musical',
    'enfants.presence.lettre.lundi', 'enfants.presence.lettre.mardi', 'enfants.presence.lettre.jeudi',
    'enfants.presence.lettre.vendredi', 'enfants.presence.lettre.samedi', 'enfants.presence.lettre.dimanche',
    'common.heure.placeholder',
    'reglages.sync.field.est_disponible',
    'common.allergene.gluten', 'common.allergene.soja',
  ],
  de: ['aujourdhui.crj.temperature_placeholder', 'common.heure.placeholder'],
};

describe('dictionaries', () => {
  it('French holds exactly the keys the interface looks up, none empty', () => {
    const fr = dictionaries.fr!;
    expect(Object.keys(fr).sort()).toEqual([...inventory].sort());
    expect(Object.entries(fr).filter(([, text]) => text.trim() === '')).toEqual([]);
  });

  describe.each(LANGUAGES.filter((l) => l !== 'fr'))('%s', (lang) => {
    // Only a language whose folder does not exist yet may be skipped.
    it.skipIf(!existsSync(join(i18nRoot, lang)))('has the French keys, the same placeholders and no empty text', () => {
      const fr = dictionaries.fr!;
      const other = dictionaries[lang] ?? {};
      expect(Object.keys(other).sort()).toEqual(Object.keys(fr).sort());
      const mismatched = Object.keys(fr).filter((k) => placeholders(fr[k]).join() !== placeholders(other[k] ?? '').join());
      expect(mismatched).toEqual([]);
      expect(Object.entries(other).filter(([, text]) => text.trim() === '')).toEqual([]);
    });

    it.skipIf(!existsSync(join(i18nRoot, lang)))('is written in its own language, not left in French', () => {
      const fr = dictionaries.fr!;
      const other = dictionaries[lang] ?? {};
      const same = Object.keys(fr).filter((k) => other[k] === fr[k]);
      expect(same.sort()).toEqual([...SAME_AS_FRENCH[lang]].sort());
    });
  });
});
