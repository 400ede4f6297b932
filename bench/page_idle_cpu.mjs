#!/usr/bin/env node
// Measures how much of a core the page's main thread takes while the walker stands still, in
// the system's Chromium, over a fixed wall time: the tab's own count (Performance.getMetrics'
// TaskDuration, the wall time of its tasks, which grows when other programs hold the cores)
// and the CPU time the kernel gave the renderer's main thread (/proc, on Linux), for
//   1. the demo walker with its display on (just after the page opened), and
//   2. the same walker asleep (fifteen device minutes later).
// Usage: bench/page_idle_cpu.mjs [SECONDS]   (default 20; the page built with web/build.sh,
// its test tools installed with web/install-deps.sh)
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {
  missingPart, servePage, launchBrowser, openPage, mainThreadShare,
} from '../web/tests/page_session.mjs';

const seconds = Number(process.argv[2] || 20);
const CLOCK_TICKS_PER_SECOND = 100;  // /proc's unit of CPU time
const SETTLE_MS = 3000;
const POWER_ASLEEP = 0;
const POWER_DISPLAY_ON = 2;

const missing = missingPart();
if (missing) {
  console.error(`bench/page_idle_cpu: ${missing}`);
  process.exit(1);
}

// CPU seconds of every renderer's main thread, by process id.
async function rendererMainThreadSeconds(browserSession) {
  const { processInfo } = await browserSession.send('SystemInfo.getProcessInfo');
  const seconds = new Map();
  for (const { type, id } of processInfo) {
    if (type !== 'renderer') continue;
    try {
      const stat = fs.readFileSync(`/proc/${id}/task/${id}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      seconds.set(id, (Number(fields[11]) + Number(fields[12])) / CLOCK_TICKS_PER_SECOND);
    } catch {
      // not Linux, or the process is gone
    }
  }
  return seconds;
}

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'stepwalker-bench-'));
const server = await servePage();
const browser = await launchBrowser(profile);
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 800, height: 1000 });
  const browserSession = await browser.target().createCDPSession();

  const report = async (label, powerState) => {
    await new Promise((resolve) => setTimeout(resolve, SETTLE_MS));
    const state = await page.evaluate(() => window.stepwalker.powerState());
    if (state !== powerState) throw new Error(`${label}: the walker is in power state ${state}`);
    const before = await rendererMainThreadSeconds(browserSession);
    const { busy, wall, percent } = await mainThreadShare(page, seconds);
    const after = await rendererMainThreadSeconds(browserSession);
    // The page's renderer is the busiest one.
    const cpu = Math.max(0, ...Array.from(after, ([id, value]) => value - (before.get(id) ?? value)));
    console.log(`${label.padEnd(26)} tasks ${busy.toFixed(3)} s in ${wall.toFixed(1)} s: ${percent.toFixed(2)} %;` +
      ` main-thread CPU ${cpu.toFixed(2)} s: ${((100 * cpu) / wall).toFixed(2)} % of a core`);
  };

  await openPage(page, `${server.origin}/`);
  await report('demo walker, display on', POWER_DISPLAY_ON);

  await openPage(page, `${server.origin}/?paused`);
  await page.evaluate(() => {
    window.stepwalker.tick(1000, 900);
    window.stepwalker.resume();
  });
  await report('demo walker, asleep', POWER_ASLEEP);
} finally {
  await browser.close();
  server.stop();
  fs.rmSync(profile, { recursive: true, force: true });
}
