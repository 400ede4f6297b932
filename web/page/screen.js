// The walker's screen: a 96×64 canvas in the window's four shades, shown by the browser at the
// largest whole number of device pixels per walker pixel that fits. The browser scales it
// without smoothing, so a repaint writes only 6144 pixels.
import { WIDTH, HEIGHT } from './walker_core.js';

const PALETTE = [  // the desktop window's four shades, level 0 to 3
  [0xb8, 0xc8, 0xa8], [0x88, 0x98, 0x78], [0x58, 0x68, 0x50], [0x28, 0x30, 0x20],
];
const FRAME_BORDER_CSS = 12;  // the dark border around the screen, both sides

export class Screen {
  // canvas: the 96×64 canvas; frame: its box, whose width the screen fits; room(): the CSS
  // height the screen may take.
  constructor(canvas, frame, room) {
    this.canvas = canvas;
    this.frame = frame;
    this.room = room;
    this.context = canvas.getContext('2d');
    this.image = this.context.createImageData(WIDTH, HEIGHT);
  }

  fit() {
    const ratio = window.devicePixelRatio || 1;
    const widthCss = this.frame.clientWidth - FRAME_BORDER_CSS;
    const heightCss = this.room();
    const scale = Math.max(1, Math.floor(Math.min(widthCss / WIDTH, heightCss / HEIGHT) * ratio));
    this.canvas.style.width = `${(WIDTH * scale) / ratio}px`;
    this.canvas.style.height = `${(HEIGHT * scale) / ratio}px`;
  }

  // levels: 6144 bytes of levels 0–3, row-major.
  paint(levels) {
    const pixels = this.image.data;
    for (let i = 0; i < WIDTH * HEIGHT; ++i) {
      const shade = PALETTE[levels[i] & 3];
      pixels[4 * i] = shade[0];
      pixels[4 * i + 1] = shade[1];
      pixels[4 * i + 2] = shade[2];
      pixels[4 * i + 3] = 0xff;
    }
    this.context.putImageData(this.image, 0, 0);
  }

  // No walker runs here: the screen shows blank.
  blank() {
    this.paint(new Uint8Array(WIDTH * HEIGHT));
  }
}
