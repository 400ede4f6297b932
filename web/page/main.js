// The page around the walker: starts the walker this tab holds (or the demo walker), and wires
// the screen, the buttons and keys, the motion, the buzzer, the files, the kept walkers and the
// status line to it. Each topic lives in its own module; this one connects them.
import {
  WalkerCore, BOOT_RESTORED, EEPROM_SIZE, AWAY_CLOCK_WENT_BACK, AWAY_TOO_LONG, MOTION_STILL, MOTION_WALKING, MOTION_RUNNING,
} from './walker_core.js';
import {
  openStorage, storageWorks, listWalkers, loadWalker, addWalker, saveWalker, saveWalkerNow,
  tabWalkerId, lastWalkerId, rememberTabWalker,
} from './storage.js';
import { Buzzer } from './sound.js';
import { PhoneMotion } from './phone_motion.js';
import { Screen } from './screen.js';
import { Loop } from './loop.js';
import { TabOwner } from './tab_owner.js';
import { KeptWalkers, binName, download } from './kept_walkers.js';
import { StatusLine } from './status_line.js';

const DEMO_NAME = 'demo-walker.bin';
const SAVE_EVERY_MS = 60000;
const RELOAD_WAIT_MS = 3000;  // a reloaded tab's previous page lets go of the walker as it unloads
const BUTTON_CENTRE = 0x01;
const BUTTON_LEFT = 0x04;
const BUTTON_RIGHT = 0x10;

// ?paused: device time runs only through window.stepwalker.tick() (for tests).
const paused = new URLSearchParams(location.search).has('paused');

const $ = (id) => document.getElementById(id);
const note = (text) => { $('file-status').textContent = text; };
const saveNote = (text) => { $('save-status').textContent = text; };

const core = await WalkerCore.create();
const buzzer = new Buzzer();
const owner = new TabOwner();
const statusLine = new StatusLine($('status-line'));
const screen = new Screen($('screen'), $('screen-frame'), screenRoom);
const loop = new Loop(core, buzzer, {
  afterRun,
  onCatchUp: (ms) => note(`Catching up the time away: ${core.describeDuration(ms)} to go…`),
  onCaughtUp: (ms) => note(`Caught up ${core.describeDuration(ms)}.`),
});
loop.timeRuns = !paused;
const kept = new KeptWalkers($('kept-list'), owner, {
  openHere: (id) => switchTo(id),
  hereRecord: walkerRecord,
  confirm: (text) => window.confirm(text),
  note,
});

// The walker this tab runs: { id (null without storage), name, keptAt, starting }; null
// while the tab holds none.
let here = null;
let lastSave = 0;
let heldButtons = 0;
let blockedId = null;  // the walker another tab holds, while this tab waits on it
let paints = 0;        // counted for tests

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// ---- the screen and the status line, after each run of device time ----

// The screen takes the height the window leaves beside what lies above it and down to the
// status line, so that on a phone the screen, the buttons and the line show without scrolling.
function screenRoom() {
  const canvasHeight = $('screen').getBoundingClientRect().height;
  const lineBottom = $('status-line').getBoundingClientRect().bottom + window.scrollY;
  return window.innerHeight - (lineBottom - canvasHeight) - 8;
}

function fitScreen() {
  screen.fit();
  screen.fit();  // the status line may wrap differently at the new width
}

function afterRun() {
  if (core.takeFrameChange()) {
    screen.paint(core.frame());
    ++paints;
  }
  statusLine.update(core, phone.active);
  if (here && here.starting) {
    here.starting = false;  // it ran: a start that never gets here is set aside next time
    save();
  }
  if (performance.now() - lastSave >= SAVE_EVERY_MS) save();
}

// ---- saving ----

// The walker as it runs now. The state is taken with the time already run; the time still
// owed is dated back, so that the next visit runs it.
function walkerRecord() {
  const record = {
    name: here.name,
    keptAt: here.keptAt,
    eeprom: core.takeEeprom(),
    state: core.takeState(),
    savedAt: Date.now() - loop.owedMs,
    steps: core.todaySteps(),
    watts: core.watts(),
    registered: core.isRegistered(),
    starting: here.starting,
  };
  if (here.id !== null) record.id = here.id;
  return record;
}

