// Records exchanged with the host's AI commands; their shape is the host's, so they are declared
// with its command map.
export type { ChildInput, DayActivityInput, MaterialSuggestion, PersonalizedConsigne } from '../host';
