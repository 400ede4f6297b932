// The walker's screen: a 96×64 canvas in the window's four shades, shown by the browser at the
// largest whole number of device pixels per walker pixel that fits, scaled without smoothing.
// Where the browser allows, a worker paints the canvas (screen_worker.js), so that a frame
// changing four times a second costs the page's main thread no update of its own.
import { WIDTH, HEIGHT } from './walker_core.js';
import { ScreenPainter } from './screen_painter.js';

const FRAME_BORDER_CSS = 12;  // the dark border around the screen, both sides

// A browser that runs module workers reads the `type` option; one that doesn't would load the
// worker and fail after the canvas is handed over, leaving the screen blank.
function moduleWorkersRun() {
  let read = false;
  const options = { get type() { read = true; return 'module'; } };
  try {
    new Worker('data:text/javascript,', options).terminate();
  } catch {
    return false;
  }
  return read;
}

export class Screen {
  // canvas: the 96×64 canvas; frame: its box, whose width the screen fits; room(): the CSS
  // height the screen may take.
  constructor(canvas, frame, room) {
    this.canvas = canvas;
    this.frame = frame;
    this.room = room;
    this.worker = null;
    this.painter = null;
    this.reads = new Map();  // pending read() answers by number
    this.nextRead = 1;
    if (typeof canvas.transferControlToOffscreen === 'function' && typeof Worker === 'function' && moduleWorkersRun()) {
      try {
        const offscreen = canvas.transferControlToOffscreen();
        this.worker = new Worker(new URL('./screen_worker.js', import.meta.url), { type: 'module' });
        this.worker.postMessage({ canvas: offscreen }, [offscreen]);
        this.worker.onmessage = ({ data }) => this.answer(data);
      } catch {
        this.worker = null;
      }
    }
    if (!this.worker) this.painter = new ScreenPainter(canvas.getContext('2d'));
  }

  fit() {
    const ratio = window.devicePixelRatio || 1;
    const widthCss = this.frame.clientWidth - FRAME_BORDER_CSS;
    const heightCss = this.room();
    const scale = Math.max(1, Math.floor(Math.min(widthCss / WIDTH, heightCss / HEIGHT) * ratio));
    this.canvas.style.width = `${(WIDTH * scale) / ratio}px`;
    this.canvas.style.height = `${(HEIGHT * scale) / ratio}px`;
  }

  // levels: 6144 bytes of levels 0–3, row-major (copied: the walker's frame changes on).
  paint(levels) {
    if (!this.worker) {
      this.painter.paint(levels);
      return;
    }
    const copy = levels.slice();
    this.worker.postMessage({ levels: copy }, [copy.buffer]);
  }

  // No walker runs here: the screen shows blank.
  blank() {
    this.paint(new Uint8Array(WIDTH * HEIGHT));
  }

  // Resolves to the canvas's pixels as they show now, RGBA (for tests).
  read() {
    if (!this.worker) return Promise.resolve(this.painter.read());
    const number = this.nextRead++;
    return new Promise((resolve) => {
      this.reads.set(number, resolve);
      this.worker.postMessage({ read: number });
    });
  }

  answer({ read, pixels }) {
    const resolve = this.reads.get(read);
    this.reads.delete(read);
    if (resolve) resolve(pixels);
  }
}
