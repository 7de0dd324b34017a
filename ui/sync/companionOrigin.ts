// Where the companion web application lives: the pairing link points there. A setting of the
// build, fixed when the interface is built.
export const PWA_CANONICAL_ORIGIN = 'https://app.mirabou.app';
