// The line under the walker's screen: today's steps, the watts, the walker's own clock (hours
// and minutes), the motion it is given, its display, and whether it is registered. Rewritten
// only when its text changes: a walker standing still changes it once a minute.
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

function group(text) {
  const element = document.createElement('span');
  element.className = 'status-group';
  element.textContent = text;
  return element;
}

export class StatusLine {
  constructor(element) {
    this.element = element;
    this.onRegister = null;
    this.shown = null;
  }

  // Once something in the page can register a walker (an infrared peer), "Register this
  // walker" becomes a button that calls onRegister.
  offerRegistration(onRegister) {
    this.onRegister = onRegister;
    this.shown = null;
  }

  update(core, phoneActive) {
    const { hour, minute } = core.clock();
    const counters = `${core.todaySteps()} steps today · ${core.watts()} W · ${two(hour)}:${two(minute)}`;
    const doing = `${motionWord(core.motionMode(), phoneActive)} · ${displayWord(core.powerState())}`;
    const registered = core.isRegistered();
    const key = `${counters}|${doing}|${registered}|${this.onRegister !== null}`;
    if (key === this.shown) return;
    this.shown = key;
    // Two groups that each stay on one line; a narrow screen breaks the line between them.
    const second = group(`${doing} · `);
    second.append(this.registration(registered));
    this.element.replaceChildren(group(counters), ' · ', second);
  }

  // No walker runs in this tab.
  clear(text = '') {
    this.shown = null;
    this.element.replaceChildren(text);
  }

  registration(registered) {
    if (registered) return 'registered';
    const line = group('');
    line.classList.add('unregistered');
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
