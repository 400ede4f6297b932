// The buzzer: a square wave at the walker's tone frequency and level. Browsers let audio
// start only after a user gesture, so the context is made on the first one.

const LEVEL_GAIN = [0, 2500 / 32768, 6000 / 32768, 0];  // the desktop's amplitudes
const LEAD_SECONDS = 0.02;  // changes are placed this far ahead on the audio clock

export class Buzzer {
  constructor() {
    this.context = null;
    this.oscillator = null;
    this.gain = null;
    this.frequency = 0;
    this.level = 0;
    this.lastSounded = 0;  // the last frequency that sounded, for tests
  }

  // Call from a user gesture.
  start() {
    if (this.context) {
      if (this.context.state === 'suspended') this.context.resume();
      return;
    }
    const AudioContext = window.AudioContext || window.webkitAudioContext;
    if (!AudioContext) return;
    this.context = new AudioContext();
    this.gain = this.context.createGain();
    this.gain.gain.value = 0;
    this.oscillator = this.context.createOscillator();
    this.oscillator.type = 'square';
    this.oscillator.connect(this.gain).connect(this.context.destination);
    this.oscillator.start();
    this.apply(this.context.currentTime);
  }

  // Plays the tone changes of one run of device time that began at `startSeconds` (device
  // seconds) with the same spacing on the audio clock, so notes shorter than a turn of the
  // page's loop still sound. changes: [{ seconds, frequency, level }], oldest first.
  play(changes, startSeconds) {
    const base = this.context ? this.context.currentTime + LEAD_SECONDS : 0;
    for (const change of changes) {
      this.frequency = change.frequency;
      this.level = change.level;
      if (this.context) this.apply(base + Math.max(0, change.seconds - startSeconds));
    }
  }

  // Takes the tone as it stands, without the changes that led to it (time run in a rush).
  settle(frequency, level) {
    if (frequency === this.frequency && level === this.level) return;
    this.frequency = frequency;
    this.level = level;
    if (this.context) this.apply(this.context.currentTime);
  }

  apply(at) {
    const silent = this.frequency === 0 || this.frequency > this.context.sampleRate / 2;
    const gain = silent ? 0 : LEVEL_GAIN[this.level & 3];
    if (!silent) this.oscillator.frequency.setValueAtTime(this.frequency, at);
    this.gain.gain.setValueAtTime(gain, at);
    if (gain > 0) this.lastSounded = this.frequency;
  }
}
