import { describe, expect, it } from 'vitest';
import { formatLongDate, isValidEmail, mailtoLink, parentContacts, parentEmails, telLink, type ParentFields } from './contactLinks';

describe('contact links', () => {
  const tel: Array<[string | null, string | null]> = [
    ['06 12 34 56 78', 'tel:0612345678'],
    [' +33 6 12 34 56 78', 'tel:+33612345678'],
    ['12-34', null],
    ['', null],
    [null, null],
  ];
  it.each(tel)('telLink(%j) = %j', (number, link) => {
    expect(telLink(number)).toBe(link);
  });

  const emails: Array<[string | null, boolean]> = [
    ['maman@exemple.fr', true],
    ['  papa@exemple.fr ', true],
    ['a b@exemple.fr', false],
    ['pas-une-adresse', false],
    ['x@y', false],
    ['   ', false],
    [null, false],
  ];
  it.each(emails)('isValidEmail(%j) = %j', (text, valid) => {
    expect(isValidEmail(text)).toBe(valid);
  });

  it('mailto keeps only the valid addresses, and has no "?" without parameters', () => {
    expect(mailtoLink({ to: ['faux', ' maman@exemple.fr '] })).toBe('mailto:maman@exemple.fr');
    expect(mailtoLink({ to: ['faux', null] })).toBeNull();
    expect(mailtoLink({ to: ['a@b.fr', 'c@d.fr'], subject: 'le carnet', body: 'ligne 1\nligne 2' })).toBe(
      'mailto:a@b.fr,c@d.fr?subject=le%20carnet&body=ligne%201%0Aligne%202',
    );
  });

  it('mailto keeps a stored address one recipient, whatever it holds', () => {
    const cases: Array<[string, string]> = [
      ['x@y.fr?attach=/etc/passwd', 'mailto:x@y.fr%3Fattach%3D%2Fetc%2Fpasswd?subject=s'],
      ['x@y.fr?cc=boss', 'mailto:x@y.fr%3Fcc%3Dboss?subject=s'],
      ['a&b@y.fr', 'mailto:a%26b@y.fr?subject=s'],
      ['x@y.fr#frag', 'mailto:x@y.fr%23frag?subject=s'],
      ['x,y@z.fr', 'mailto:x%2Cy@z.fr?subject=s'],
      ['élise@exemple.fr', 'mailto:%C3%A9lise@exemple.fr?subject=s'],
    ];
    for (const [address, link] of cases) expect(mailtoLink({ to: [address], subject: 's' })).toBe(link);
  });
});

describe('parents’ contacts', () => {
  const child = (fields: Partial<ParentFields>): ParentFields => ({
    parent1_nom: null,
    parent1_tel: null,
    parent1_email: null,
    parent2_nom: null,
    parent2_tel: null,
    parent2_email: null,
    ...fields,
  });

  it.each<[string, Partial<ParentFields>, string[]]>([
    ['two parents sharing an address', { parent1_email: 'fam@exemple.fr', parent2_email: ' fam@exemple.fr ' }, ['fam@exemple.fr']],
    ['an invalid and a valid address', { parent1_email: 'pas-une-adresse', parent2_email: 'papa@exemple.fr' }, ['papa@exemple.fr']],
    ['parent 1 first', { parent1_email: 'b@x.fr', parent2_email: 'a@x.fr' }, ['b@x.fr', 'a@x.fr']],
    ['no address at all', { parent1_tel: '0612345678' }, []],
  ])('parentEmails with %s', (_, fields, emails) => {
    expect(parentEmails(child(fields))).toEqual(emails);
  });

  it('lists a parent known only by a number under the slot name', () => {
    expect(parentContacts(child({ parent2_tel: ' 06 12 34 56 78 ', parent1_nom: '   ' }))).toEqual([
      { slot: 'parent2', label: 'parent 2', nom: null, tel: '06 12 34 56 78', email: null },
    ]);
    expect(parentContacts(child({ parent1_nom: ' Marie ', parent1_email: 'm@x.fr' }))[0]).toMatchObject({ label: 'Marie', nom: 'Marie' });
  });

  it('keeps a synced address one recipient in the mail link', () => {
    expect(mailtoLink({ to: ['x@y.fr?cc=z%40w.fr'], subject: 'Le carnet' })).toBe(
      'mailto:x@y.fr%3Fcc%3Dz%2540w.fr?subject=Le%20carnet',
    );
    expect(mailtoLink({ to: ['maman@exemple.fr', 'papa@exemple.fr'] })).toBe('mailto:maman@exemple.fr,papa@exemple.fr');
  });

  it.each([
    ['2026-05-01', 'fr-FR', '1 mai 2026'],
    ['2026-05-01', 'en-GB', '1 May 2026'],
    ['2026-05-01', 'es-ES', '1 de mayo de 2026'],
    ['2026-05-01', 'de-DE', '1. Mai 2026'],
    ['2026-12-31', 'fr-FR', '31 décembre 2026'],
    ['demain', 'fr-FR', 'demain'],
    ['2026-02-30', 'fr-FR', '2026-02-30'],
    ['2026-05', 'fr-FR', '2026-05'],
  ])('formatLongDate(%j, %s) = %j', (date, locale, text) => {
    expect(formatLongDate(date, locale)).toBe(text);
  });
});
