// Times of day and short dates as she reads them in her language: French writes "9h30", English,
// Spanish and German the 24-hour clock with a colon ("09:30"). Every time shown or printed goes
// through here, so that no screen or document speaks French hours in another language.
import { currentLanguage, intlLocale, languagePart } from '../i18n';

const HEURE = /^(\d{1,2}):(\d{2})$/;

const pad2 = (n: number) => String(n).padStart(2, '0');

function francais(language: string): boolean {
  return languagePart(language) === 'fr';
}

/** "08:30" → "8h30" in French, "08:30" in the other languages; "" for anything that is no time. */
export function formatHeure(text: string, language: string = currentLanguage()): string {
  const match = HEURE.exec(text);
  if (!match) return '';
  const [heures, minutes] = [Number(match[1]), match[2]];
  return francais(language) ? `${heures}h${minutes}` : `${pad2(heures)}:${minutes}`;
}

/** A whole hour, as a time axis marks it: "6h" in French, "06:00" in the other languages. */
export function formatHeurePile(heure: number, language: string = currentLanguage()): string {
  return francais(language) ? `${heure}h` : `${pad2(heure)}:00`;
}

/**
 * A day as a column head names it: the weekday, then day and month in the language's own short
 * form: French "vendredi 18/12", English "Friday 18/12", German "Freitag, 18.12.".
 */
export function formatJourCourt(date: Date, language: string = currentLanguage()): string {
  const locale = intlLocale(language);
  if (francais(language)) return `${date.toLocaleDateString(locale, { weekday: 'long' })} ${date.getDate()}/${date.getMonth() + 1}`;
  return new Intl.DateTimeFormat(locale, { weekday: 'long', day: 'numeric', month: 'numeric' }).format(date);
}
