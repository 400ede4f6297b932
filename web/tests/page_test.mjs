// The walker's page in the system's Chromium, served by web/serve.sh, beside the desktop
// program: the same screen after the same device time, buttons, the phone's motion, the
// browser's storage and walker files carried both ways.
//
// Environment: STEPWALKER (the desktop program), STEPWALKER_BUILD_DIR (PWROM.bin and
// demo-walker.bin), STEPWALKER_WEB_DIR (the built page, default build-web beside the sources).
// Exits 77 (skipped) when the page, the browser or puppeteer-core is missing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  sourceDir, missingPart, servePage, launchBrowser, openPage as loadPage, waitFor,
} from './page_session.mjs';

const buildDir = process.env.STEPWALKER_BUILD_DIR || path.join(sourceDir, 'build');
const program = process.env.STEPWALKER || path.join(buildDir, 'stepwalker');
// Where the phone-sized screenshots go when set (docs/ keeps a pair).
const shotsDir = process.env.STEPWALKER_SHOTS_DIR || null;

const PALETTE = [[0xb8, 0xc8, 0xa8], [0x88, 0x98, 0x78], [0x58, 0x68, 0x50], [0x28, 0x30, 0x20]];
const SCREEN_HOME = 0;
const SCREEN_MENU = 1;
const POWER_ASLEEP = 0;
const POWER_DISPLAY_ON = 2;
const STATE_LENGTH = 6216;
// Offsets in a save state (after the 4-byte magic: RAM, the display controller, then the
// time base, big-endian).
const STATE_TODAY_STEPS = 4 + (0xf79c - 0xf780);
const STATE_NOW = 6157;
const STATE_NEXT_QUARTER = 6169;
const STATE_NEXT_SAMPLE = 6180;
const STATE_SOUND_LAST_EVENT = 6197;
const STATE_IR_TIME_BASE = 6208;

// ./test.sh asks for the page's test to run: then a missing part fails instead of skipping.
const missing = missingPart();
if (missing) {
  if (process.env.STEPWALKER_REQUIRE_PAGE) {
    console.log(`the page's test can't run: ${missing}`);
    process.exit(1);
  }
  console.log(`skipped: ${missing}`);
  process.exit(77);
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'stepwalker-web-'));
const downloads = path.join(work, 'downloads');
fs.mkdirSync(downloads);
let server;
let browser;
let page;
let origin;

// ---- helpers ----

// Runs the desktop program headless; returns its stderr. The ROM comes from the build, the
// user data folder is the test's own.
function runDesktop(args) {
  const result = spawnSync(program, ['--rom', path.join(buildDir, 'PWROM.bin'), ...args], {
    env: { ...process.env, XDG_DATA_HOME: path.join(work, 'data') },
    encoding: 'utf8',
    timeout: 60000,
  });
  assert.equal(result.status, 0, `${program} ${args.join(' ')}: ${result.stderr}`);
  return result.stderr;
}

// Levels 0–3 of a 96×64 PGM screenshot (255 − 85 × level).
function pgmLevels(file) {
  const bytes = fs.readFileSync(file);
  const header = bytes.subarray(0, 20).toString('latin1').match(/^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  assert.ok(header, `${file} is not a PGM`);
  const pixels = bytes.subarray(header[0].length);
  return Array.from(pixels.subarray(0, 96 * 64), (grey) => (255 - grey) / 85);
}

// Levels of the page's canvas, one per walker pixel; -1 where the colour is not one of the
// four shades. scale: device pixels per walker pixel as the browser shows the canvas.
async function canvasLevels(on = page) {
  return on.evaluate(async (palette) => {
    const canvas = document.getElementById('screen');
    const scale = (parseFloat(getComputedStyle(canvas).width) * window.devicePixelRatio) / 96;
    const data = await window.stepwalker.screenPixels();
    const levels = [];
    for (let i = 0; i < 96 * 64; ++i) {
      levels.push(palette.findIndex((c) => c[0] === data[4 * i] && c[1] === data[4 * i + 1] && c[2] === data[4 * i + 2]));
    }
    return { scale, levels };
  }, PALETTE);
}

function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) ++count;
  return count;
}

async function openPage(query = '', on = page) {
  await loadPage(on, `${origin}/${query}`);
}

// A new tab of `context` with the page; prepare(tab) runs before it loads.
async function newTab(query = '', context = browser, prepare = async () => {}) {
  const tab = await context.newPage();
  await prepare(tab);
  await tab.setViewport({ width: 800, height: 1000 });
  tab.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  await openPage(query, tab);
  return tab;
}

const reading = (name, on = page) => on.evaluate((what) => window.stepwalker[what](), name);
const text = (selector, on = page) => on.$eval(selector, (e) => e.textContent);

async function downloaded(name) {
  const file = path.join(downloads, name);
  await waitFor(() => fs.existsSync(file) && !fs.existsSync(`${file}.crdownload`) && fs.statSync(file).size > 0,
    `the download of ${name}`);
  return file;
}

function copy(from, to) {
  fs.copyFileSync(from, to);
  return to;
}

function stateTodaySteps(file) {
  return fs.readFileSync(file).readUInt32BE(STATE_TODAY_STEPS);
}

// Clicks a button of a kept walker in the list: the one with id `which`, or the first one
// named `which`.
async function clickKept(which, label, on = page) {
  const clicked = await on.evaluate((walker, buttonLabel) => {
    for (const item of document.querySelectorAll('#kept-list li')) {
      const named = item.querySelector('.kept-name').textContent === walker;
      if (!named && item.dataset.id !== String(walker)) continue;
      const button = Array.from(item.querySelectorAll('button')).find((b) => b.textContent === buttonLabel);
      if (button) {
        button.click();
        return true;
      }
    }
    return false;
  }, which, label);
  assert.ok(clicked, `no "${label}" for ${which} in the kept walkers`);
}

// Brings back a kept walker (by id or name) with "Open here"; resolves to the page's note.
async function bringBack(which, on = page) {
  await on.$eval('#file-status', (e) => { e.textContent = ''; });
  await clickKept(which, 'Open here', on);
  return waitFor(() => text('#file-status', on).then((t) => (t.startsWith('Back to') ? t : null)), `${which} back`);
}

