import { PLAGE_TYPE_STYLES, type PlageTypeStyle } from './plageTypeStyles';
import type { PlageType } from './plageTypes';

/** The look of a slot's kind; a kind this program does not know is drawn as a neutral transition. */
export function plageStyle(type: string): PlageTypeStyle {
  return PLAGE_TYPE_STYLES[type as PlageType] ?? PLAGE_TYPE_STYLES.transition;
}
