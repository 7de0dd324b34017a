// Calendar dates and ages: local "YYYY-MM-DD" dates built from local fields, weeks, and a
// child's age in months and in words; times of day and short dates in the interface language.
export * from './dates';
export * from './heures';