// The kept walkers as the list shows them: [{ name, details }].
function keptList(on = page) {
  return on.$$eval('#kept-list li', (items) => items.map((item) => ({
    name: item.querySelector('.kept-name').textContent,
    details: item.querySelector('.kept-details').textContent,
  })));
}

// Opens files with the page's file input and waits for its note.
async function openFiles(files, on = page) {
  await on.$eval('#file-status', (e) => { e.textContent = ''; });
  const input = await on.$('#open-file');
  await input.uploadFile(...files);
  return waitFor(async () => (await text('#file-status', on)) || null, `a note on ${files}`);
}

// ---- the browser and the served page ----

before(async () => {
  server = await servePage();
  origin = server.origin;
  browser = await launchBrowser(path.join(work, 'profile'));
  page = await browser.newPage();
  await page.setViewport({ width: 800, height: 1000 });
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.stop();
  fs.rmSync(work, { recursive: true, force: true });
});

// ---- the tests, in order: they share one browser profile and so its kept walkers ----

test('the first visit shows the demo walker\'s home screen, pixel for pixel as the desktop after the same device time', async () => {
  const seconds = 5;
  const demo = copy(path.join(buildDir, 'demo-walker.bin'), path.join(work, 'home.bin'));
  runDesktop(['--headless', String(seconds), '--shot', path.join(work, 'home.pgm'), demo]);

  await openPage('?paused');
  await page.evaluate((steps) => window.stepwalker.tick(10, steps), seconds * 100);
  const { scale, levels } = await canvasLevels();
  assert.ok(Number.isInteger(scale) && scale >= 1, `scale ${scale}`);
  assert.equal(await reading('screenState'), SCREEN_HOME);
  assert.equal(differingPixels(levels, pgmLevels(path.join(work, 'home.pgm'))), 0);
  assert.deepEqual((await keptList()).map((walker) => walker.name), ['demo-walker.bin']);
  assert.match((await keptList())[0].details, /here/);
});

test('a click on the centre button opens the menu, with a beep', async () => {
  await openPage();
  const home = (await canvasLevels()).levels;
  await page.click('#button-centre');
  await waitFor(() => reading('screenState').then((s) => s === SCREEN_MENU), 'the menu');
  await waitFor(() => reading('lastSounded').then((f) => f > 0), 'the beep');
  await waitFor(async () => differingPixels((await canvasLevels()).levels, home) > 100, 'the menu on the canvas');
});

test('standing still with the display on, the page turns about four times a second and repaints only changed frames', async () => {
  // Keep the display on with a press that connects nowhere: on the menu, where the last test
  // left the walker, the centre button would choose Connect (and a connecting walker turns fast).
  const onMenu = (await reading('screenState')) === SCREEN_MENU;
  await page.click(onMenu ? '#button-right' : '#button-centre');
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await reading('powerState'), POWER_DISPLAY_ON);
  const [turns, paints, seconds] = [await reading('turns'), await reading('paints'), await reading('deviceSeconds')];
  await new Promise((resolve) => setTimeout(resolve, 4000));
  const elapsed = (await reading('deviceSeconds')) - seconds;
  const turned = (await reading('turns')) - turns;
  const painted = (await reading('paints')) - paints;
  // A busy machine gives fewer turns, never more: the bound holds however slow the run.
  assert.ok(turned <= 4 * elapsed + 3, `${turned} turns in ${elapsed.toFixed(2)} device seconds`);
  assert.ok(painted <= turned, `${painted} paints in ${turned} turns`);
});

test('without readings the page says there is no motion sensor', async () => {
  await page.click('#phone-motion');
  await waitFor(() => page.$eval('#motion-status', (e) => e.textContent.includes('No motion sensor')),
    'the no-sensor note', 5000);
  assert.equal(await page.$eval('#phone-motion', (e) => e.getAttribute('aria-pressed')), 'false');
});

// The phone of `on` carried as in walking for `seconds` of real time, the page reading its
// motion: 50 readings a second, gravity on z with a 2 Hz bounce, a 1 Hz sway on x, in m/s².
async function swingPhone(seconds, on = page) {
  await on.click('#phone-motion');
  await on.evaluate(() => {
    const start = performance.now();
    window.swing = setInterval(() => {
      const t = (performance.now() - start) / 1000;
      window.dispatchEvent(new DeviceMotionEvent('devicemotion', {
        accelerationIncludingGravity: {
          x: 1.8 * Math.sin(2 * Math.PI * t),
          y: 0.9 * Math.sin(1 + 4 * Math.PI * t),
          z: 9.81 + 6 * Math.sin(4 * Math.PI * t),
        },
        interval: 20,
      }));
    }, 20);
  });
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  await on.evaluate(() => clearInterval(window.swing));
}

