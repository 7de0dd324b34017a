// Planning. For now: the calendar dates and ages every screen shows.
export { ageEnMois, formatAge, parseIsoDate } from './dates';
