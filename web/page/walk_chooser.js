// The walk chooser: every route of the content pack with its picture and name, every pal with
// its walking frames (taking turns, as on the walker) and its name, and a line on each choice:
// the creatures a route meets, the pal's number. Resolves to { route, pal } or null.
import { ask, element } from './dialog.js';
import { fillLevels } from './screen_painter.js';
import { PICTURE_WIDTH, PICTURE_HEIGHT } from './walker_core.js';

const STEP_MS = 500;  // a pal's two walking frames take turns

function picture(levels) {
  const canvas = document.createElement('canvas');
  canvas.width = PICTURE_WIDTH;
  canvas.height = PICTURE_HEIGHT;
  paint(canvas, levels);
  return canvas;
}

function paint(canvas, levels) {
  const context = canvas.getContext('2d');
  const image = context.createImageData(PICTURE_WIDTH, PICTURE_HEIGHT);
  fillLevels(image, levels);
  context.putImageData(image, 0, 0);
}

// A group of tiles of which one is chosen: [{ number, name, canvas }] → { element, chosen() }.
function tiles(label, entries, first, describe) {
  const group = element('section', 'chooser-group');
  const grid = element('div', 'tiles');
  grid.setAttribute('role', 'radiogroup');
  grid.setAttribute('aria-label', label);
  const about = element('p', 'chooser-about');
  let chosen = first;
  const buttons = entries.map((entry) => {
    const tile = element('button', 'tile');
    tile.type = 'button';
    tile.setAttribute('role', 'radio');
    tile.dataset.number = String(entry.number);
    tile.append(entry.canvas, element('span', '', entry.name));
    tile.addEventListener('click', () => choose(entry.number));
    return tile;
  });
  function choose(number) {
    chosen = number;
    for (const tile of buttons) tile.setAttribute('aria-checked', String(Number(tile.dataset.number) === number));
    about.textContent = describe(number);
  }
  grid.append(...buttons);
  group.append(element('h3', '', label), grid, about);
  choose(first);
  return { element: group, chosen: () => chosen };
}

export async function chooseWalk(core, { route = 1, pal = 1 } = {}) {
  const routes = [];
  for (let n = 1; n <= core.routeCount(); ++n) {
    routes.push({ number: n, name: core.routeName(n), canvas: picture(core.routePicture(n)) });
  }
  const pals = [];
  for (let n = 1; n <= core.palCount(); ++n) {
    const frames = [core.palFrame(n, 0), core.palFrame(n, 1)];
    pals.push({ number: n, name: core.palName(n), frames, canvas: picture(frames[0]) });
  }
  const routeTiles = tiles('Route', routes, route, (n) => `${core.routeName(n)}: meets ${core.routeCreatures(n)}.`);
  const palTiles = tiles('Pal', pals, pal, (n) => `Pal ${n}, ${core.palName(n)}, walks with the walker.`);
  const both = element('div', 'walk-chooser');
  both.append(routeTiles.element, palTiles.element);

  let frame = 0;
  const stepping = setInterval(() => {
    frame ^= 1;
    for (const entry of pals) paint(entry.canvas, entry.frames[frame]);
  }, STEP_MS);
  const sent = await ask({
    title: 'Send on a walk',
    content: [both],
    confirm: 'Send on this walk',
    onClose: () => clearInterval(stepping),
  });
  return sent ? { route: routeTiles.chosen(), pal: palTiles.chosen() } : null;
}
