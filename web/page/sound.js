// The buzzer: a square wave at the walker's tone frequency and level. Browsers let audio
// start only after a user gesture, so the context is made on the first one.

const LEVEL_GAIN = [0, 2500 / 32768, 6000 / 32768, 0];  // the desktop's amplitudes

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
    this.apply();
  }

  set(frequency, level) {
    if (frequency === this.frequency && level === this.level) return;
    this.frequency = frequency;
    this.level = level;
    this.apply();
  }

  apply() {
    if (!this.context) return;
    const silent = this.frequency === 0 || this.frequency > this.context.sampleRate / 2;
    const at = this.context.currentTime;
    if (!silent) this.oscillator.frequency.setValueAtTime(this.frequency, at);
    const gain = silent ? 0 : LEVEL_GAIN[this.level & 3];
    this.gain.gain.setValueAtTime(gain, at);
    if (gain > 0) this.lastSounded = this.frequency;
  }
}
