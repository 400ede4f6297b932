// The screen's canvas, handed over by the page (screen.js): painting here, off the page's
// main thread, lets the browser show a new frame without a main-thread update of the page.
import { ScreenPainter } from './screen_painter.js';

let painter = null;

self.onmessage = ({ data }) => {
  if (data.canvas) painter = new ScreenPainter(data.canvas.getContext('2d'));
  if (data.levels && painter) painter.paint(data.levels);
  if (data.read && painter) self.postMessage({ read: data.read, pixels: painter.read() });
};
