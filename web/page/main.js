// The page around the walker: boots it from the browser's storage (or the demo walker),
// runs its time, paints its screen, feeds it buttons and motion, sounds its buzzer and
// keeps it saved.
import { loadWalker, saveWalker, saveWalkerNow, openStorage, storageWorks } from './storage.js';
import { Buzzer } from './sound.js';
import { PhoneMotion } from './phone_motion.js';

const WIDTH = 96;
const HEIGHT = 64;
const EEPROM_SIZE = 65536;
const PALETTE = [  // the desktop window's four shades, level 0 to 3
  [0xb8, 0xc8, 0xa8], [0x88, 0x98, 0x78], [0x58, 0x68, 0x50], [0x28, 0x30, 0x20],
];
// Turns of the page's loop: quick while the phone or a button feeds the walker (it samples at
// 16 Hz), often enough for smooth redraws (4 a second) with the display on, and slow in the
// dark, where the synthesised motion follows device time and longer slices change nothing.
const FED_LOOP_MS = 25;
const DISPLAY_LOOP_MS = 50;
const DARK_LOOP_MS = 250;
const POWER_DISPLAY_ON = 2;
const SAVE_EVERY_MS = 60000;
const CATCH_UP_SLICE_MS = 1000;     // time owed beyond one slice runs in slices, asleep-fast
const CATCH_UP_BUDGET_MS = 40;      // wall time one turn spends catching up, so the page stays live
const LONGEST_ABSENCE_MS = 366 * 24 * 3600 * 1000;
const BUTTON_CENTRE = 0x01;
const BUTTON_LEFT = 0x04;
const BUTTON_RIGHT = 0x10;
const DEMO_NAME = 'demo-walker.bin';

// ?paused: device time runs only through window.stepwalker.tick() (for tests).
const paused = new URLSearchParams(location.search).has('paused');

const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context = canvas.getContext('2d');
const lcd = document.createElement('canvas');
lcd.width = WIDTH;
lcd.height = HEIGHT;
const lcdContext = lcd.getContext('2d');
const lcdImage = lcdContext.createImageData(WIDTH, HEIGHT);

const walker = await createWalker();
const buzzer = new Buzzer();

let walkerName = DEMO_NAME;
let owedMs = 0;        // real time the device has not run yet
let lastTurn = performance.now();
let lastSave = lastTurn;
let catchingUp = false;
let running = !paused;
let turnTimer = 0;
let started = false;
let heldButtons = 0;

// ---- the module's buffers ----

const heap = () => walker.HEAPU8;
const eepromView = () => heap().subarray(walker._walker_eeprom(), walker._walker_eeprom() + EEPROM_SIZE);
const frameView = () => heap().subarray(walker._walker_frame(), walker._walker_frame() + WIDTH * HEIGHT);

function putState(bytes) {
  const at = walker._walker_state_buffer();
  const length = Math.min(bytes ? bytes.length : 0, EEPROM_SIZE);
  if (length) heap().set(bytes.subarray(0, length), at);
  return length;
}

function takeState() {
  const length = walker._walker_save_state();
  const at = walker._walker_state_buffer();
  return heap().slice(at, at + length);
}

// The desktop's rule for an image: 0xFF where the file has no byte, the first 64 KB of a longer one.
function putEeprom(bytes) {
  const view = eepromView();
  view.fill(0xff);
  view.set(bytes.subarray(0, Math.min(bytes.length, EEPROM_SIZE)));
}

async function fetchBytes(name) {
  const response = await fetch(name);
  if (!response.ok) throw new Error(`${name}: ${response.status}`);
  return new Uint8Array(await response.arrayBuffer());
}

// ---- screen ----

