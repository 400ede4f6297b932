// The walker compiled to WebAssembly (walker.js, built from web/walker_api.cpp): its buffers
// and calls behind plain methods. The module holds one walker at a time.

export const WIDTH = 96;
export const HEIGHT = 64;
export const EEPROM_SIZE = 65536;
const ROM_SIZE = 49152;

// What boot() did with the save state it was given (walker_api.h: BOOT_*); below 0 it was
// refused, and bootReason() says why.
export const BOOT_RESTORED = 1;
export const BOOT_WITHOUT_STATE = 0;

// What measureTimeAway() found (frontend/time_away.h: TimeAwayKind).
export const AWAY_CLOCK_WENT_BACK = 2;
export const AWAY_TOO_LONG = 3;

export const POWER_ASLEEP = 0;
export const POWER_DISPLAY_ON = 2;
export const MOTION_STILL = 0;
export const MOTION_WALKING = 1;
export const MOTION_RUNNING = 2;

export class WalkerCore {
  static async create() {
    return new WalkerCore(await createWalker());  // eslint-disable-line no-undef
  }

  constructor(module) {
    this.module = module;
  }

  heap() {
    return this.module.HEAPU8;
  }

  view(pointer, length) {
    return this.heap().subarray(pointer, pointer + length);
  }

  eeprom() {
    return this.view(this.module._walker_eeprom(), EEPROM_SIZE);
  }

  frame() {
    return this.view(this.module._walker_frame(), WIDTH * HEIGHT);
  }

  installRom(rom) {
    this.heap().set(rom.subarray(0, Math.min(rom.length, ROM_SIZE)), this.module._walker_rom_buffer());
    return this.module._walker_install_rom(rom.length) === 1;
  }

  // The desktop's rule for an image: 0xFF where the file has no byte, the first 64 KB of a longer one.
  putEeprom(bytes) {
    const view = this.eeprom();
    view.fill(0xff);
    view.set(bytes.subarray(0, Math.min(bytes.length, EEPROM_SIZE)));
  }

  takeEeprom() {
    return this.eeprom().slice();
  }

  eepromIsForeign() {
    return this.module._walker_eeprom_is_foreign() === 1;
  }

  // Boots from the EEPROM in place, with the save state when it passes the check; a BOOT_* code.
  boot(stateBytes) {
    const length = Math.min(stateBytes ? stateBytes.length : 0, EEPROM_SIZE);
    if (length) this.heap().set(stateBytes.subarray(0, length), this.module._walker_state_buffer());
    return this.module._walker_boot(length);
  }

  text(at) {
    const heap = this.heap();
    let end = at;
    while (heap[end] !== 0) ++end;
    return new TextDecoder().decode(heap.subarray(at, end));
  }

  // Why the last boot refused its state: "isn't a save state this version reads: its time is
  // out of range".
  bootReason() {
    return this.text(this.module._walker_boot_reason());
  }

  // The time away since a state saved at `savedAt` (ms since 1970), as both front ends
  // measure it: { kind, ms }, ms being the time to run (0 when nothing runs).
  measureTimeAway(savedAt, now) {
    const ms = this.module._walker_measure_time_away(savedAt, now);
    return { kind: this.module._walker_time_away_kind(), ms };
  }

  // Runs a slice of time away (at most a minute) with the walker left alone; the ms run.
  runTimeAwaySlice(owedMs) {
    return this.module._walker_run_time_away_slice(owedMs);
  }

  // "42 s", "12 min", "8 h 12 min", "3 days 4 h".
  describeDuration(ms) {
    return this.text(this.module._walker_describe_duration(ms));
  }

  // The state of the running walker with the trailer that names its EEPROM image.
  takeState() {
    const length = this.module._walker_save_state();
    const at = this.module._walker_state_buffer();
    return this.heap().slice(at, at + length);
  }

  runRealTime(ms) { this.module._walker_run_real_time(ms); }
  tick(ms) { this.module._walker_tick(ms); }
  takeFrameChange() { return this.module._walker_take_frame_change() === 1; }

  setButtons(bits) { this.module._walker_set_buttons(bits); }
  setMotionMode(mode) { this.module._walker_set_motion_mode(mode); }
  motionMode() { return this.module._walker_motion_mode(); }
  setPhoneMotion(x, y, z) { this.module._walker_set_phone_motion(x, y, z); }
  stopPhoneMotion() { this.module._walker_stop_phone_motion(); }

  toneFrequency() { return this.module._walker_tone_frequency(); }
  toneLevel() { return this.module._walker_tone_level(); }

  // The buzzer's changes since the last call, oldest first: [{ seconds, frequency, level }].
  takeToneChanges() {
    const changes = [];
    for (let i = 0; i < this.module._walker_tone_change_count(); ++i) {
      changes.push({
        seconds: this.module._walker_tone_change_seconds(i),
        frequency: this.module._walker_tone_change_frequency(i),
        level: this.module._walker_tone_change_level(i),
      });
    }
    this.module._walker_forget_tone_changes();
    return changes;
  }

  forgetToneChanges() { this.module._walker_forget_tone_changes(); }

  todaySteps() { return this.module._walker_today_steps(); }
  watts() { return this.module._walker_watts(); }
  powerState() { return this.module._walker_power_state(); }
  screenState() { return this.module._walker_screen_state(); }
  deviceSeconds() { return this.module._walker_device_seconds(); }
  isRegistered() { return this.module._walker_is_registered() === 1; }
  isSounding() { return this.module._walker_is_sounding() !== 0; }
  msToNextQuarter() { return this.module._walker_ms_to_next_quarter(); }

  // The walker's clock, kept in BCD: { hour, minute, second }.
  clock() {
    const bcd = this.module._walker_clock();
    const decimal = (byte) => (byte >> 4) * 10 + (byte & 15);
    return { hour: decimal((bcd >> 16) & 0xff), minute: decimal((bcd >> 8) & 0xff), second: decimal(bcd & 0xff) };
  }
}
