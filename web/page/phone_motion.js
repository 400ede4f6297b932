// The phone's own accelerometer: DeviceMotion's acceleration including gravity, in m/s².
// The walker reads the latest reading whenever it samples.

const NO_READING_MS = 2000;  // a browser without a sensor may never send an event

export class PhoneMotion {
  // onReading(x, y, z) with each event; onStatus(text, active) when the state changes.
  constructor(onReading, onStatus) {
    this.onReading = onReading;
    this.onStatus = onStatus;
    this.active = false;
    this.heard = false;
    this.listener = (event) => this.handle(event);
    this.watchdog = 0;
  }

  static available() {
    return typeof window.DeviceMotionEvent !== 'undefined';
  }

  // Call from a user gesture: some browsers ask for permission there.
  async start() {
    if (!PhoneMotion.available()) {
      this.onStatus('No motion sensor here: this browser gives the page none.', false);
      return;
    }
    if (typeof DeviceMotionEvent.requestPermission === 'function') {
      let answer = 'denied';
      try {
        answer = await DeviceMotionEvent.requestPermission();
      } catch (error) {
        answer = 'denied';
      }
      if (answer !== 'granted') {
        this.onStatus('The browser did not allow the motion sensor.', false);
        return;
      }
    }
    this.active = true;
    this.heard = false;
    window.addEventListener('devicemotion', this.listener);
    this.onStatus('Waiting for the motion sensor…', true);
    clearTimeout(this.watchdog);
    this.watchdog = setTimeout(() => {
      if (this.active && !this.heard) {
        this.stop();
        this.onStatus('No motion sensor here: no readings came.', false);
      }
    }, NO_READING_MS);
  }

  stop() {
    this.active = false;
    clearTimeout(this.watchdog);
    window.removeEventListener('devicemotion', this.listener);
  }

  handle(event) {
    const a = event.accelerationIncludingGravity;
    if (!a || a.x === null || a.y === null || a.z === null) return;
    if (!this.heard) {
      this.heard = true;
      this.onStatus('Counting this phone\'s steps: carry it as you walk.', true);
    }
    this.onReading(a.x, a.y, a.z);
  }
}