function fitScreen() {
  const ratio = window.devicePixelRatio || 1;
  const border = 12;
  const widthCss = $('screen-frame').clientWidth - border;
  const heightCss = window.innerHeight * 0.55;
  const scale = Math.max(1, Math.floor(Math.min(widthCss / WIDTH, heightCss / HEIGHT) * ratio));
  canvas.width = WIDTH * scale;
  canvas.height = HEIGHT * scale;
  canvas.style.width = `${(WIDTH * scale) / ratio}px`;
  canvas.style.height = `${(HEIGHT * scale) / ratio}px`;
  paint();
}

function paint() {
  const levels = frameView();
  const pixels = lcdImage.data;
  for (let i = 0; i < WIDTH * HEIGHT; ++i) {
    const shade = PALETTE[levels[i] & 3];
    pixels[4 * i] = shade[0];
    pixels[4 * i + 1] = shade[1];
    pixels[4 * i + 2] = shade[2];
    pixels[4 * i + 3] = 0xff;
  }
  lcdContext.putImageData(lcdImage, 0, 0);
  context.imageSmoothingEnabled = false;
  context.drawImage(lcd, 0, 0, canvas.width, canvas.height);
}

function present() {
  if (walker._walker_take_frame_change()) paint();
}

function takeToneChanges() {
  const changes = [];
  for (let i = 0; i < walker._walker_tone_change_count(); ++i) {
    changes.push({
      seconds: walker._walker_tone_change_seconds(i),
      frequency: walker._walker_tone_change_frequency(i),
      level: walker._walker_tone_change_level(i),
    });
  }
  walker._walker_forget_tone_changes();
  return changes;
}

// Runs device time with `run` and plays the buzzer's changes of that time.
function runSounding(run) {
  const start = walker._walker_device_seconds();
  run();
  buzzer.play(takeToneChanges(), start);
}

// ---- time ----

function describe(ms) {
  const minutes = Math.round(ms / 60000);
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  return hours < 48 ? `${hours} h ${minutes % 60} min` : `${Math.floor(hours / 24)} days ${hours % 24} h`;
}

// Runs the owed time: at once when it is short; in one-second slices, a few at a time,
// after the tab was in the background or the page closed, with the phone's stale reading
// set aside.
function runOwedTime() {
  if (owedMs <= CATCH_UP_SLICE_MS) {
    runSounding(() => walker._walker_run_real_time(owedMs));
    owedMs = 0;
    if (catchingUp) endCatchUp();
    return;
  }
  if (!catchingUp) beginCatchUp();
  const start = performance.now();
  while (owedMs > CATCH_UP_SLICE_MS && performance.now() - start < CATCH_UP_BUDGET_MS) {
    walker._walker_run_real_time(CATCH_UP_SLICE_MS);
    owedMs -= CATCH_UP_SLICE_MS;
  }
  walker._walker_forget_tone_changes();
  buzzer.settle(walker._walker_tone_frequency(), walker._walker_tone_level());
  $('save-status').textContent = `Catching up the time away: ${describe(owedMs)} to go…`;
}

function beginCatchUp() {
  catchingUp = true;
  walker._walker_stop_phone_motion();
}

function endCatchUp() {
  catchingUp = false;
  $('save-status').textContent = 'Caught up.';
}

function turn() {
  const now = performance.now();
  if (running) owedMs += now - lastTurn;
  lastTurn = now;
  if (running) runOwedTime();
  present();
  if (now - lastSave >= SAVE_EVERY_MS) save();
  turnTimer = setTimeout(turn, nextTurnMs());
}

function nextTurnMs() {
  if (catchingUp || phone.active || heldButtons !== 0) return FED_LOOP_MS;
  return walker._walker_power_state() === POWER_DISPLAY_ON ? DISPLAY_LOOP_MS : DARK_LOOP_MS;
}

// A press must not wait for a slow turn: it may be let go before.
function turnSoon() {
  clearTimeout(turnTimer);
  turnTimer = setTimeout(turn, 0);
}

// ---- saving ----

// The state is taken with the time already run; the time still owed is dated back, so that
// the next visit runs it.
function walkerRecord() {
  return {
    eeprom: eepromView().slice(),
    state: takeState(),
    savedAt: Date.now() - owedMs,
    name: walkerName,
  };
}

