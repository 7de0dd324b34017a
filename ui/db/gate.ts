// Orders the interface's database calls around transactions. A transaction is several calls
// ("BEGIN", statements, "COMMIT") on the host's one connection: any other call arriving in
// between would become part of it, committed or rolled back with it. So plain calls may run
// side by side, but a transaction starts only once the calls already sent have answered, and
// every call made after it waits for its end. Waiting calls go first come, first served.

interface Waiter {
  exclusive: boolean;
  go: () => void;
}

export class DbGate {
  private running = 0;
  private exclusive = false;
  private readonly waiting: Waiter[] = [];

  /** Runs `work` as a plain call (shared) or as a transaction (exclusive). */
  async run<T>(exclusive: boolean, work: () => Promise<T>): Promise<T> {
    await this.enter(exclusive);
    try {
      return await work();
    } finally {
      this.leave(exclusive);
    }
  }

  private enter(exclusive: boolean): Promise<void> {
    if (this.waiting.length === 0 && this.admits(exclusive)) {
      this.take(exclusive);
      return Promise.resolve();
    }
    return new Promise((go) => this.waiting.push({ exclusive, go }));
  }

  private admits(exclusive: boolean): boolean {
    return exclusive ? !this.exclusive && this.running === 0 : !this.exclusive;
  }

  private take(exclusive: boolean): void {
    if (exclusive) this.exclusive = true;
    else this.running++;
  }

  private leave(exclusive: boolean): void {
    if (exclusive) this.exclusive = false;
    else this.running--;
    while (this.waiting.length > 0 && this.admits(this.waiting[0].exclusive)) {
      const next = this.waiting.shift()!;
      this.take(next.exclusive);
      next.go();
    }
  }
}
