// Reading answers from outside services. Kept apart from the app's index, whose version comes
// from package.json, so that modules the tests load in Node can use it.
export { readBodyAtMost } from './boundedBody';
