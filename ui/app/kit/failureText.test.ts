import { afterEach, describe, expect, it } from 'vitest';
import { HostError } from '../../host';
import { changeLanguage } from '../i18n';
import { UserFacingError, failureText } from './failureText';

describe('failureText', () => {
  afterEach(() => changeLanguage('fr'));

  it.each([
    [new HostError('dialog', 'no scripted answer for the save dialog'), "la fenêtre de choix du fichier n'a pas pu s'ouvrir"],
    [new HostError('denied', 'failed to write file at path: /x/a.zip with error: Permission denied'), 'accès refusé à cet emplacement'],
    [new HostError('denied', 'forbidden path: /etc/passwd'), 'accès refusé à cet emplacement'],
    [new HostError('disk_full', 'failed to write file at path: /x with error: No space left on device'), 'le disque est plein'],
    [new HostError('not_found', 'failed to read file at path: /x with error: No such file or directory'), 'fichier ou dossier introuvable'],
    [new HostError('constraint', 'FOREIGN KEY constraint failed'), "la base de données n'a pas répondu comme prévu"],
    [new HostError('busy', 'database is locked'), 'une autre opération est en cours, réessayez dans un instant'],
    [new HostError('timeout', 'réseau indisponible : timed out'), 'la connexion a échoué'],
    [new HostError('internal', 'internal error: no answer'), 'erreur inattendue (le détail est dans la console)'],
    // Only the host's kinds are read: an error of the page's own, whatever it says, is unexpected.
    [new Error('Permission denied: no space left, not found'), 'erreur inattendue (le détail est dans la console)'],
    ['database is locked', 'erreur inattendue (le détail est dans la console)'],
    [{ weird: true }, 'erreur inattendue (le détail est dans la console)'],
    [new UserFacingError('configuration email introuvable'), 'configuration email introuvable'],
  ])('%s → %s', (error, text) => {
    expect(failureText(error)).toBe(text);
  });

  it('reads the kind, never the host\'s wording: a reworded detail tells her the same', () => {
    const before = new HostError('disk_full', 'failed to write file at path: /x with error: No space left on device');
    const reworded = new HostError('disk_full', 'écriture impossible : plus de place');
    expect(failureText(reworded)).toBe(failureText(before));
    // The words of another kind do not leak into this one.
    expect(failureText(new HostError('failed', 'Permission denied'))).toBe('erreur inattendue (le détail est dans la console)');
  });

  it('speaks the interface language', () => {
    changeLanguage('de');
    expect(failureText(new HostError('dialog', 'no scripted answer for the save dialog'))).toBe(
      'Das Dateiauswahlfenster konnte nicht geöffnet werden',
    );
  });
});
