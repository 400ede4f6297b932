// One tab per walker: a tab runs and saves a walker only while it holds that walker's lock.
// The Web Locks API gives the lock back when the tab closes, reloads or crashes. Where a
// browser lacks it (a page served without https), a lease in localStorage stands in: renewed
// while the tab lives, removed when it closes, and free once a crashed tab stops renewing it.

const LOCK_PREFIX = 'stepwalker-walker-';
const LEASE_PREFIX = 'stepwalker.lease.';
const LEASE_RENEW_MS = 20000;
// A hidden tab's timers may run once a minute: a lease is stale only well after that.
const LEASE_STALE_MS = 150000;
const LEASE_SETTLE_MS = 60;    // two tabs taking a free lease at once: the later write wins
const LEASE_POLL_MS = 1000;

const tabId = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// ---- the Web Locks API ----

class LockHold {
  constructor() {
    this.releaseLock = null;
  }

  // Resolves true once the lock is held, false when `signal` aborts first or (with
  // onlyIfFree) the lock is taken.
  acquire(name, { onlyIfFree = false, signal } = {}) {
    return new Promise((resolve) => {
      const options = onlyIfFree ? { ifAvailable: true } : { signal };
      navigator.locks.request(name, options, (lock) => {
        if (!lock) {
          resolve(false);
          return undefined;
        }
        resolve(true);
        return new Promise((release) => { this.releaseLock = release; });
      }).catch(() => resolve(false));  // aborted while waiting
    });
  }

  release() {
    if (this.releaseLock) this.releaseLock();
    this.releaseLock = null;
  }
}

async function namesHeldByLocks() {
  const { held } = await navigator.locks.query();
  return held.map((lock) => lock.name);
}

// ---- the lease in localStorage ----

function readLease(name) {
  try {
    return JSON.parse(localStorage.getItem(LEASE_PREFIX + name) || 'null');
  } catch {
    return null;
  }
}

function leaseIsLive(lease) {
  return lease !== null && Date.now() - lease.at < LEASE_STALE_MS;
}

class LeaseHold {
  constructor() {
    this.name = null;
    this.renewal = 0;
    window.addEventListener('pagehide', () => this.release());
  }

  write() {
    localStorage.setItem(LEASE_PREFIX + this.name, JSON.stringify({ tab: tabId, at: Date.now() }));
  }

  async tryOnce(name) {
    const lease = readLease(name);
    if (leaseIsLive(lease) && lease.tab !== tabId) return false;
    this.name = name;
    this.write();
    await sleep(LEASE_SETTLE_MS);
    const after = readLease(name);
    if (!after || after.tab !== tabId) {
      this.name = null;
      return false;
    }
    this.renewal = setInterval(() => this.write(), LEASE_RENEW_MS);
    return true;
  }

  async acquire(name, { onlyIfFree = false, signal } = {}) {
    for (;;) {
      if (signal && signal.aborted) return false;
      try {
        if (await this.tryOnce(name)) return true;
      } catch {
        return false;  // no localStorage at all
      }
      if (onlyIfFree) return false;
      await sleep(LEASE_POLL_MS);
    }
  }

  release() {
    clearInterval(this.renewal);
    if (this.name === null) return;
    const lease = readLease(this.name);
    try {
      if (lease && lease.tab === tabId) localStorage.removeItem(LEASE_PREFIX + this.name);
    } catch {
      // nothing to free
    }
    this.name = null;
  }
}

function namesHeldByLeases() {
  const names = [];
  for (let i = 0; i < localStorage.length; ++i) {
    const key = localStorage.key(i);
    if (!key.startsWith(LEASE_PREFIX)) continue;
    const name = key.slice(LEASE_PREFIX.length);
    if (leaseIsLive(readLease(name))) names.push(name);
  }
  return names;
}

// ---- one tab's hold on one walker ----

const hasLocks = () => typeof navigator.locks !== 'undefined' && navigator.locks !== null;

function lockName(id) {
  return `${LOCK_PREFIX}${id}`;
}

export class TabOwner {
  constructor() {
    this.id = null;  // the walker held, or null
    this.hold = null;
    this.waiting = null;  // AbortController of a wait for a walker
  }

  // Holds walker `id`, at once if it is free, otherwise after waiting up to `waitMs` (a
  // reload's previous page lets go as it unloads); then lets go of the walker held before.
  // Resolves false, still holding that one, when `id` stays taken. Ends a takeWhenFree wait.
  async take(id, waitMs = 0) {
    this.cancelWait();
    if (waitMs <= 0) return this.takeWith(id, { onlyIfFree: true });
    const waiting = new AbortController();
    const timer = setTimeout(() => waiting.abort(), waitMs);
    const got = await this.takeWith(id, { signal: waiting.signal });
    clearTimeout(timer);
    return got;
  }

  // Resolves true when walker `id` is held, after the tab that has it lets go; false when
  // the wait is cancelled (cancelWait, or another wait).
  async takeWhenFree(id) {
    this.cancelWait();
    this.waiting = new AbortController();
    return this.takeWith(id, { signal: this.waiting.signal });
  }

  async takeWith(id, options) {
    const hold = hasLocks() ? new LockHold() : new LeaseHold();
    if (!await hold.acquire(lockName(id), options)) return false;
    this.letGo();
    this.hold = hold;
    this.id = id;
    return true;
  }

  cancelWait() {
    if (this.waiting) this.waiting.abort();
    this.waiting = null;
  }

  letGo() {
    if (this.hold) this.hold.release();
    this.hold = null;
    this.id = null;
  }

  // Runs `action` while holding walker `id` for a moment, if no tab holds it; resolves to
  // false when one does.
  static async whileFree(id, action) {
    const hold = hasLocks() ? new LockHold() : new LeaseHold();
    if (!await hold.acquire(lockName(id), { onlyIfFree: true })) return false;
    try {
      await action();
    } finally {
      hold.release();
    }
    return true;
  }

  // The ids of the walkers other tabs hold.
  async heldElsewhere() {
    let names = [];
    try {
      names = hasLocks() ? await namesHeldByLocks() : namesHeldByLeases();
    } catch {
      return new Set();
    }
    const ids = names.filter((name) => name.startsWith(LOCK_PREFIX))
      .map((name) => Number(name.slice(LOCK_PREFIX.length)))
      .filter((id) => id !== this.id);
    return new Set(ids);
  }
}
