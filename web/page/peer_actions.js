// The peer's commands in the page, as the window's Infrared menu has them: register, send on a
// walk, bring back, gifts, special events, the clock and the factory test. A dialog asks what a
// command needs; then the command waits for the user to choose Connect on the walker and does
// its work while the loop runs the walker in quick turns. The line under the walker says
// "Choose Connect on the walker (57 s left)" meanwhile, and what happened once it is done.
import { ask, paragraph, field, element } from './dialog.js';
import { chooseWalk } from './walk_chooser.js';
import {
  PEER_REGISTER, PEER_SEND_WALK, PEER_BRING_BACK, PEER_GIFT_ITEM, PEER_GIFT_SPECIAL, PEER_EVENT, PEER_SET_CLOCK,
  PEER_FACTORY_TEST,
} from './walker_core.js';

const UNIX_TO_WALKER_EPOCH = 946684800;  // seconds from 1970-01-01 to 2000-01-01
const ITEM_GIFTS = 4;
const SPECIAL_GIFTS = 8;
const LAST_EVENT = 127;
const FACTORY_MODE = 2;  // the self test, writing nothing but what the walker holds

// The walker's clock for now: seconds since 2000-01-01 00:00 of this computer's local time.
export function walkerClockNow(now = new Date()) {
  return Math.floor(now.getTime() / 1000) - now.getTimezoneOffset() * 60 - UNIX_TO_WALKER_EPOCH;
}

function option(value, text) {
  const made = element('option', '', text);
  made.value = value;
  return made;
}

export class PeerActions {
  // core: the walker; elements: { line (shown while there is something to say), text, close
  // (Cancel, then OK), menu (holds the buttons with data-action) }; hooks: { canRun() (a
  // walker runs here), started(), finished(ok), lineShown() (the line appeared or went) }.
  constructor(core, elements, hooks) {
    this.core = core;
    this.elements = elements;
    this.hooks = hooks;
    this.active = false;
    this.ready = false;
    this.shown = null;
    this.lastWalk = { route: 1, pal: 1 };
    elements.close.addEventListener('click', () => this.closeLine());
    const actions = {
      register: () => this.register(),
      walk: () => this.sendWalk(),
      back: () => this.start({ kind: PEER_BRING_BACK }),
      gift: () => this.gift(),
      event: () => this.specialEvent(),
      clock: () => this.start({ kind: PEER_SET_CLOCK, clockSeconds: walkerClockNow() }),
      factory: () => this.factoryTest(),
    };
    for (const element of elements.menu.querySelectorAll('button[data-action]')) {
      element.addEventListener('click', () => actions[element.dataset.action]());
    }
    this.enable();
  }

  // The content pack is in: the commands can run.
  packLoaded() {
    this.ready = true;
    this.enable();
  }

  // True while a command waits for Connect or talks to the walker.
  running() {
    return this.active;
  }

  // After each turn of the loop: the line follows the command, and its end is reported.
  afterRun() {
    if (!this.active) return;
    if (this.core.peerFinished()) {
      this.active = false;
      this.show(this.core.peerLine(), this.core.peerOk() ? 'done' : 'failed');
      this.enable();
      this.hooks.finished(this.core.peerOk());
      return;
    }
    this.show(this.core.peerLine(), 'waiting');
  }

  // Another walker runs now: whatever ran against the last one is gone.
  walkerChanged() {
    this.active = false;
    this.closeLine();
    this.enable();
  }

  // ---- the commands ----

  async register() {
    const input = element('input');
    input.type = 'text';
    input.maxLength = 16;
    input.autocomplete = 'off';
    input.spellcheck = false;
    input.id = 'owner-name';
    const registered = await ask({
      title: 'Register this walker',
      content: [
        paragraph('The walker gets our content pack and the owner\'s name, which My Card shows.'),
        field('Owner\'s name (1 to 16 characters)', input),
      ],
      confirm: 'Register',
      check: () => this.core.ownerNameProblem(input.value),
    });
    if (registered) this.start({ kind: PEER_REGISTER, owner: input.value });
  }

