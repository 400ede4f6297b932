// The infrared link between tabs of this page in one browser, as the UDP link is between two
// desktop programs: after each turn a tab posts what its walker sent on a BroadcastChannel, and
// a tab whose walker is connecting takes in what another tab's walker sent. Each message names
// the walker that sent it and, once a connection has found its partner, the walker it is for,
// so that a tab ignores its own bytes and a third tab's bytes never mix into a meeting. A tab
// that hears its partner runs a turn at once, so that the walker answers in time even in a tab
// the browser has put in the background.

const CHANNEL = 'stepwalker-infrared';

export class TabLink {
  // core: the walker; hooks: { walkerKey() (this tab's walker, or null while none runs),
  // heard() (a burst arrived that the walker takes in) }.
  constructor(core, hooks) {
    this.core = core;
    this.hooks = hooks;
    this.partner = null;  // the walker this one's connection talks to
    this.channel = typeof BroadcastChannel === 'function' ? new BroadcastChannel(CHANNEL) : null;
    if (this.channel) this.channel.onmessage = ({ data }) => this.arrive(data);
  }

  // True while the walker is connecting: the loop then turns quickly.
  feeding() {
    return this.core.isConnecting();
  }

  // After each turn: what the walker sent goes out.
  afterRun() {
    const bytes = this.core.takeLinkBurst();
    if (!this.core.isConnecting()) this.partner = null;
    const from = this.hooks.walkerKey();
    if (bytes && from && this.channel) this.channel.postMessage({ from, to: this.partner, bytes });
  }

  arrive(message) {
    const own = this.hooks.walkerKey();
    if (!message || !own || message.from === own) return;
    if (message.to && message.to !== own) return;
    if (this.partner && this.partner !== message.from) return;
    if (!this.core.linkArrive(message.bytes)) return;
    this.partner = message.from;
    this.hooks.heard();
  }
}