function save() {
  lastSave = performance.now();
  return saveWalker(walkerRecord()).then(
    () => { $('save-status').textContent = `Saved in this browser at ${new Date().toLocaleTimeString()}.`; },
    (error) => { $('save-status').textContent = `Couldn't save in this browser: ${error}`; });
}

function saveWhileLeaving() {
  if (!saveWalkerNow(walkerRecord())) save();
}

// ---- booting ----

function boot(stateBytes) {
  const restored = walker._walker_boot(putState(stateBytes)) === 1;
  buzzer.settle(walker._walker_tone_frequency(), walker._walker_tone_level());
  owedMs = 0;
  lastTurn = performance.now();
  walker._walker_set_buttons(heldButtons);
  showMotionMode(0);
  paint();
  return restored;
}

async function bootDemo() {
  putEeprom(await fetchBytes(DEMO_NAME));
  walkerName = DEMO_NAME;
  boot(null);
}

async function start() {
  const rom = await fetchBytes('PWROM.bin');
  heap().set(rom.subarray(0, Math.min(rom.length, 49152)), walker._walker_rom_buffer());
  if (!walker._walker_install_rom(rom.length)) throw new Error('PWROM.bin is not a ROM image');
  let stored = null;
  try {
    await openStorage();
    stored = await loadWalker();
  } catch (error) {
    $('save-status').textContent = 'This browser keeps nothing for the page: download the walker to keep it.';
  }
  if (stored && stored.eeprom) {
    putEeprom(stored.eeprom);
    walkerName = stored.name || DEMO_NAME;
    if (boot(stored.state) && !paused) {
      const away = Date.now() - stored.savedAt;
      if (away > 0 && away < LONGEST_ABSENCE_MS) owedMs = away;
    }
  } else {
    await bootDemo();
    if (storageWorks()) await save();
  }
  $('previous').hidden = !(storageWorks() && await loadWalker('previous'));
  fitScreen();
  started = true;
  turn();
}

// ---- opening and downloading ----

// Only the first 64 KB count, for an image as for a state (a longer state is no state).
function readFile(file) {
  return file.slice(0, EEPROM_SIZE).arrayBuffer().then((buffer) => new Uint8Array(buffer));
}

async function openFiles(files) {
  const list = Array.from(files);
  const stateFile = list.find((file) => file.name.endsWith('.state'));
  const imageFile = list.find((file) => !file.name.endsWith('.state'));
  if (!imageFile) {
    $('file-status').textContent = 'Choose the walker\'s .bin (its .state may come with it).';
    return;
  }
  const image = await readFile(imageFile);
  const state = stateFile ? await readFile(stateFile) : null;
  if (storageWorks()) {
    await saveWalker(walkerRecord(), 'previous');
  } else if (!window.confirm('This browser keeps nothing for the page: the walker here will be gone. Open the file anyway?')) {
    return;
  }
  putEeprom(image);
  const notes = [];
  if (image.length < EEPROM_SIZE) notes.push(`${imageFile.name}: only ${image.length} bytes; the rest reads as blank.`);
  if (walker._walker_eeprom_is_foreign()) {
    notes.push(`${imageFile.name} isn't formatted for this ROM: the walker formats it here; your file stays as it was.`);
  }
  walkerName = imageFile.name;
  const restored = boot(state);
  if (stateFile && !restored) notes.push(`${stateFile.name} isn't a save state this version reads: booting fresh.`);
  notes.push(`Opened ${imageFile.name}${restored ? ' with its save state' : ''}.`);
  if (storageWorks()) notes.push('The walker that was here is kept: "Bring back the previous walker".');
  $('file-status').textContent = notes.join(' ');
  $('previous').hidden = !storageWorks();
  if (storageWorks()) await save();
}

