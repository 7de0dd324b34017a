/** Builds the harness e2e/harness/<name>.tsx into one self-contained script. */
export function buildHarness(name: string): Promise<string>;
