import { afterEach, describe, expect, it } from 'vitest';
import { changeLanguage } from '../i18n';
import { UserFacingError, failureText } from './failureText';

describe('failureText', () => {
  afterEach(() => changeLanguage('fr'));

  it.each([
    ['no scripted answer for the save dialog', "la fenêtre de choix du fichier n'a pas pu s'ouvrir"],
    ['failed to write file at path: /x/a.zip with error: Permission denied (os error 13)', 'accès refusé à cet emplacement'],
    ['forbidden path: /etc/passwd', 'accès refusé à cet emplacement'],
    ['failed to write file at path: /x with error: No space left on device', 'le disque est plein'],
    ['failed to read file at path: /x with error: No such file or directory', 'fichier ou dossier introuvable'],
    ['database is locked', "la base de données n'a pas répondu comme prévu"],
    [new Error('Failed to fetch'), 'la connexion a échoué'],
    [{ weird: true }, 'erreur inattendue (le détail est dans la console)'],
    [new UserFacingError('configuration email introuvable'), 'configuration email introuvable'],
  ])('%s → %s', (error, text) => {
    expect(failureText(error)).toBe(text);
  });

  it('speaks the interface language', () => {
    changeLanguage('de');
    expect(failureText('no scripted answer for the save dialog')).toBe('Das Dateiauswahlfenster konnte nicht geöffnet werden');
  });
});