function canSave() {
  return here !== null && here.id !== null && owner.id === here.id && storageWorks();
}

function save() {
  lastSave = performance.now();
  if (!canSave()) return Promise.resolve();
  return saveWalker(walkerRecord()).then(
    () => {
      saveNote(`Saved in this browser at ${new Date().toLocaleTimeString()}.`);
      return kept.refresh();
    },
    (error) => saveNote(`Couldn't save in this browser: ${error}`));
}

function saveWhileLeaving() {
  if (canSave()) saveWalkerNow(walkerRecord());
}

// ---- starting a walker ----

// Runs `record` (its EEPROM and, when it passes the check, its state) in this tab, which
// holds it. Returns the BOOT_* code.
function boot(record, stateBytes) {
  core.putEeprom(record.eeprom);
  const code = core.boot(stateBytes);
  buzzer.settle(core.toneFrequency(), core.toneLevel());
  core.setButtons(heldButtons);
  showMotionMode(MOTION_STILL);
  here = { id: record.id ?? null, name: record.name, keptAt: record.keptAt, starting: false };
  screen.paint(core.frame());
  return code;
}

// The real time since the walker's state was saved, measured as the desktop program measures
// it; a clock that went back, or a year or more, runs nothing and says so.
function awayMs(record, code) {
  if (code !== BOOT_RESTORED || paused) return 0;
  const { kind, ms } = core.measureTimeAway(record.savedAt, Date.now());
  if (kind === AWAY_CLOCK_WENT_BACK) {
    note(`Clock went back ${core.describeDuration(record.savedAt - Date.now())}: nothing run.`);
  }
  if (kind === AWAY_TOO_LONG) note('Away over a year: nothing run.');
  return ms;
}

// A stored walker that failed at its last start, or whose state the check refuses, is set
// aside (kept, downloadable, never run again) and a copy starts from its EEPROM alone.
async function setAside(record, reason) {
  await saveWalker({ ...record, starting: false, setAside: reason });
  const copy = { name: record.name, eeprom: record.eeprom, state: null, savedAt: Date.now() };
  copy.id = await addWalker(copy);
  await owner.take(copy.id);
  rememberTabWalker(copy.id);
  note(`${record.name}: ${reason}. It is set aside in the kept walkers, and the walker starts from its EEPROM.`);
  return loadWalker(copy.id);
}

// Runs the walker just booted. Its records say "starting" until it has run a first turn: a
// walker whose start never gets there (a state that hangs the page) is set aside next time.
function startRunning(away) {
  here.starting = true;
  loop.start(away);
  lastSave = performance.now();
}

// Starts a stored walker this tab holds.
async function runStored(record) {
  if (record.starting) record = await setAside(record, 'it did not start last time');
  await saveWalker({ ...record, starting: true });
  const code = boot(record, record.state);
  if (record.state && code < 0) {
    record = await setAside(record, `its stored save state ${core.bootReason()}`);
    boot(record, null);
  }
  startRunning(awayMs(record, code));
}

// Takes walker `id` for this tab and runs it; when another tab holds it, says so and offers
// the ways on.
async function takeAndRun(id, waitMs = 0) {
  const previous = here;
  if (previous) await save();
  if (!await owner.take(id, waitMs)) {
    if (previous) {
      note('That walker is open in another tab.');
      return false;
    }
    showBlocked(id);
    return false;
  }
  await runHeld(id);
  return true;
}

async function runHeld(id) {
  loop.stop();
  hideBlocked();
  rememberTabWalker(id);
  const record = await loadWalker(id);  // read after taking it: the last holder's save is in
  if (record && !record.setAside) {
    await runStored(record);
  } else {
    await runNewDemo();
  }
  await kept.refresh();
  kept.announce();
}