test('the phone swinging like walking at 2 Hz counts steps', async () => {
  const before = await reading('todaySteps');
  const seconds = 14;
  await swingPhone(seconds);
  const counted = (await reading('todaySteps')) - before;
  assert.match(await page.$eval('#motion-status', (e) => e.textContent), /Counting/);
  assert.match(await text('#status-line'), /this phone's motion/);
  assert.ok(counted >= 8 && counted <= 2 * seconds + 4, `${counted} steps in ${seconds} s at 2 Hz`);
});

test('a reload keeps the walker\'s steps', async () => {
  const steps = await reading('todaySteps');
  const id = await reading('walkerId');
  assert.ok(steps > 0);
  await page.reload();
  await page.waitForFunction(() => window.stepwalker && window.stepwalker.ready, { timeout: 20000 });
  assert.equal(await reading('walkerId'), id, 'the same walker, not blocked by the page it replaced');
  assert.ok(await reading('todaySteps') >= steps);
});

test('the downloaded .bin and its save state open in the desktop program', async () => {
  await openPage('?paused');
  await page.evaluate(() => window.stepwalker.tick(10, 1));
  await page.click('#download-bin');
  await page.click('#download-state');
  const bin = await downloaded('demo-walker.bin');
  const state = await downloaded('demo-walker.bin.state');
  assert.equal(fs.statSync(bin).size, 65536);

  // With its state: the desktop goes on exactly where the page stopped.
  const walker = copy(bin, path.join(work, 'from-page.bin'));
  copy(state, `${walker}.state`);
  const pageSteps = await reading('todaySteps');
  assert.equal(stateTodaySteps(`${walker}.state`), pageSteps);
  const stderr = runDesktop(['--headless', '0.01', '--shot', path.join(work, 'from-page.pgm'), walker]);
  assert.doesNotMatch(stderr, /booting fresh|isn't formatted/);
  await page.evaluate(() => window.stepwalker.tick(10, 1));
  assert.equal(differingPixels((await canvasLevels()).levels, pgmLevels(path.join(work, 'from-page.pgm'))), 0);

  // The image alone: a formatted walker the desktop cold-boots without formatting it again.
  const alone = copy(bin, path.join(work, 'alone.bin'));
  const aloneStderr = runDesktop(['--headless', '1', '--shot', path.join(work, 'alone.pgm'), alone]);
  assert.doesNotMatch(aloneStderr, /isn't formatted/);
  assert.ok(!fs.existsSync(`${alone}.bak`));
  assert.deepEqual(fs.readFileSync(alone).subarray(0, 8), fs.readFileSync(bin).subarray(0, 8));
});

test('a desktop walker opens in the page, with its save state and without, and the walker that was here is kept', async () => {
  const walker = copy(path.join(buildDir, 'demo-walker.bin'), path.join(work, 'desktop.bin'));
  runDesktop(['--headless', '30', '--script', '0:W', '--shot', path.join(work, 'desktop.pgm'), walker]);
  const desktopSteps = stateTodaySteps(`${walker}.state`);
  assert.ok(desktopSteps > 0);
  // The desktop's next 10 ms from that state, to compare with the page's.
  const next = copy(walker, path.join(work, 'desktop-next.bin'));
  copy(`${walker}.state`, `${next}.state`);
  runDesktop(['--headless', '0.01', '--shot', path.join(work, 'desktop-next.pgm'), next]);

  const stepsHere = await reading('todaySteps');
  const note = await openFiles([walker, `${walker}.state`]);
  assert.match(note, /Opened desktop\.bin with its save state\. The walker that was here is kept/);
  assert.equal(await reading('todaySteps'), desktopSteps);
  await page.evaluate(() => window.stepwalker.tick(10, 1));
  assert.equal(differingPixels((await canvasLevels()).levels, pgmLevels(path.join(work, 'desktop-next.pgm'))), 0);

  // The walker the file replaced is kept, and comes back.
  assert.match(await bringBack('demo-walker.bin'), /^Back to demo-walker\.bin/);
  assert.equal(await reading('todaySteps'), stepsHere);
  assert.notEqual(stepsHere, desktopSteps);

  const alone = copy(walker, path.join(work, 'alone-desktop.bin'));
  const aloneNote = await openFiles([alone]);
  assert.match(aloneNote, /Opened alone-desktop\.bin\./);
  assert.doesNotMatch(aloneNote, /isn't formatted|save state/);
  assert.equal(await reading('screenState'), SCREEN_HOME);
});

test('files that are no walker or no state get a note and leave a running walker', async () => {
  const image = path.join(buildDir, 'demo-walker.bin');
  const garbage = path.join(work, 'notes.txt');
  fs.writeFileSync(garbage, 'not a walker at all\n'.repeat(50));
  const badState = path.join(work, 'demo.bin.state');
  fs.writeFileSync(badState, Buffer.alloc(STATE_LENGTH, 0x50));
  const cases = [
    { files: [garbage], note: /only 1000 bytes.*isn't formatted for this ROM/ },
    { files: [badState], note: /Choose the walker's \.bin/ },
    { files: [image, badState], note: /demo\.bin\.state isn't a save state this version reads\. The walker starts from its EEPROM/ },
  ];
  for (const { files, note } of cases) {
    assert.match(await openFiles(files), note);
    const before = await reading('deviceSeconds');
    await page.evaluate(() => window.stepwalker.tick(10, 100));
    assert.ok(await reading('deviceSeconds') > before, 'the walker runs');
  }
});

test('the status line shows the steps, the watts, the clock, the motion, the display and the registration', async () => {
  await openPage('?paused');
  const before = await reading('walkerId');
  await page.click('#new-walker');
  await waitFor(() => reading('walkerId').then((id) => id !== before), 'a new demo walker');
  await page.evaluate(() => window.stepwalker.tick(10, 500));
  assert.match(await text('#status-line'), /^0 steps today · 100 W · 00:00 · still · display on · registered$/);
  await page.keyboard.press('w');
  await page.evaluate(() => window.stepwalker.tick(10, 2000));
  const steps = await reading('todaySteps');
  assert.ok(steps > 10, `${steps} steps walking`);
  assert.match(await text('#status-line'), new RegExp(`^${steps} steps today · \\d+ W · 00:00 · walking · display on`));
  await page.keyboard.press('w');
  await page.evaluate(() => window.stepwalker.tick(10, 6000));
  assert.match(await text('#status-line'), / · 00:01 · still · display off/);
  // The clock keeps the walker's own time, not the computer's: the status line follows it.
});

test('three walkers opened in a row each come back from the kept walkers, and each downloads', async () => {
  // Three walkers with different steps, walked by the desktop for 10, 20 and 30 s.
  const walkers = [];
  for (const [name, seconds] of [['trail-a.bin', 10], ['trail-b.bin', 20], ['trail-c.bin', 30]]) {
    const file = copy(path.join(buildDir, 'demo-walker.bin'), path.join(work, name));
    runDesktop(['--headless', String(seconds), '--script', '0:W', '--shot', path.join(work, `${name}.pgm`), file]);
    walkers.push({ name, file, steps: stateTodaySteps(`${file}.state`) });
  }
  assert.equal(new Set(walkers.map((walker) => walker.steps)).size, 3);
  const hereBefore = { name: await reading('walkerId'), steps: await reading('todaySteps') };
  for (const walker of walkers) {
    assert.match(await openFiles([walker.file, `${walker.file}.state`]), new RegExp(`Opened ${walker.name} with its save state`));
  }
  for (const walker of [hereBefore, ...walkers].reverse()) {
    if (walker !== walkers[2]) {
      await bringBack(walker.name);
    }
    assert.equal(await reading('todaySteps'), walker.steps, walker.name);
  }
  const names = (await keptList()).map((walker) => walker.name);
  for (const name of ['demo-walker.bin', 'desktop.bin', 'alone-desktop.bin', 'trail-a.bin', 'trail-b.bin', 'trail-c.bin']) {
    assert.ok(names.includes(name), `${name} kept: ${names}`);
  }
  // One that is not here downloads as it was last saved, with its state.
  await clickKept('trail-b.bin', 'Download .bin');
  await clickKept('trail-b.bin', 'Download .state');
  assert.deepEqual(fs.readFileSync(await downloaded('trail-b.bin')), fs.readFileSync(walkers[1].file));
  assert.equal(stateTodaySteps(await downloaded('trail-b.bin.state')), walkers[1].steps);
});

test('a kept walker is deleted only when the user confirms', async () => {
  const answers = [false, true];
  const onDialog = (dialog) => (answers.shift() ? dialog.accept() : dialog.dismiss());
  page.on('dialog', onDialog);
  try {
    await clickKept('trail-a.bin', 'Delete');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.ok((await keptList()).some((walker) => walker.name === 'trail-a.bin'), 'kept after "Cancel"');
    await clickKept('trail-a.bin', 'Delete');
    await waitFor(async () => !(await keptList()).some((walker) => walker.name === 'trail-a.bin'), 'the deletion');
    assert.match(await text('#file-status'), /Deleted trail-a\.bin/);
  } finally {
    page.off('dialog', onDialog);
  }
});

test('a blank walker says it is not registered', async () => {
  const blank = path.join(work, 'blank.bin');
  fs.writeFileSync(blank, Buffer.alloc(65536, 0xff));
  assert.match(await openFiles([blank]), /Opened blank\.bin\./);
  await waitFor(() => text('#status-line').then((t) => t.endsWith('Not registered: Register this walker')),
    'the registration note');
});

// ---- the infrared commands ----

const peerLine = (on = page) => text('#peer-text', on);
const wait = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Presses the centre button of the walker in `on` until its infrared command no longer waits
// for Connect: once its home screen or menu shows, as a user would (a press may wake the
// display, and a registered walker's menu opens on Connect).
async function chooseConnect(on = page) {
  for (let look = 0; look < 30; ++look) {
    if (!/^Choose Connect on the walker \(\d+ s left\)$/.test(await peerLine(on))) return;
    const screenState = await reading('screenState', on);
    if (screenState === SCREEN_HOME || screenState === SCREEN_MENU) await on.click('#button-centre');
    await wait(800);
  }
  assert.fail(`Connect not reached: screen state ${await reading('screenState', on)}`);
}

// Waits until the walker in `on` has counted the last of its steps: the count holds for 3 s.
async function stepsSettled(on = page) {
  let last = -1;
  await waitFor(async () => {
    const steps = await reading('todaySteps', on);
    const settled = steps === last;
    last = steps;
    return settled;
  }, 'the steps to settle', 30000, 3000);
}

// The line of the command running in `on`, once it has finished.
function outcome(on = page) {
  return waitFor(async () => ((await on.$eval('#peer-line', (e) => e.dataset.state)) === 'waiting' ? null : peerLine(on)),
    'the command\'s outcome', 60000);
}

async function confirmDialog(on = page) {
  await on.click('dialog.ask .dialog-buttons .primary');
  await on.waitForFunction(() => !document.querySelector('dialog.ask'));
}

// Sends the walker in `on` on a walk on `route` with `pal`, chosen with the chooser's tiles.
async function sendOnWalk(route, pal, on = page) {
  await on.click('#peer-walk');
  await on.click(`dialog.ask .chooser-group:first-child .tile[data-number="${route}"]`);
  await on.click(`dialog.ask .chooser-group:last-child .tile[data-number="${pal}"]`);
  await confirmDialog(on);
}

test('a blank walker is registered from the page, sent on a walk through the chooser, walked, and brought back with its steps', async () => {
  await openPage();  // the blank walker of the test before, in real time
  await waitFor(() => reading('peerReady'), 'the content pack');
  const registration = await page.waitForSelector('#status-line button.link');
  assert.equal(await registration.evaluate((e) => e.textContent), 'Register this walker');
  await registration.click();
  await page.waitForSelector('dialog.ask #owner-name');
  await page.type('dialog.ask #owner-name', 'Zoë');
  assert.match(await text('dialog.ask .problem'), /The walker has no letter “ë”\./);
  assert.ok(await page.$eval('dialog.ask .primary', (e) => e.disabled));
  await page.$eval('dialog.ask #owner-name', (e) => { e.value = ''; });
  await page.type('dialog.ask #owner-name', 'Juniper');
  await confirmDialog();
  assert.match(await peerLine(), /^Choose Connect on the walker \((60|59) s left\)$/);
  await wait(2200);
  assert.match(await peerLine(), /^Choose Connect on the walker \((58|57|56) s left\)$/, 'the countdown');
  await chooseConnect();  // the blank walker's centre button connects
  assert.equal(await outcome(), 'registered the walker for Juniper');

  // Until its first walk the walker counts no steps, and the status line offers the walk.
  const offer = await page.waitForSelector('#status-line button.link');
  assert.equal(await offer.evaluate((e) => e.textContent), 'Send it on a walk');
  await waitFor(() => reading('screenState').then((state) => state === SCREEN_HOME), 'the home screen');
  await offer.click();
  await page.waitForSelector('dialog.ask .tile');
  assert.match(await text('dialog.ask .chooser-group:first-child .chooser-about'), /^Meadow Lane: meets \w+, \w+ and \w+\.$/);
  await page.click('dialog.ask .chooser-group:first-child .tile[data-number="5"]');
  assert.match(await text('dialog.ask .chooser-group:first-child .chooser-about'), /^Cinder Ridge: meets /);
  const pal = await page.$eval('dialog.ask .chooser-group:last-child .tile[data-number="7"]', (e) => e.textContent);
  await page.click('dialog.ask .chooser-group:last-child .tile[data-number="7"]');
  await confirmDialog();
  await chooseConnect();
  assert.match(await outcome(), new RegExp(`^sent a walk: route 5 Cinder Ridge with pal 7 ${pal}, the walker.s clock set to `));
  await waitFor(() => text('#status-line').then((t) => t.endsWith(' · registered')), 'a registered walker');

  await swingPhone(14);
  await page.click('#phone-motion');  // still again
  await stepsSettled();
  await page.click('#peer-back');
  await chooseConnect();
  const back = (await outcome()).match(/^the walk ended; brought back: registered walker of Juniper: (\d+) steps, /);
  assert.ok(back, 'the walk brought back');
  const steps = Number(back[1]);
  assert.ok(steps >= 8, `${steps} steps walked`);
  assert.match(await text('#status-line'), new RegExp(`^${steps} steps today · `));
  await page.click('#peer-close');
  assert.ok(await page.$eval('#peer-line', (e) => e.hidden));
});

test('the infrared commands that ask first: a gift says what the walker shows, the factory test warns; Cancel gives a command up', async () => {
  if (!await page.$eval('#peer-line', (e) => e.hidden)) await page.click('#peer-close');
  await page.click('#peer-gift');
  await page.waitForSelector('dialog.ask #gift-choice');
  await page.select('dialog.ask #gift-choice', 'special 5');
  assert.match(await text('dialog.ask'), /The walker shows the special pal Twinkle, and all four stamps\./);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => !document.querySelector('dialog.ask'));

  await page.click('#peer-factory');
  await page.waitForSelector('dialog.ask .warning');
  assert.match(await text('dialog.ask .warning'), /erases the walker's walk, holdings, journal and partner history.*the Reset walker button under the walker/);
  await page.click('dialog.ask .dialog-buttons button:not(.danger)');
  await page.waitForFunction(() => !document.querySelector('dialog.ask'));
  assert.ok(await page.$eval('#peer-line', (e) => e.hidden), 'nothing started');

  await page.click('#peer-clock');
  assert.match(await peerLine(), /^Choose Connect on the walker/);
  assert.ok(await page.$eval('#peer-walk', (e) => e.disabled), 'one command at a time');
  await page.click('#peer-close');
  assert.ok(await page.$eval('#peer-line', (e) => e.hidden));
  assert.ok(!await page.$eval('#peer-walk', (e) => e.disabled));
});

// The walker kept as `id`, as the page last stored it: its EEPROM image.
function storedImage(id, on = page) {
  return on.evaluate(async (walkerId) => {
    const db = await new Promise((resolve) => { indexedDB.open('stepwalker', 2).onsuccess = (e) => resolve(e.target.result); });
    const record = await new Promise((resolve) => {
      db.transaction('walkers').objectStore('walkers').get(walkerId).onsuccess = (e) => resolve(e.target.result);
    });
    db.close();
    return Array.from(record.eeprom);
  }, id);
}

const PARTNER_HISTORY = 0xde24;  // the last walker met first, 548 bytes each
const VISIT_RECORD = 0xcc00;     // what a walker hands a walker it meets
const VISIT_LENGTH = 548;
const SCREEN_PEER_VISIT = 13;
const visitOf = (image) => image.slice(VISIT_RECORD, VISIT_RECORD + VISIT_LENGTH);
const lastPartner = (image) => image.slice(PARTNER_HISTORY, PARTNER_HISTORY + VISIT_LENGTH);

test('two tabs whose walkers choose Connect meet over the infrared link, and both keep the visit after a reload', async () => {
  // Here: Juniper's walker, sent on a walk again; in a second tab, a new demo walker.
  await sendOnWalk(2, 3);
  await chooseConnect();
  assert.match(await outcome(), /^sent a walk: route 2 /);
  await page.click('#peer-close');
  const other = await newTab();
  assert.ok(await other.$eval('#tab-notice', (e) => !e.hidden), 'Juniper\'s walker is open in the first tab');
  await other.click('#new-walker');
  await waitFor(() => reading('walkerId', other).then((id) => id !== null), 'a new demo walker');
  const [id, otherId] = [await reading('walkerId'), await reading('walkerId', other)];
  await waitFor(() => reading('screenState').then((state) => state === SCREEN_HOME), 'the home screen here');
  const before = await storedImage(id);

  // Connect on both, a second apart, each tab in front while its user presses.
  for (const tab of [other, page]) {
    await tab.bringToFront();
    await tab.click('#button-centre');  // the menu opens on Connect
    await wait(400);
  }
  for (const tab of [other, page]) {
    await tab.bringToFront();
    await tab.click('#button-centre');
    await waitFor(() => reading('isConnecting', tab), 'the connection');
  }
  for (const tab of [page, other]) {
    await waitFor(() => reading('screenState', tab).then((state) => state === SCREEN_PEER_VISIT), 'the visit', 30000);
  }
  for (const tab of [page, other]) await tab.evaluate(() => window.stepwalker.save());
  const [here, there] = [await storedImage(id), await storedImage(otherId, other)];
  assert.notDeepEqual(lastPartner(here), lastPartner(before), 'a new partner here');
  assert.deepEqual(lastPartner(here), visitOf(there), 'this walker keeps the other one\'s visit');
  assert.deepEqual(lastPartner(there), visitOf(here), 'the other walker keeps this one\'s visit');

  for (const tab of [page, other]) {
    await tab.bringToFront();
    await tab.reload();
    await tab.waitForFunction(() => window.stepwalker && window.stepwalker.ready, { timeout: 20000 });
  }
  assert.equal(await reading('walkerId'), id);
  assert.equal(await reading('walkerId', other), otherId);
  assert.deepEqual(lastPartner(await storedImage(id)), visitOf(there), 'kept here after the reload');
  assert.deepEqual(lastPartner(await storedImage(otherId, other)), visitOf(here), 'kept there after the reload');
  await other.close();
  await page.bringToFront();
  await openPage('?paused');
});

test('Reset walker asks first, then starts the walker from its EEPROM without its state', async () => {
  await bringBack('trail-c.bin');
  const id = await reading('walkerId');
  const seconds = await reading('deviceSeconds');
  assert.ok(seconds > 25, `${seconds} device seconds`);
  const answers = [false, true];
  const questions = [];
  const onDialog = (dialog) => {
    questions.push(dialog.message());
    return answers.shift() ? dialog.accept() : dialog.dismiss();
  };
  page.on('dialog', onDialog);
  try {
    await page.click('#reset');
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.ok(await reading('deviceSeconds') >= seconds, 'no reset after "Cancel"');
    await page.click('#reset');
    await waitFor(() => text('#file-status').then((t) => t.includes('was reset')), 'the reset');
  } finally {
    page.off('dialog', onDialog);
  }
  assert.match(questions[0], /Reset trail-c\.bin\? It starts again from its EEPROM/);
  assert.ok(await reading('deviceSeconds') < 5, 'a cold boot: device time from zero');
  assert.equal(await reading('walkerId'), id, 'the same kept walker');
  assert.equal(await reading('screenState'), SCREEN_HOME);
  // The reset walker is the one stored: a reload brings it back as it runs now.
  await page.reload();
  await page.waitForFunction(() => window.stepwalker && window.stepwalker.ready, { timeout: 20000 });
  assert.equal(await reading('walkerId'), id);
  assert.ok(await reading('deviceSeconds') < 30);
});

// ---- save states the page refuses ----

function setBigUint64(bytes, offset, value) {
  new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength).setBigUint64(offset, value);
}

// A walker and its save state from the desktop, with the state changed by `change(bytes)`.
function stateCase(name, change) {
  const file = copy(path.join(buildDir, 'demo-walker.bin'), path.join(work, `${name}.bin`));
  runDesktop(['--headless', '5', '--shot', path.join(work, `${name}.pgm`), file]);
  const bytes = new Uint8Array(fs.readFileSync(`${file}.state`));
  fs.writeFileSync(`${file}.state`, change(bytes));
  return file;
}

// Another walker's state without the trailer that names its EEPROM (as older versions wrote
// it): the demo walker after an hour's walk, whose hour count the fresh demo walker's records
// don't have.
function foreignState() {
  const other = copy(path.join(buildDir, 'demo-walker.bin'), path.join(work, 'other-walker.bin'));
  runDesktop(['--headless', '3700', '--script', '0:W', '--shot', path.join(work, 'other.pgm'), other]);
  return new Uint8Array(fs.readFileSync(`${other}.state`)).subarray(0, STATE_LENGTH);
}

const refusedStates = [
  ['damaged', (bytes) => { bytes.fill(0, 0, 16); return bytes; }, "isn't a save state this version reads"],
  ['far-future', (bytes) => {
    setBigUint64(bytes, STATE_NOW, 2n ** 50n);
    for (const at of [STATE_NEXT_QUARTER, STATE_NEXT_SAMPLE, STATE_SOUND_LAST_EVENT, STATE_IR_TIME_BASE]) setBigUint64(bytes, at, 0n);
    return bytes;
  }, "isn't a save state this version reads: its next quarter second is out of range"],
  ['far-events', (bytes) => {
    const now = new DataView(bytes.buffer).getBigUint64(STATE_NOW);
    setBigUint64(bytes, STATE_NEXT_QUARTER, now + 2n ** 62n);
    setBigUint64(bytes, STATE_NEXT_SAMPLE, now + 2n ** 62n);
    return bytes;
  }, "isn't a save state this version reads: its next quarter second is out of range"],
  ['foreign', () => foreignState(), "has no EEPROM digest and doesn't match this walker's records"],
];

test('a damaged, a far-future, a far-events and another walker\'s state are refused; the walker starts from its EEPROM, and again after a reload', async () => {
  await openPage();
  for (const [name, change, reason] of refusedStates) {
    const file = stateCase(name, change);
    const note = await openFiles([file, `${file}.state`]);
    assert.match(note, new RegExp(`${name}\\.bin\\.state ${reason}\\. The walker starts from its EEPROM\\. Opened ${name}\\.bin\\.`), name);
    assert.ok(await reading('deviceSeconds') < 2, `${name}: a cold boot`);
    const id = await reading('walkerId');
    await page.reload();
    await page.waitForFunction(() => window.stepwalker && window.stepwalker.ready, { timeout: 20000 });
    assert.equal(await reading('walkerId'), id, name);
    assert.doesNotMatch(await text('#file-status'), /set aside/, `${name}: nothing set aside`);
    const seconds = await reading('deviceSeconds');
    await waitFor(async () => (await reading('deviceSeconds')) > seconds + 0.5, `${name}: the walker runs`);
    assert.ok(seconds < 60, `${name}: ${seconds} device seconds`);
  }
});

// Writes walker records straight into the page's storage from a page of the same origin that
// runs no walker, as another version of the page might have left them, and makes the first the
// walker this tab opens next.
async function storeRecords(records) {
  await page.goto(`${origin}/no-walker-here`);
  return page.evaluate(async (list) => {
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('stepwalker', 2);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const ids = [];
    for (const record of list) {
      const stored = { ...record, eeprom: new Uint8Array(record.eeprom), state: record.state && new Uint8Array(record.state) };
      ids.push(await new Promise((resolve) => {
        db.transaction('walkers', 'readwrite').objectStore('walkers').add(stored).onsuccess = (e) => resolve(e.target.result);
      }));
    }
    db.close();
    sessionStorage.setItem('stepwalker.walker', String(ids[0]));
    localStorage.setItem('stepwalker.last', String(ids[0]));
    return ids;
  }, records);
}

test('a stored walker whose state is refused, or whose last start never finished, is set aside and starts from its EEPROM', async () => {
  const good = stateCase('stored-good', (bytes) => bytes);
  const bad = stateCase('stored-bad', refusedStates[1][1]);
  const cases = [
    { name: 'stored-bad.bin', file: bad, starting: false, reason: /stored-bad\.bin: its stored save state isn't a save state this version reads: its next quarter second is out of range\./ },
    { name: 'stored-good.bin', file: good, starting: true, reason: /stored-good\.bin: it did not start last time\./ },
  ];
  for (const { name, file, starting, reason } of cases) {
    const [id] = await storeRecords([{
      name, eeprom: Array.from(fs.readFileSync(file)), state: Array.from(fs.readFileSync(`${file}.state`)),
      savedAt: Date.now(), keptAt: Date.now(), starting,
    }]);
    await openPage();
    assert.match(await text('#file-status'), reason);
    assert.match(await text('#file-status'), /It is set aside in the kept walkers, and the walker starts from its EEPROM\.$/);
    assert.notEqual(await reading('walkerId'), id, 'a copy runs');
    assert.ok(await reading('deviceSeconds') < 5, 'a cold boot');
    const entries = (await keptList()).filter((walker) => walker.name === name);
    assert.equal(entries.length, 2, 'the walker set aside and its copy');
    assert.ok(entries.some((walker) => /set aside/.test(walker.details)));
    // The one set aside still downloads, with the state it had.
    await page.evaluate((walkerId) => {
      const item = document.querySelector(`#kept-list li[data-id="${walkerId}"]`);
      Array.from(item.querySelectorAll('button')).find((b) => b.textContent === 'Download .state').click();
    }, id);
    assert.deepEqual(fs.readFileSync(await downloaded(`${name}.state`)), fs.readFileSync(`${file}.state`));
    fs.rmSync(path.join(downloads, `${name}.state`));

    await page.reload();
    await page.waitForFunction(() => window.stepwalker && window.stepwalker.ready, { timeout: 20000 });
    assert.doesNotMatch(await text('#file-status'), /set aside/, 'the copy starts normally');
    assert.equal(await reading('screenState'), SCREEN_HOME);
  }
});

// ---- one tab per walker ----

const noticeShown = (on) => on.$eval('#tab-notice', (e) => !e.hidden);

// Walks the walker of `on` for `seconds` of device time (the synthesised walking motion).
async function walkFor(on, seconds) {
  await on.keyboard.press('w');
  await on.evaluate((count) => window.stepwalker.tick(10, count), seconds * 100);
  await on.keyboard.press('w');
}

// Two tabs on one walker in `context`: the second says so, and whichever closes last, nothing
// is lost. Returns the tab left open.
async function checkTwoTabs(context, first, prepare = async () => {}) {
  const id = await reading('walkerId', first);
  await walkFor(first, 20);
  const steps = await reading('todaySteps', first);
  assert.ok(steps > 0);

  // A second tab on it: says so, runs nothing, writes nothing.
  let second = await newTab('', context, prepare);
  assert.ok(await noticeShown(second));
  assert.match(await text('#tab-notice-text', second), /is open in another tab of this page/);
  assert.equal(await reading('walkerId', second), null);
  await second.close();
  await first.reload();
  await first.waitForFunction(() => window.stepwalker && window.stepwalker.ready, { timeout: 20000 });
  assert.equal(await reading('walkerId', first), id);
  assert.ok(await reading('todaySteps', first) >= steps, 'the second tab closing first lost nothing');

  // The second tab takes the walker over once the first one closes, with its steps.
  second = await newTab('', context, prepare);
  assert.ok(await noticeShown(second));
  await second.click('#take-over');
  await walkFor(first, 20);
  const walked = await reading('todaySteps', first);
  assert.ok(walked > steps);
  await first.close();
  await waitFor(() => reading('walkerId', second).then((held) => held === id), 'the take-over', 20000);
  assert.ok(!await noticeShown(second));
  assert.ok(await reading('todaySteps', second) >= walked, 'the first tab closing first lost nothing');

  // A third tab on it opens another walker instead; both are kept.
  const third = await newTab('?paused', context, prepare);
  assert.ok(await noticeShown(third));
  await third.click('#open-another');
  await waitFor(() => reading('walkerId', third).then((held) => held !== null), 'another walker');
  assert.notEqual(await reading('walkerId', third), id);
  assert.ok(!await noticeShown(third));
  await walkFor(third, 10);
  const otherId = await reading('walkerId', third);
  const otherSteps = await reading('todaySteps', third);
  await third.close();
  // The tab left open still runs the first walker; the other one kept its steps.
  assert.equal(await reading('walkerId', second), id);
  const stored = await second.evaluate(async (otherWalker) => {
    const db = await new Promise((resolve) => { indexedDB.open('stepwalker', 2).onsuccess = (e) => resolve(e.target.result); });
    return new Promise((resolve) => {
      db.transaction('walkers').objectStore('walkers').get(otherWalker).onsuccess = (e) => resolve(e.target.result.steps);
    });
  }, otherId);
  assert.equal(stored, otherSteps);
  return second;
}

test('a second tab on the same walker says so, and nothing is lost whichever tab closes last', async () => {
  await openPage('?paused');
  page = await checkTwoTabs(browser, page);
});

test('a tab that crashes lets go of its walker: the tab waiting for it takes it over as last saved', async () => {
  const context = await browser.createBrowserContext();
  const first = await newTab('?paused', context);
  await walkFor(first, 20);
  await first.evaluate(() => window.stepwalker.save());
  const steps = await reading('todaySteps', first);
  const id = await reading('walkerId', first);
  const second = await newTab('', context);
  assert.ok(await noticeShown(second));
  await second.click('#take-over');
  const session = await first.createCDPSession();
  session.send('Page.crash').catch(() => {});  // the renderer is gone before it answers
  await waitFor(() => reading('walkerId', second).then((held) => held === id), 'the take-over', 20000);
  assert.ok(await reading('todaySteps', second) >= steps);
  await context.close();
});

test('without the Web Locks API a lease in storage keeps one tab per walker', async () => {
  const context = await browser.createBrowserContext();
  const withoutLocks = (tab) => tab.evaluateOnNewDocument(
    () => Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined }));
  const first = await newTab('?paused', context, withoutLocks);
  assert.equal(await first.evaluate(() => navigator.locks), undefined);
  const left = await checkTwoTabs(context, first, withoutLocks);
  await left.close();
  await context.close();
});

test('the walkers an earlier version of the page kept come over, the current one running, once its tab closes', async () => {
  const context = await browser.createBrowserContext();
  // The earlier version's tab, its storage still open.
  const earlier = await context.newPage();
  await earlier.goto(`${origin}/no-walker-here`);
  const walked = copy(path.join(buildDir, 'demo-walker.bin'), path.join(work, 'earlier.bin'));
  runDesktop(['--headless', '10', '--script', '0:W', '--shot', path.join(work, 'earlier.pgm'), walked]);
  await earlier.evaluate(async (current, previous) => {
    window.db = await new Promise((resolve) => {
      const r = indexedDB.open('stepwalker', 1);
      r.onupgradeneeded = () => r.result.createObjectStore('walker');
      r.onsuccess = () => resolve(r.result);
    });
    const store = () => window.db.transaction('walker', 'readwrite').objectStore('walker');
    const put = (record, key) => new Promise((resolve) => { store().put(record, key).onsuccess = resolve; });
    await put({ ...current, eeprom: new Uint8Array(current.eeprom), state: new Uint8Array(current.state), savedAt: Date.now() }, 'current');
    await put({ ...previous, eeprom: new Uint8Array(previous.eeprom), state: null, savedAt: Date.now() }, 'previous');
  }, { name: 'old-current.bin', eeprom: Array.from(fs.readFileSync(walked)), state: Array.from(fs.readFileSync(`${walked}.state`)) },
  { name: 'old-previous.bin', eeprom: Array.from(fs.readFileSync(path.join(buildDir, 'demo-walker.bin'))) });

  const tab = await context.newPage();
  await tab.goto(`${origin}/?paused`);
  await waitFor(() => text('#save-status', tab).then((t) => t.includes('earlier version of this page is open')), 'the note');
  await earlier.close();
  await tab.waitForFunction(() => window.stepwalker && window.stepwalker.ready, { timeout: 20000 });
  assert.deepEqual((await keptList(tab)).map((walker) => walker.name), ['old-current.bin', 'old-previous.bin']);
  assert.equal(await reading('todaySteps', tab), stateTodaySteps(`${walked}.state`));
  await context.close();
});

test('on a phone, the screen, the buttons and the status line show without scrolling; sideways too', async () => {
  // A browser profile of its own: the demo walker alone, walked for 30 s of device time.
  const context = await browser.createBrowserContext();
  const tab = await context.newPage();
  const views = [
    { name: 'portrait', width: 390, height: 844, phone: true },
    { name: 'landscape', width: 844, height: 390, phone: true },
    { name: 'desktop', width: 720, height: 900, phone: false },
  ];
  for (const { name, width, height, phone } of views) {
    await tab.setViewport({ width, height, deviceScaleFactor: phone ? 3 : 1, isMobile: phone, hasTouch: phone });
    await openPage('?paused', tab);
    await tab.keyboard.press('w');
    await tab.evaluate((count) => window.stepwalker.tick(10, count), name === 'portrait' ? 3000 : 100);
    await tab.evaluate(() => window.stepwalker.save());  // stored before the next view reloads the page
    const boxes = await tab.evaluate(() => Object.fromEntries(
      ['screen', 'button-left', 'button-centre', 'button-right', 'status-line'].map((id) => {
        const box = document.getElementById(id).getBoundingClientRect();
        return [id, { top: box.top, bottom: box.bottom, left: box.left, right: box.right }];
      })));
    for (const [id, box] of Object.entries(boxes)) {
      assert.ok(box.top >= 0 && box.bottom <= height && box.left >= 0 && box.right <= width,
        `${name}: #${id} at ${JSON.stringify(box)} outside ${width}×${height}`);
    }
    const { scale } = await canvasLevels(tab);
    assert.ok(Number.isInteger(scale) && scale >= 3, `${name}: scale ${scale}`);
    assert.ok(await tab.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth), `${name}: no sideways scrolling`);
    assert.match(await text('#status-line', tab), /steps today · \d+ W · 00:00 · walking · display on · registered/);
    if (shotsDir) {
      const file = phone ? `web-phone-${name}.png` : 'web.png';
      await tab.screenshot({ path: path.join(shotsDir, file), fullPage: !phone });
    }
  }
  await context.close();
});

// Leaves the page (it saves), then moves the time the walker here was saved at by `shiftMs`
// from a page of the same origin that runs no walker; resolves to the device seconds saved.
async function shiftSavedAt(shiftMs) {
  const id = await reading('walkerId');
  await page.goto(`${origin}/no-walker-here`);
  const savedTicks = await page.evaluate(async (walkerId, shift) => {
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('stepwalker', 2);
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const store = () => db.transaction('walkers', 'readwrite').objectStore('walkers');
    const record = await new Promise((resolve) => { store().get(walkerId).onsuccess = (e) => resolve(e.target.result); });
    record.savedAt += shift;
    await new Promise((resolve) => { store().put(record).onsuccess = resolve; });
    db.close();
    return Number(new DataView(record.state.buffer).getBigUint64(6157));  // device time, big-endian ticks
  }, id, shiftMs);
  return savedTicks / 32768;
}

test('three hours away run when the page comes back', async () => {
  const hours = 3;
  await openPage();
  const savedSeconds = await shiftSavedAt(-hours * 3600 * 1000);
  await openPage();
  const target = savedSeconds + hours * 3600;
  await waitFor(() => reading('deviceSeconds').then((s) => s >= target), 'the walker to catch up', 60000);
  assert.ok(await reading('deviceSeconds') < target + 30);
  await waitFor(() => text('#file-status').then((t) => t === 'Caught up 3 h 0 min.'), 'the note');
  assert.equal(await reading('powerState'), POWER_ASLEEP);
});

test('a walker saved after the computer\'s clock now reads runs no time away and says so', async () => {
  const savedSeconds = await shiftSavedAt(3600 * 1000);
  await openPage();
  assert.match(await text('#file-status'), /^Clock went back (59 min|1 h 0 min): nothing run\.$/);
  assert.ok(await reading('deviceSeconds') < savedSeconds + 30);
});

test('asleep, the page turns about once a second', async () => {
  const turns = await reading('turns');
  const start = Date.now();
  await new Promise((resolve) => setTimeout(resolve, 4000));
  const turned = (await reading('turns')) - turns;
  const seconds = (Date.now() - start) / 1000;
  assert.ok(turned <= seconds + 2, `${turned} turns in ${seconds.toFixed(1)} s asleep`);
});
