// Planning: the calendar dates and ages every screen shows, and the text folding that the engine
// and the material matching share.
export { ageEnMois, formatAge, parseIsoDate } from './dates';
export { motsSignificatifs, normaliserTexte } from './texte';
