// Orders the interface's database calls around transactions. A transaction is several calls
// ("BEGIN", statements, "COMMIT") on the host's one connection: any other call arriving in
// between would become part of it, committed or rolled back with it. So plain calls may run
// side by side, but a transaction starts only once the calls already sent have answered, and
// every call made after it waits for its end. Waiting calls go first come, first served.
//
// A plain call made inside a transaction's own work (instead of through the transaction) waits
// for a transaction that waits for it: the page would hang for ever with the host's transaction
// open. So a plain call that has waited longer than the stall limit gives up with a "[db]" error
// naming that likely cause, and the transaction it waited for is marked to roll back.

/**
 * How long a plain call may wait behind a transaction before it is taken for a stall. Long enough
 * for the longest real transaction (a sync file of a thousand entries), short enough that a
 * mistaken call is reported while the user still waits for the screen.
 */
export const STALL_LIMIT_MS = 10_000;

interface Waiter {
  exclusive: boolean;
  go: () => void;
  timer?: ReturnType<typeof setTimeout>;
}

export class DbGate {
  private running = 0;
  private transactionOpen = false;
  private readonly waiting: Waiter[] = [];
  private stall: Error | null = null;

  constructor(private readonly stallLimitMs = STALL_LIMIT_MS) {}

  /** Runs `work` as a plain call, beside other plain calls. */
  shared<T>(work: () => Promise<T>): Promise<T> {
    return this.run(false, work);
  }

  /** Runs `work` as a transaction, alone. */
  exclusive<T>(work: () => Promise<T>): Promise<T> {
    return this.run(true, work);
  }

  private async run<T>(exclusive: boolean, work: () => Promise<T>): Promise<T> {
    await this.enter(exclusive);
    try {
      return await work();
    } finally {
      this.leave(exclusive);
    }
  }

  /** The stall error raised while the current transaction ran, if any; clears it. */
  takeStall(): Error | null {
    const stall = this.stall;
    this.stall = null;
    return stall;
  }

  private enter(exclusive: boolean): Promise<void> {
    if (this.waiting.length === 0 && this.admits(exclusive)) {
      this.take(exclusive);
      return Promise.resolve();
    }
    // Made now, so that the log shows the stack of the call that waited.
    const caller = exclusive ? null : new Error();
    return new Promise((go, fail) => {
      const waiter: Waiter = { exclusive, go };
      if (caller) waiter.timer = setTimeout(() => this.giveUp(waiter, caller, fail), this.stallLimitMs);
      this.waiting.push(waiter);
    });
  }

  private giveUp(waiter: Waiter, caller: Error, fail: (error: Error) => void): void {
    const index = this.waiting.indexOf(waiter);
    if (index < 0) return;
    this.waiting.splice(index, 1);
    const error = new Error(
      `[db] a database call waited more than ${this.stallLimitMs / 1000} s behind a transaction; ` +
        "likely cause: a call through getDb() inside withTransaction, which must use the transaction's own tx",
    );
    error.stack = `${error.message}\n${caller.stack?.split('\n').slice(1).join('\n') ?? ''}`;
    console.error(error);
    if (this.transactionOpen) this.stall = error;
    fail(error);
    this.admitWaiting();
  }

  private admits(exclusive: boolean): boolean {
    return exclusive ? !this.transactionOpen && this.running === 0 : !this.transactionOpen;
  }

  private take(exclusive: boolean): void {
    if (exclusive) this.transactionOpen = true;
    else this.running++;
  }

  private leave(exclusive: boolean): void {
    if (exclusive) this.transactionOpen = false;
    else this.running--;
    this.admitWaiting();
  }

  private admitWaiting(): void {
    while (this.waiting.length > 0 && this.admits(this.waiting[0].exclusive)) {
      const next = this.waiting.shift()!;
      clearTimeout(next.timer);
      this.take(next.exclusive);
      next.go();
    }
  }
}