  async sendWalk() {
    const walk = await chooseWalk(this.core, this.lastWalk);
    if (!walk) return;
    this.lastWalk = walk;
    // The walk carries this computer's clock, as the peer program's does.
    this.start({ kind: PEER_SEND_WALK, number: walk.route, pal: walk.pal, clockSeconds: walkerClockNow() });
  }

  async gift() {
    const select = element('select');
    select.id = 'gift-choice';
    const items = element('optgroup');
    items.label = 'Item gifts';
    for (let n = 0; n < ITEM_GIFTS; ++n) items.append(option(`item ${n}`, `Item gift ${n}`));
    const specials = element('optgroup');
    specials.label = 'Special gifts';
    for (let n = 0; n < SPECIAL_GIFTS; ++n) specials.append(option(`special ${n}`, `Special gift ${n}`));
    select.append(items, specials);
    const chosen = () => {
      const [what, number] = select.value.split(' ');
      return { kind: what === 'item' ? PEER_GIFT_ITEM : PEER_GIFT_SPECIAL, number: Number(number) };
    };
    const shows = paragraph('');
    const describe = () => {
      const { kind, number } = chosen();
      shows.textContent = `The walker shows ${this.core.giftShows(kind, number)}.`;
    };
    select.addEventListener('change', describe);
    describe();
    if (await ask({ title: 'Give a gift', content: [field('Gift', select), shows], confirm: 'Give' })) {
      this.start(chosen());
    }
  }

  async specialEvent() {
    const input = element('input');
    input.type = 'number';
    input.min = '0';
    input.max = String(LAST_EVENT);
    input.value = '0';
    input.id = 'event-number';
    const number = () => Number(input.value);
    const offered = await ask({
      title: 'Offer a special event',
      content: [paragraph('A walker takes each event once and refuses it after that.'), field('Event (0 to 127)', input)],
      confirm: 'Offer',
      check: () => (input.value !== '' && Number.isInteger(number()) && number() >= 0 && number() <= LAST_EVENT
        ? '' : 'An event is numbered 0 to 127.'),
    });
    if (offered) this.start({ kind: PEER_EVENT, number: number() });
  }

  async factoryTest() {
    const confirmed = await ask({
      title: 'Run the factory test',
      content: [paragraph(this.core.factoryTestWarning(), 'warning')],
      confirm: 'Erase and run the test',
      danger: true,
    });
    if (confirmed) this.start({ kind: PEER_FACTORY_TEST, number: FACTORY_MODE });
  }

  // ---- inside ----

  start(command) {
    const problem = this.core.startPeer(command);
    if (problem) {
      this.show(problem, 'failed');
      return;
    }
    this.active = true;
    this.show(this.core.peerLine(), 'waiting');
    this.enable();
    this.hooks.started();
  }

  show(text, how) {
    const key = `${how}|${text}`;
    const { line } = this.elements;
    if (key !== this.shown) {
      this.shown = key;
      this.elements.text.textContent = text;
      line.dataset.state = how;
      this.elements.close.textContent = how === 'waiting' ? 'Cancel' : 'OK';
    }
    if (line.hidden) {
      line.hidden = false;
      this.hooks.lineShown();
    }
  }

  closeLine() {
    if (this.active) {
      this.core.dropPeer();  // the walker gives the connection up by itself
      this.active = false;
      this.enable();
    }
    this.shown = null;
    if (!this.elements.line.hidden) {
      this.elements.line.hidden = true;
      this.hooks.lineShown();
    }
  }

  enable() {
    for (const element of this.elements.menu.querySelectorAll('button[data-action]')) {
      element.disabled = !this.ready || this.active || !this.hooks.canRun();
    }
  }
}
