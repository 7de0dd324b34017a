// Time limit of the tests that do real, CPU-bound work (whole sync cycles between several hosts, tens of
// megabytes through the bridge). They fail on a wrong result; the limit only stops one that hangs, so it
// is set for a machine kept many times busier than its cores, where such a test can take minutes.
export const HEAVY_TEST_MS = 900_000;