let demoImage = null;
async function addDemoWalker() {
  demoImage = demoImage || await fetchBytes(DEMO_NAME);
  return addWalker({ name: DEMO_NAME, eeprom: demoImage, state: null, savedAt: Date.now() });
}

async function runNewDemo() {
  const id = await addDemoWalker();
  await owner.take(id);
  rememberTabWalker(id);
  await runStored(await loadWalker(id));
}

// ---- one tab per walker ----

function showBlocked(id) {
  loop.stop();
  here = null;
  blockedId = id;
  screen.blank();
  statusLine.clear('No walker runs in this tab.');
  loadWalker(id).then((record) => {
    const name = record ? record.name : 'This walker';
    $('tab-notice-text').textContent = `${name} is open in another tab of this page. A walker runs in one tab at a ` +
      'time, so that no tab overwrites the steps of another.';
  });
  $('tab-notice').hidden = false;
  $('take-over').disabled = false;
  kept.refresh();
}

function hideBlocked() {
  blockedId = null;
  $('tab-notice').hidden = true;
}

async function openAnother() {
  owner.cancelWait();
  const free = await kept.firstFreeWalker(blockedId);
  if (free) await takeAndRun(free.id);
  else await runNewDemo().then(() => { hideBlocked(); kept.refresh(); kept.announce(); });
}

async function takeOverLater() {
  const id = blockedId;
  $('tab-notice-text').textContent = 'Waiting for the other tab to close… (this tab takes the walker over then)';
  $('take-over').disabled = true;
  if (await owner.takeWhenFree(id)) await runHeld(id);
}

// ---- the start of the page ----

// The walker this tab had before a reload, else the one used last, else the first kept one
// that may run, else a new demo walker.
async function chooseStoredWalker() {
  const records = (await listWalkers()).filter((record) => !record.setAside);
  for (const id of [tabWalkerId(), lastWalkerId()]) {
    if (records.some((record) => record.id === id)) return id;
  }
  return records.length ? records[records.length - 1].id : addDemoWalker();
}

async function runWithoutStorage() {
  saveNote('This browser keeps nothing for the page: download the walker to keep it.');
  demoImage = await fetchBytes(DEMO_NAME);
  boot({ name: DEMO_NAME, eeprom: demoImage }, null);
  here.id = null;
  loop.start(0);
}

async function start() {
  if (!core.installRom(await fetchBytes('PWROM.bin'))) throw new Error('PWROM.bin is not a ROM image');
  try {
    await openStorage(() => saveNote('A tab with an earlier version of this page is open: close it, and the walker starts here.'));
  } catch {
    // handled below: storageWorks() is false
  }
  if (storageWorks()) await takeAndRun(await chooseStoredWalker(), RELOAD_WAIT_MS);
  else await runWithoutStorage();
  fitScreen();
}

// ---- opening, switching, resetting ----

// Only the first 64 KB count, for an image as for a state (a longer state is no state).
function readFile(file) {
  return file.slice(0, EEPROM_SIZE).arrayBuffer().then((buffer) => new Uint8Array(buffer));
}

async function openFiles(files) {
  const list = Array.from(files);
  const stateFile = list.find((file) => file.name.endsWith('.state'));
  const imageFile = list.find((file) => !file.name.endsWith('.state'));
  if (!imageFile) {
    note('Choose the walker\'s .bin (its .state may come with it).');
    return;
  }
  const image = await readFile(imageFile);
  const state = stateFile ? await readFile(stateFile) : null;
  if (!storageWorks() && !window.confirm('This browser keeps nothing for the page: the walker here will be gone. Open the file anyway?')) {
    return;
  }
  const record = { name: imageFile.name, eeprom: image, state: null, savedAt: Date.now() };
  if (storageWorks()) {
    if (here) await save();
    record.id = await addWalker(record);
    await owner.take(record.id);
    rememberTabWalker(record.id);
    hideBlocked();
  }
  loop.stop();
  core.putEeprom(image);
  const notes = [];
  if (image.length < EEPROM_SIZE) notes.push(`${imageFile.name}: only ${image.length} bytes; the rest reads as blank.`);
  const foreign = core.eepromIsForeign();
  const code = boot(record, state);
  if (foreign && code !== BOOT_RESTORED) {
    notes.push(`${imageFile.name} isn't formatted for this ROM: the walker formats it here; your file stays as it was.`);
  }
  if (stateFile && code !== BOOT_RESTORED) {
    notes.push(`${stateFile.name} ${core.bootReason()}. The walker starts from its EEPROM.`);
  }
  notes.push(`Opened ${imageFile.name}${code === BOOT_RESTORED ? ' with its save state' : ''}.`);
  if (storageWorks()) notes.push('The walker that was here is kept in the list below.');
  startRunning(0);
  await save();
  kept.announce();
  note(notes.join(' '));
}

