// Ratings: how each child took each planned activity, the evaluations of an activity, the day's
// ratings as the day's screen edits them, and the preferences they show on the child's page.
import { lazyPage } from '../app/kit';
export { NOTE_MAX, ratingRepo, type Rating, type RatingValue } from './ratingRepo';
export { EVALUATIONS_ACTIVITE, ajouterEvaluation, derniereEvaluation, type ValeurEvaluation } from './evaluations';
export { cleNotation, useTodayRatings } from './useTodayRatings';
/** The child page's panel, read when that page first shows it. */
export const ChildPreferencesPanel = lazyPage(() => import('./ChildPreferencesPanel'), (m) => m.ChildPreferencesPanel);