async function bringBackPrevious() {
  const previous = await loadWalker('previous');
  if (!previous) return;
  await saveWalker(walkerRecord(), 'previous');
  putEeprom(previous.eeprom);
  walkerName = previous.name || DEMO_NAME;
  boot(previous.state);
  $('file-status').textContent = `Back to ${walkerName}; the other one is now the previous walker.`;
  await save();
}

function download(bytes, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function binName() {
  return /\.(bin|sav|eep)$/i.test(walkerName) ? walkerName : `${walkerName}.bin`;
}

// ---- buttons and keys ----

function pushButtons() {
  walker._walker_set_buttons(heldButtons);
  for (const element of document.querySelectorAll('.walker-button')) {
    element.classList.toggle('held', (heldButtons & Number(element.dataset.bit)) !== 0);
  }
}

function press(bit) {
  if (heldButtons & bit) return;
  heldButtons |= bit;
  pushButtons();
  if (started) turnSoon();
}

// A quick tap is held by the walker's side until it has been sampled.
function release(bit) {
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
  const mode = walker._walker_motion_mode();
  if (event.code === 'KeyW') chooseMotionMode(mode === 1 ? 0 : 1);
  if (event.code === 'KeyR') chooseMotionMode(mode === 2 ? 0 : 2);
}

// ---- motion ----

const phone = new PhoneMotion(
  (x, y, z) => { if (!catchingUp) walker._walker_set_phone_motion(x, y, z); },
  (text, active) => {
    $('motion-status').textContent = text;
    showPhoneActive(active);
    if (!active) walker._walker_stop_phone_motion();
  });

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
  if (phone.active) {
    phone.stop();
    walker._walker_stop_phone_motion();
    showPhoneActive(false);
    $('motion-status').textContent = '';
  }
  walker._walker_set_motion_mode(mode);
  showMotionMode(mode);
}

async function togglePhoneMotion() {
  if (phone.active) {
    chooseMotionMode(0);
    return;
  }
  walker._walker_set_motion_mode(0);
  await phone.start();
}

// ---- wiring ----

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
  openFiles(event.target.files).catch((error) => { $('file-status').textContent = String(error); });
  event.target.value = '';
});
$('download-bin').addEventListener('click', () => download(eepromView().slice(), binName()));
$('download-state').addEventListener('click', () => download(takeState(), `${binName()}.state`));
$('previous').addEventListener('click', () => bringBackPrevious());
window.addEventListener('keydown', (event) => onKey(event, true));
window.addEventListener('keyup', (event) => onKey(event, false));
for (const type of ['pointerdown', 'keydown', 'touchend', 'click']) {
  window.addEventListener(type, () => buzzer.start(), true);
}
// A control clicked with the mouse gives the keys back to the walker.
for (const element of document.querySelectorAll('.controls button')) {
  element.addEventListener('click', (event) => { if (event.detail > 0) element.blur(); });
}
window.addEventListener('resize', fitScreen);
document.addEventListener('visibilitychange', () => {
  if (document.visibilityState !== 'hidden') return;
  releaseAll();  // a hidden page may never hear the buttons let go
  saveWhileLeaving();
});
window.addEventListener('pagehide', saveWhileLeaving);

// For tests: device time in the headless runner's fixed steps, and a few readings.
window.stepwalker = {
  tick(ms, count = 1) {
    runSounding(() => {
      for (let i = 0; i < count; ++i) walker._walker_tick(ms);
    });
    present();
  },
  resume() {
    lastTurn = performance.now();
    running = true;
  },
  todaySteps: () => walker._walker_today_steps(),
  screenState: () => walker._walker_screen_state(),
  powerState: () => walker._walker_power_state(),
  lastSounded: () => buzzer.lastSounded,
  deviceSeconds: () => walker._walker_device_seconds(),
  save,
  ready: false,
};

start().then(
  () => { window.stepwalker.ready = true; },
  (error) => { $('save-status').textContent = `The walker could not start: ${error.message}`; });
