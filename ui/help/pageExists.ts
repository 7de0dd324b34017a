// Whether a help link leads to a screen of the program. The route table lives in the shell,
// which the help centre may not import; the boot hands the check over. Until then every link
// counts as a page, so the help centre alone behaves as before.

let pageExists: (path: string) => boolean = () => true;

export function setPageExists(check: (path: string) => boolean): void {
  pageExists = check;
}

export function leadsToPage(path: string): boolean {
  return pageExists(path);
}
