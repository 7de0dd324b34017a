// The day's screen: the day's plan and its slots, the season banner, the mood of the day and the
// next day's preparation.
import { lazyPage } from '../app/kit';
export const AujourdhuiPage = lazyPage(() => import('./AujourdhuiPage'), (m) => m.AujourdhuiPage);
