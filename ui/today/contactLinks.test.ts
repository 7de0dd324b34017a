import { describe, expect, it } from 'vitest';
import { isValidEmail, mailtoLink, telLink } from './contactLinks';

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
