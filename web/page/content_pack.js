// The content pack the page's peer hands out, fetched beside the page (web/build.sh copies it
// there) and handed to the walker's module file by file: the library of routes and pals first,
// then every route's and pal's writes, the registration writes, the demo image and the font.
import {
  PACK_LIBRARY, PACK_ROUTE, PACK_PAL, PACK_REGISTRATION, PACK_IMAGE, PACK_FONT,
} from './walker_core.js';

function put(core, part, number, bytes) {
  const problem = core.putPackPart(part, number, bytes);
  if (problem) throw new Error(problem);
}

// Resolves once the walker's module holds the whole pack; rejects with the reason otherwise.
// fetchBytes(name) resolves to a file's bytes; demoImage: the demo walker's image, which the
// page has fetched already.
export async function loadContentPack(core, fetchBytes, demoImage) {
  put(core, PACK_LIBRARY, 0, await fetchBytes('pack/library.txt'));
  const files = [
    ['demo-walker.writes', PACK_REGISTRATION, 0],
    ['pack/font.txt', PACK_FONT, 0],
  ];
  for (let route = 1; route <= core.routeCount(); ++route) files.push([`pack/route-${route}.writes`, PACK_ROUTE, route]);
  for (let pal = 1; pal <= core.palCount(); ++pal) files.push([`pack/pal-${pal}.writes`, PACK_PAL, pal]);
  const fetched = await Promise.all(files.map(([name]) => fetchBytes(name)));
  files.forEach(([, part, number], i) => put(core, part, number, fetched[i]));
  put(core, PACK_IMAGE, 0, demoImage);
  if (!core.packReady()) throw new Error('the pack is incomplete');
}