async function switchTo(id) {
  if (await takeAndRun(id)) {
    note(`Back to ${here.name}; the other one stays in the list.`);
  }
}

async function startNewDemo() {
  if (here) await save();
  owner.cancelWait();
  await runNewDemo();
  hideBlocked();
  await kept.refresh();
  kept.announce();
  note('A new demo walker; the one that was here stays in the list.');
}

// As when the battery is taken out: the walker starts from its EEPROM, and what it held only
// in its memory (the clock, the screen it showed, a walk's running counts) is gone.
async function resetWalker() {
  if (!here) return;
  const question = `Reset ${here.name}? It starts again from its EEPROM, as after taking the battery out: ` +
    'the clock and what it held only in its memory are lost; its stored records stay.';
  if (!window.confirm(question)) return;
  loop.stop();
  boot({ id: here.id, name: here.name, keptAt: here.keptAt, eeprom: core.takeEeprom() }, null);
  startRunning(0);
  await save();
  note(`${here.name} was reset: it started from its EEPROM.`);
}

// ---- buttons and keys ----

function pushButtons() {
  core.setButtons(heldButtons);
  for (const element of document.querySelectorAll('.walker-button')) {
    element.classList.toggle('held', (heldButtons & Number(element.dataset.bit)) !== 0);
  }
}

function press(bit) {
  if (heldButtons & bit) return;
  loop.settle();
  heldButtons |= bit;
  pushButtons();
  loop.turnSoon();
}

// A quick tap is held by the walker's side until it has been sampled.
function release(bit) {
  loop.settle();
  heldButtons &= ~bit;
  pushButtons();
}

function releaseAll() {
  heldButtons = 0;
  pushButtons();
}

const KEY_BUTTONS = { Enter: BUTTON_CENTRE, Space: BUTTON_CENTRE, ArrowDown: BUTTON_CENTRE,
                      ArrowLeft: BUTTON_LEFT, ArrowRight: BUTTON_RIGHT };

function onKey(event, down) {
  if (event.target instanceof HTMLInputElement) return;
  // A page control reached with the keyboard keeps Return and Space for itself.
  const onControl = event.target instanceof HTMLButtonElement && !event.target.classList.contains('walker-button');
  if (onControl && (event.code === 'Enter' || event.code === 'Space')) return;
  const bit = KEY_BUTTONS[event.code];
  if (bit) {
    event.preventDefault();
    if (down) press(bit);
    else release(bit);
    return;
  }
  if (!down || event.repeat || event.ctrlKey || event.metaKey || event.altKey) return;
  const mode = core.motionMode();
  if (event.code === 'KeyW') chooseMotionMode(mode === MOTION_WALKING ? MOTION_STILL : MOTION_WALKING);
  if (event.code === 'KeyR') chooseMotionMode(mode === MOTION_RUNNING ? MOTION_STILL : MOTION_RUNNING);
}

// ---- motion ----

const phone = new PhoneMotion(
  (x, y, z) => { if (!loop.catchingUp) core.setPhoneMotion(x, y, z); },
  (text, active) => {
    $('motion-status').textContent = text;
    showPhoneActive(active);
    if (!active) core.stopPhoneMotion();
    loop.turnSoon();
  });

