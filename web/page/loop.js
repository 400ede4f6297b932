// The page's loop: runs the walker's device time against real time in turns, and sleeps
// between turns as long as nothing the user can see or hear would change. With the display
// on, the screen changes only at the walker's quarter-second events, so a turn comes just
// after each; with it off, once a second for the status line's clock. Whatever feeds the
// walker from outside (the phone's motion, a held button, a link) asks for quick turns, since
// the walker samples its inputs 16 times a second.
import { POWER_DISPLAY_ON } from './walker_core.js';

const FED_TURN_MS = 25;
const SOUNDING_TURN_MS = 50;    // a melody's changes reach the audio clock a short run at a time
const QUARTER_MARGIN_MS = 3;    // device time trails real time by up to two milliseconds
const LONGEST_QUARTER_MS = 250;
const DARK_TURN_MS = 1000;
const AT_ONCE_MS = 3000;         // time owed up to this runs in one go, beyond it in slices
const WHOLE_SECOND_MS = 1000;    // a slice of whole seconds is whole ticks
const CATCH_UP_BUDGET_MS = 40;   // wall time one turn spends catching up, so the page stays live

export class Loop {
  // hooks: afterRun() after device time ran (paint, status); onCatchUp(msToGo) while time
  // away runs; onCaughtUp(msRun) when it has.
  constructor(core, buzzer, hooks) {
    this.core = core;
    this.buzzer = buzzer;
    this.hooks = hooks;
    this.feeders = [];    // functions: true while something feeds the walker
    this.owedMs = 0;      // real time the device has not run yet
    this.lastTurn = performance.now();
    this.timeRuns = true;  // false: device time runs only through tick() (tests)
    this.catchingUp = false;
    this.caughtUpMs = 0;   // time away run in slices so far
    this.active = false;
    this.timer = 0;
    this.turns = 0;       // counted for tests
  }

  // The walker runs here from now on, owing it `awayMs` of real time spent away.
  start(awayMs = 0) {
    this.owedMs = awayMs;
    this.lastTurn = performance.now();
    this.catchingUp = false;
    this.active = true;
    this.schedule(0);
  }

  stop() {
    clearTimeout(this.timer);
    this.active = false;
    this.owedMs = 0;
    this.catchingUp = false;
  }

  // Runs the time owed up to now, so that an input applied next starts now in device time
  // rather than at the last turn.
  settle() {
    if (!this.active) return;
    this.collect();
    if (this.owedMs <= AT_ONCE_MS) this.runOwedTime();
  }

  // Something changed that the walker must see soon (a press, a new reading source).
  turnSoon() {
    if (this.active) this.schedule(0);
  }

  // Fixed steps of device time, as the headless runner takes them (tests).
  tick(ms, count) {
    this.runSounding(() => {
      for (let i = 0; i < count; ++i) this.core.tick(ms);
    });
    this.hooks.afterRun();
  }

  resumeTime() {
    this.lastTurn = performance.now();
    this.timeRuns = true;
  }

  // ---- inside ----

  schedule(ms) {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.turn(), ms);
  }

  collect() {
    const now = performance.now();
    if (this.timeRuns) this.owedMs += now - this.lastTurn;
    this.lastTurn = now;
  }

  turn() {
    if (!this.active) return;
    ++this.turns;
    this.collect();
    if (this.timeRuns) this.runOwedTime();
    this.hooks.afterRun();
    this.schedule(this.nextTurnMs());
  }

  nextTurnMs() {
    if (this.catchingUp || this.feeders.some((feeding) => feeding())) return FED_TURN_MS;
    if (this.core.isSounding()) return SOUNDING_TURN_MS;
    if (this.core.powerState() === POWER_DISPLAY_ON) {
      return Math.min(this.core.msToNextQuarter(), LONGEST_QUARTER_MS) + QUARTER_MARGIN_MS;
    }
    return DARK_TURN_MS;
  }

  // Runs device time with `run` and plays the buzzer's changes of that time.
  runSounding(run) {
    const start = this.core.deviceSeconds();
    run();
    this.buzzer.play(this.core.takeToneChanges(), start);
  }

  // At once when the time owed is short; after the tab was in the background or the page
  // closed, in the front ends' slices of time away, a few at a time, with the phone's stale
  // reading set aside.
  runOwedTime() {
    if (this.owedMs <= AT_ONCE_MS) {
      const owed = this.owedMs;
      this.owedMs = 0;
      this.runSounding(() => this.core.runRealTime(owed));
      if (this.catchingUp) {
        this.catchingUp = false;
        this.hooks.onCaughtUp(this.caughtUpMs + owed);
      }
      return;
    }
    if (!this.catchingUp) {
      this.catchingUp = true;
      this.caughtUpMs = 0;
      this.core.stopPhoneMotion();
    }
    const start = performance.now();
    while (this.owedMs > AT_ONCE_MS && performance.now() - start < CATCH_UP_BUDGET_MS) {
      const ran = this.core.runTimeAwaySlice(Math.floor(this.owedMs / WHOLE_SECOND_MS) * WHOLE_SECOND_MS);
      this.owedMs -= ran;
      this.caughtUpMs += ran;
    }
    this.core.forgetToneChanges();
    this.buzzer.settle(this.core.toneFrequency(), this.core.toneLevel());
    this.hooks.onCatchUp(this.owedMs);
  }
}
