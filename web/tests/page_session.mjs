// The built page served on 127.0.0.1 and the system's Chromium driving it, for the page's
// test and its CPU bench. puppeteer-core comes from web/node_modules (web/install-deps.sh).
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const sourceDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = process.env.STEPWALKER_WEB_DIR || path.join(sourceDir, 'build-web');
export const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// The reason the page can't be driven here, or null.
export function missingPart() {
  if (!fs.existsSync(path.join(webDir, 'walker.wasm'))) return `no page in ${webDir} (web/build.sh builds it)`;
  if (!fs.existsSync(chromium)) return `no browser at ${chromium}`;
  if (!loadPuppeteer()) return 'puppeteer-core is not installed (web/install-deps.sh)';
  return null;
}

export function loadPuppeteer() {
  try {
    return createRequire(path.join(sourceDir, 'web/package.json'))('puppeteer-core');
  } catch {
    return null;
  }
}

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

export async function waitFor(check, what, timeoutMs = 15000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Serves the page with web/serve.sh; resolves to { origin, stop() }.
export async function servePage() {
  const port = await freePort();
  const server = spawn(path.join(sourceDir, 'web/serve.sh'), [], {
    env: { ...process.env, PORT: String(port), WEB_BUILD_DIR: webDir },
    stdio: 'ignore',
  });
  const origin = `http://127.0.0.1:${port}`;
  await waitFor(() => fetch(`${origin}/index.html`).then((r) => r.ok, () => false), 'the server');
  return { origin, stop: () => server.kill() };
}

export function launchBrowser(profileDir) {
  return loadPuppeteer().launch({
    executablePath: chromium,
    userDataDir: profileDir,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
}

// Loads the page in `page` and waits until its walker has started (or the tab says why not).
export async function openPage(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => window.stepwalker && window.stepwalker.ready, { timeout: 20000 });
}

// Main-thread work of the page over `seconds`: Performance.getMetrics' TaskDuration.
export async function mainThreadShare(page, seconds) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const taskSeconds = async () => (await session.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const start = await taskSeconds();
  const wallStart = Date.now();
  await new Promise((resolve) => setTimeout(resolve, seconds * 1000));
  const busy = (await taskSeconds()) - start;
  const wall = (Date.now() - wallStart) / 1000;
  await session.detach();
  return { busy, wall, percent: (100 * busy) / wall };
}