loop.feeders.push(() => phone.active, () => heldButtons !== 0);

function showPhoneActive(active) {
  $('phone-motion').setAttribute('aria-pressed', String(active));
  if (active) showMotionMode(-1);
}

function showMotionMode(mode) {
  for (const element of document.querySelectorAll('.motion')) {
    element.setAttribute('aria-pressed', String(Number(element.dataset.mode) === mode));
  }
}

function chooseMotionMode(mode) {
  loop.settle();
  if (phone.active) {
    phone.stop();
    core.stopPhoneMotion();
    showPhoneActive(false);
    $('motion-status').textContent = '';
  }
  core.setMotionMode(mode);
  showMotionMode(mode);
  loop.turnSoon();
}

async function togglePhoneMotion() {
  if (phone.active) {
    chooseMotionMode(MOTION_STILL);
    return;
  }
  core.setMotionMode(MOTION_STILL);
  await phone.start();
}

// ---- wiring ----

function reportErrors(promise) {
  promise.catch((error) => note(String(error)));
}

for (const element of document.querySelectorAll('.walker-button')) {
  const bit = Number(element.dataset.bit);
  element.addEventListener('pointerdown', (event) => {
    element.setPointerCapture(event.pointerId);
    press(bit);
  });
  for (const type of ['pointerup', 'pointercancel']) element.addEventListener(type, () => release(bit));
  element.addEventListener('contextmenu', (event) => event.preventDefault());
}
for (const element of document.querySelectorAll('.motion')) {
  element.addEventListener('click', () => chooseMotionMode(Number(element.dataset.mode)));
}
$('phone-motion').addEventListener('click', togglePhoneMotion);
$('open-file').addEventListener('change', (event) => {
  reportErrors(openFiles(event.target.files));
  event.target.value = '';
});
$('download-bin').addEventListener('click', () => { if (here) download(core.takeEeprom(), binName(here.name)); });
$('download-state').addEventListener('click', () => { if (here) download(core.takeState(), `${binName(here.name)}.state`); });
$('reset').addEventListener('click', () => reportErrors(resetWalker()));
$('new-walker').addEventListener('click', () => reportErrors(startNewDemo()));
$('open-another').addEventListener('click', () => reportErrors(openAnother()));
$('take-over').addEventListener('click', () => reportErrors(takeOverLater()));
window.addEventListener('keydown', (event) => onKey(event, true));
window.addEventListener('keyup', (event) => onKey(event, false));
for (const type of ['pointerdown', 'keydown', 'touchend', 'click']) {
  window.addEventListener(type, () => buzzer.start(), true);
}
// A control clicked with the mouse gives the keys back to the walker.
document.addEventListener('click', (event) => {
  const control = event.target.closest('button');
  if (control && !control.classList.contains('walker-button') && event.detail > 0) control.blur();
});
window.addEventListener('resize', fitScreen);
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState !== 'hidden') {
    kept.refresh();
    return;
  }
  releaseAll();  // a hidden page may never hear the buttons let go
  saveWhileLeaving();
});
window.addEventListener('pagehide', saveWhileLeaving);

// For tests: device time in the headless runner's fixed steps, and a few readings.
window.stepwalker = {
  tick: (ms, count = 1) => loop.tick(ms, count),
  resume: () => loop.resumeTime(),
  todaySteps: () => core.todaySteps(),
  screenState: () => core.screenState(),
  powerState: () => core.powerState(),
  lastSounded: () => buzzer.lastSounded,
  deviceSeconds: () => core.deviceSeconds(),
  walkerId: () => (here ? here.id : null),
  screenPixels: () => screen.read().then((pixels) => Array.from(pixels)),
  turns: () => loop.turns,
  paints: () => paints,
  save,
  ready: false,
};

start().then(
  () => { window.stepwalker.ready = true; },
  (error) => saveNote(`The walker could not start: ${error.message}`));
