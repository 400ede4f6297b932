// The walker's page in the system's Chromium, served by web/serve.sh, beside the desktop
// program: the same screen after the same device time, buttons, the phone's motion, the
// browser's storage and walker files carried both ways.
//
// Environment: STEPWALKER (the desktop program), STEPWALKER_BUILD_DIR (PWROM.bin and
// demo-walker.bin), STEPWALKER_WEB_DIR (the built page, default build-web beside the sources).
// Exits 77 (skipped) when the page, the browser or puppeteer-core is missing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const sourceDir = path.resolve(here, '../..');
const webDir = process.env.STEPWALKER_WEB_DIR || path.join(sourceDir, 'build-web');
const buildDir = process.env.STEPWALKER_BUILD_DIR || path.join(sourceDir, 'build');
const program = process.env.STEPWALKER || path.join(buildDir, 'stepwalker');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

const PALETTE = [[0xb8, 0xc8, 0xa8], [0x88, 0x98, 0x78], [0x58, 0x68, 0x50], [0x28, 0x30, 0x20]];
const SCREEN_HOME = 0;
const SCREEN_MENU = 1;
const POWER_ASLEEP = 0;
const POWER_DISPLAY_ON = 2;

function skip(reason) {
  console.log(`skipped: ${reason}`);
  process.exit(77);
}

if (!fs.existsSync(path.join(webDir, 'walker.wasm'))) skip(`no page in ${webDir} (web/build.sh builds it)`);
if (!fs.existsSync(chromium)) skip(`no browser at ${chromium}`);
let puppeteer;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  skip('puppeteer-core is not installed (web/install-deps.sh)');
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'stepwalker-web-'));
const downloads = path.join(work, 'downloads');
fs.mkdirSync(downloads);
let server;
let browser;
let page;
let origin;

// ---- helpers ----

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

async function waitFor(check, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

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

// Levels of the page's canvas, one per walker pixel (the centre of each scaled cell); -1
// where the colour is not one of the four shades.
async function canvasLevels() {
  return page.evaluate((palette) => {
    const canvas = document.getElementById('screen');
    const scale = canvas.width / 96;
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const levels = [];
    for (let y = 0; y < 64; ++y) {
      for (let x = 0; x < 96; ++x) {
        const at = 4 * ((Math.floor(y * scale + scale / 2)) * canvas.width + Math.floor(x * scale + scale / 2));
        levels.push(palette.findIndex((c) => c[0] === data[at] && c[1] === data[at + 1] && c[2] === data[at + 2]));
      }
    }
    return { scale, levels };
  }, PALETTE);
}

function differingPixels(a, b) {
  let count = 0;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) ++count;
  return count;
}

async function openPage(query = '') {
  await page.goto(`${origin}/${query}`);
  await page.waitForFunction(() => window.stepwalker && window.stepwalker.ready, { timeout: 20000 });
}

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

// today_steps in a save state: RAM 0xF79C, big-endian, after the 4-byte magic.
function stateTodaySteps(file) {
  return fs.readFileSync(file).readUInt32BE(4 + (0xf79c - 0xf780));
}

// ---- the browser and the served page ----

