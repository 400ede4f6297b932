// The line under the walker's screen: today's steps, the watts, the walker's own clock, the
// motion it is given, its display, and whether it is registered. Rewritten only when its text
// changes (once a second at most, with the clock).
import { MOTION_STILL, MOTION_RUNNING, POWER_DISPLAY_ON, POWER_ASLEEP } from './walker_core.js';

const two = (n) => String(n).padStart(2, '0');

function motionWord(mode, phoneActive) {
  if (phoneActive) return 'this phone\'s motion';
  if (mode === MOTION_STILL) return 'still';
  return mode === MOTION_RUNNING ? 'running' : 'walking';
}

function displayWord(power) {
  if (power === POWER_DISPLAY_ON) return 'display on';
  return power === POWER_ASLEEP ? 'display off, asleep' : 'display off';
}

export class StatusLine {
  // element: the line; onRegister: when given, "Register this walker" is a button that calls it.
  constructor(element, onRegister = null) {
    this.element = element;
    this.onRegister = onRegister;
    this.shown = null;
  }

  // Registration can be offered once something can do it (an infrared peer in the page).
  offerRegistration(onRegister) {
    this.onRegister = onRegister;
    this.shown = null;
  }

  update(core, phoneActive) {
    const { hour, minute, second } = core.clock();
    const parts = [
      `${core.todaySteps()} steps today`,
      `${core.watts()} W`,
      `${two(hour)}:${two(minute)}:${two(second)}`,
      motionWord(core.motionMode(), phoneActive),
      displayWord(core.powerState()),
    ];
    const registered = core.isRegistered();
    const key = `${parts.join(' · ')}|${registered}|${this.onRegister !== null}`;
    if (key === this.shown) return;
    this.shown = key;
    this.element.replaceChildren(`${parts.join(' · ')} · `, this.registration(registered));
  }

  // No walker runs in this tab.
  clear(text = '') {
    this.shown = null;
    this.element.replaceChildren(text);
  }

  registration(registered) {
    if (registered) return 'registered';
    const line = document.createElement('span');
    line.className = 'unregistered';
    if (!this.onRegister) {
      line.textContent = 'Not registered: Register this walker';
      return line;
    }
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'link';
    button.textContent = 'Register this walker';
    button.addEventListener('click', () => this.onRegister());
    line.append('Not registered: ', button);
    return line;
  }
}
