// The list of kept walkers: every walker the page has held stays in the browser's storage
// until the user deletes it, each one downloadable, one click from coming back. The tabs of
// the page tell each other when the list changes.
import { listWalkers, deleteWalker } from './storage.js';
import { TabOwner } from './tab_owner.js';

const CHANNEL = 'stepwalker-kept';

export function binName(name) {
  return /\.(bin|sav|eep)$/i.test(name) ? name : `${name}.bin`;
}

export function download(bytes, name) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function savedWhen(ms) {
  if (!ms) return '';
  const date = new Date(ms);
  const today = new Date().toDateString() === date.toDateString();
  return `saved ${today ? date.toLocaleTimeString() : date.toLocaleString()}`;
}

function button(text, action) {
  const element = document.createElement('button');
  element.type = 'button';
  element.textContent = text;
  element.addEventListener('click', action);
  return element;
}

export class KeptWalkers {
  // list: the <ol> to fill; owner: this tab's TabOwner; actions: { openHere(id),
  // hereRecord() (the walker here, as it runs now), confirm(text), note(text) }.
  constructor(list, owner, actions) {
    this.list = list;
    this.owner = owner;
    this.actions = actions;
    this.channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(CHANNEL) : null;
    if (this.channel) this.channel.onmessage = () => this.refresh();
    this.records = [];
  }

  // Tells the other tabs to look again (a walker added, deleted, taken or let go).
  announce() {
    if (this.channel) this.channel.postMessage('changed');
  }

  async refresh() {
    let records;
    let elsewhere;
    try {
      [records, elsewhere] = await Promise.all([listWalkers(), this.owner.heldElsewhere()]);
    } catch {
      return;  // no storage: nothing is kept
    }
    this.records = records;
    this.list.replaceChildren(...records.map((record) => this.entry(record, elsewhere.has(record.id))));
  }

  // Another kept walker no tab holds and that may run, or undefined.
  async firstFreeWalker(exceptId) {
    await this.refresh();
    const elsewhere = await this.owner.heldElsewhere();
    return this.records.find((record) => record.id !== exceptId && !record.setAside && !elsewhere.has(record.id));
  }

  entry(record, heldElsewhere) {
    const here = record.id === this.owner.id;
    const item = document.createElement('li');
    item.dataset.id = String(record.id);
    const name = document.createElement('span');
    name.className = 'kept-name';
    name.textContent = record.name;
    const details = [];
    if (record.steps !== undefined) details.push(`${record.steps} steps`, `${record.watts} W`);
    details.push(savedWhen(record.savedAt));
    if (here) details.push('here');
    if (heldElsewhere) details.push('open in another tab');
    if (record.setAside) details.push(`set aside: ${record.setAside}`);
    const about = document.createElement('span');
    about.className = 'kept-details';
    about.textContent = details.filter(Boolean).join(' · ');
    const buttons = document.createElement('span');
    buttons.className = 'kept-buttons';
    if (!here && !heldElsewhere && !record.setAside) {
      buttons.append(button('Open here', () => this.actions.openHere(record.id)));
    }
    buttons.append(button('Download .bin', () => this.downloadImage(record)));
    if (here || record.state) buttons.append(button('Download .state', () => this.downloadState(record)));
    if (!here && !heldElsewhere) buttons.append(button('Delete', () => this.remove(record)));
    item.append(name, about, buttons);
    return item;
  }

  // The walker here as it runs now; another as it was last saved.
  current(record) {
    return record.id === this.owner.id ? this.actions.hereRecord() : record;
  }

  downloadImage(record) {
    download(this.current(record).eeprom, binName(record.name));
  }

  downloadState(record) {
    const { state } = this.current(record);
    if (state) download(state, `${binName(record.name)}.state`);
  }

  async remove(record) {
    if (!this.actions.confirm(`Delete ${record.name} from this browser? Download it first to keep it.`)) return;
    const deleted = await TabOwner.whileFree(record.id, () => deleteWalker(record.id));
    this.actions.note(deleted ? `Deleted ${record.name}.` : `${record.name} is open in another tab: close it there first.`);
    await this.refresh();
    this.announce();
  }
}