before(async () => {
  const port = await freePort();
  server = spawn(path.join(sourceDir, 'web/serve.sh'), [], {
    env: { ...process.env, PORT: String(port), WEB_BUILD_DIR: webDir },
    stdio: 'ignore',
    detached: false,
  });
  origin = `http://127.0.0.1:${port}`;
  await waitFor(() => fetch(`${origin}/index.html`).then((r) => r.ok, () => false), 'the server');
  browser = await puppeteer.launch({
    executablePath: chromium,
    userDataDir: path.join(work, 'profile'),
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  page = await browser.newPage();
  await page.setViewport({ width: 800, height: 1000 });
  page.on('pageerror', (error) => console.log(`page error: ${error.message}`));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.kill();
  fs.rmSync(work, { recursive: true, force: true });
});

// ---- the tests, in order: they share one browser profile and so one walker ----

test('the first visit shows the demo walker\'s home screen, pixel for pixel as the desktop after the same device time', async () => {
  const seconds = 5;
  const demo = copy(path.join(buildDir, 'demo-walker.bin'), path.join(work, 'home.bin'));
  runDesktop(['--headless', String(seconds), '--shot', path.join(work, 'home.pgm'), demo]);

  await openPage('?paused');
  await page.evaluate((steps) => window.stepwalker.tick(10, steps), seconds * 100);
  const { scale, levels } = await canvasLevels();
  assert.ok(Number.isInteger(scale) && scale >= 1, `scale ${scale}`);
  assert.equal(await page.evaluate(() => window.stepwalker.screenState()), SCREEN_HOME);
  assert.equal(differingPixels(levels, pgmLevels(path.join(work, 'home.pgm'))), 0);
  await page.screenshot({ path: path.join(work, 'page.png') });
});

test('a click on the centre button opens the menu, with a beep', async () => {
  const home = (await canvasLevels()).levels;
  await page.evaluate(() => window.stepwalker.resume());
  await page.click('#button-centre');
  await waitFor(() => page.evaluate(() => window.stepwalker.screenState()).then((s) => s === SCREEN_MENU), 'the menu');
  await waitFor(() => page.evaluate(() => window.stepwalker.lastSounded()).then((f) => f > 0), 'the beep');
  await waitFor(async () => differingPixels((await canvasLevels()).levels, home) > 100, 'the menu on the canvas');
});

test('without readings the page says there is no motion sensor', async () => {
  await page.click('#phone-motion');
  await waitFor(() => page.$eval('#motion-status', (e) => e.textContent.includes('No motion sensor')),
    'the no-sensor note', 5000);
  assert.equal(await page.$eval('#phone-motion', (e) => e.getAttribute('aria-pressed')), 'false');
});

test('the phone swinging like walking at 2 Hz counts steps', async () => {
  const before = await page.evaluate(() => window.stepwalker.todaySteps());
  await page.click('#phone-motion');
  // 50 readings a second: gravity on z with a 2 Hz bounce, a 1 Hz sway on x, in m/s².
  await page.evaluate(() => {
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
  const seconds = 14;
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  await page.evaluate(() => clearInterval(window.swing));
  const counted = (await page.evaluate(() => window.stepwalker.todaySteps())) - before;
  assert.match(await page.$eval('#motion-status', (e) => e.textContent), /Counting/);
  assert.ok(counted >= 8 && counted <= 2 * seconds + 4, `${counted} steps in ${seconds} s at 2 Hz`);
});

test('a reload keeps the walker\'s steps', async () => {
  const steps = await page.evaluate(() => window.stepwalker.todaySteps());
  assert.ok(steps > 0);
  await page.reload();
  await page.waitForFunction(() => window.stepwalker && window.stepwalker.ready, { timeout: 20000 });
  assert.ok(await page.evaluate(() => window.stepwalker.todaySteps()) >= steps);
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
  const pageSteps = await page.evaluate(() => window.stepwalker.todaySteps());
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

test('a desktop walker opens in the page, with its save state and without', async () => {
  const walker = copy(path.join(buildDir, 'demo-walker.bin'), path.join(work, 'desktop.bin'));
  runDesktop(['--headless', '30', '--script', '0:W', '--shot', path.join(work, 'desktop.pgm'), walker]);
  const desktopSteps = stateTodaySteps(`${walker}.state`);
  assert.ok(desktopSteps > 0);
  // The desktop's next 10 ms from that state, to compare with the page's.
  const next = copy(walker, path.join(work, 'desktop-next.bin'));
  copy(`${walker}.state`, `${next}.state`);
  runDesktop(['--headless', '0.01', '--shot', path.join(work, 'desktop-next.pgm'), next]);

  const stepsHere = await page.evaluate(() => window.stepwalker.todaySteps());
  const input = await page.$('#open-file');
  await input.uploadFile(walker, `${walker}.state`);
  await waitFor(() => page.$eval('#file-status', (e) => e.textContent.startsWith('Opened desktop.bin')), 'the opened walker');
  assert.match(await page.$eval('#file-status', (e) => e.textContent), /with its save state/);
  assert.equal(await page.evaluate(() => window.stepwalker.todaySteps()), desktopSteps);
  await page.evaluate(() => window.stepwalker.tick(10, 1));
  assert.equal(differingPixels((await canvasLevels()).levels, pgmLevels(path.join(work, 'desktop-next.pgm'))), 0);

  // The walker the file replaced is kept, and comes back.
  await page.click('#previous');
  await waitFor(() => page.$eval('#file-status', (e) => e.textContent.startsWith('Back to demo-walker.bin')), 'the previous walker');
  assert.equal(await page.evaluate(() => window.stepwalker.todaySteps()), stepsHere);
  assert.notEqual(stepsHere, desktopSteps);

  const alone = copy(walker, path.join(work, 'alone-desktop.bin'));
  await input.uploadFile(alone);
  await waitFor(() => page.$eval('#file-status', (e) => e.textContent.includes('Opened alone-desktop.bin')), 'the image alone');
  assert.doesNotMatch(await page.$eval('#file-status', (e) => e.textContent), /isn't formatted|save state/);
  assert.equal(await page.evaluate(() => window.stepwalker.screenState()), SCREEN_HOME);
});

test('files that are no walker or no state get a note and leave a running walker', async () => {
  const image = path.join(buildDir, 'demo-walker.bin');
  const garbage = path.join(work, 'notes.txt');
  fs.writeFileSync(garbage, 'not a walker at all\n'.repeat(50));
  const badState = path.join(work, 'demo.bin.state');
  fs.writeFileSync(badState, Buffer.alloc(6216, 0x50));
  const cases = [
    { files: [garbage], note: /only 1000 bytes.*isn't formatted for this ROM/ },
    { files: [badState], note: /Choose the walker's \.bin/ },
    { files: [image, badState], note: /demo\.bin\.state isn't a save state this version reads: booting fresh/ },
  ];
  const input = await page.$('#open-file');
  for (const { files, note } of cases) {
    await page.$eval('#file-status', (e) => { e.textContent = ''; });
    await input.uploadFile(...files);
    await waitFor(() => page.$eval('#file-status', (e) => e.textContent !== ''), `a note on ${files}`);
    assert.match(await page.$eval('#file-status', (e) => e.textContent), note);
    const before = await page.evaluate(() => window.stepwalker.deviceSeconds());
    await page.evaluate(() => window.stepwalker.tick(10, 100));
    assert.ok(await page.evaluate(() => window.stepwalker.deviceSeconds()) > before, 'the walker runs');
  }
});

// Main-thread work of the tab over 20 s of standing still, printed for the record: speed is
// not judged here.
async function reportTabCpu(label) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const taskSeconds = async () => (await session.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const start = await taskSeconds();
  const wallStart = Date.now();
  await new Promise((resolve) => setTimeout(resolve, 20000));
  const busy = (await taskSeconds()) - start;
  const wall = (Date.now() - wallStart) / 1000;
  console.log(`tab CPU standing still, ${label}: ${(100 * busy / wall).toFixed(2)} % ` +
    `(${busy.toFixed(3)} s of main-thread work in ${wall.toFixed(1)} s)`);
  await session.detach();
}

test('tab CPU standing still with the display on', async () => {
  await page.evaluate(() => window.stepwalker.resume());
  assert.equal(await page.evaluate(() => window.stepwalker.powerState()), POWER_DISPLAY_ON);
  await reportTabCpu('display on');
});

test('three hours away run when the page comes back', async () => {
  const hours = 3;
  // Leave the page (it saves), then date the stored walker back from a page of the same
  // origin that runs no walker.
  await page.goto(`${origin}/no-walker-here`);
  const savedTicks = await page.evaluate(async (awayMs) => {
    const db = await new Promise((resolve, reject) => {
      const r = indexedDB.open('stepwalker');
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
    const store = () => db.transaction('walker', 'readwrite').objectStore('walker');
    const record = await new Promise((resolve) => { store().get('current').onsuccess = (e) => resolve(e.target.result); });
    record.savedAt -= awayMs;
    await new Promise((resolve) => { store().put(record, 'current').onsuccess = resolve; });
    db.close();
    return Number(new DataView(record.state.buffer).getBigUint64(6157));  // device time, big-endian ticks
  }, hours * 3600 * 1000);
  const savedSeconds = savedTicks / 32768;

  await openPage();
  const target = savedSeconds + hours * 3600;
  await waitFor(() => page.evaluate(() => window.stepwalker.deviceSeconds()).then((s) => s >= target),
    'the walker to catch up', 60000);
  assert.ok(await page.evaluate(() => window.stepwalker.deviceSeconds()) < target + 30);
  await waitFor(() => page.$eval('#save-status', (e) => e.textContent === 'Caught up.'), 'the note');
});

test('tab CPU standing still with the walker asleep', async () => {
  assert.equal(await page.evaluate(() => window.stepwalker.powerState()), POWER_ASLEEP);
  await reportTabCpu('asleep');
});
