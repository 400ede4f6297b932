// Paints a frame of levels onto a 96×64 canvas context in the window's four shades: used by
// the screen's worker and, where a browser can't hand a canvas to a worker, by the page itself.

const WIDTH = 96;
const HEIGHT = 64;
const PALETTE = [  // the desktop window's four shades, level 0 to 3
  [0xb8, 0xc8, 0xa8], [0x88, 0x98, 0x78], [0x58, 0x68, 0x50], [0x28, 0x30, 0x20],
];

export class ScreenPainter {
  constructor(context) {
    this.context = context;
    this.image = context.createImageData(WIDTH, HEIGHT);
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

  // The canvas as it shows now, RGBA (for tests).
  read() {
    return this.context.getImageData(0, 0, WIDTH, HEIGHT).data;
  }
}
