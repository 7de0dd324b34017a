// Planning: calendar helpers and the text folding the engine and the material matching share.
export * from './dates';
export { motsSignificatifs, normaliserTexte } from './texte';
