// The kept walkers in the browser's storage (IndexedDB): one record per walker the page has
// held, until the user deletes it. A record is
//   { id, name, eeprom: Uint8Array, state: Uint8Array or null, savedAt: ms since 1970,
//     keptAt, steps, watts, registered, starting, setAside: text or absent }
// Each walker is written only by the tab that holds it (tab_owner.js). Which walker a tab
// shows survives its reloads (sessionStorage); a new tab starts with the one used last
// (localStorage).

const DATABASE = 'stepwalker';
const VERSION = 2;
const WALKERS = 'walkers';
const FIRST_STORE = 'walker';  // the first version's "current" and "previous", copied over once
const TAB_WALKER_KEY = 'stepwalker.walker';
const LAST_WALKER_KEY = 'stepwalker.last';

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

let database = null;

// The first version kept the walker here and the one a file replaced; both become kept
// walkers, the current one first. The old store stays as it was.
function copyFirstVersion(transaction) {
  const old = transaction.objectStore(FIRST_STORE);
  const walkers = transaction.objectStore(WALKERS);
  old.get('current').onsuccess = (event) => {
    const current = event.target.result;
    old.get('previous').onsuccess = (next) => {
      const previous = next.target.result;
      for (const record of [current, previous]) {
        if (!record || !record.eeprom) continue;
        const { eeprom, state, savedAt, name } = record;
        walkers.add({ eeprom, state: state || null, savedAt: savedAt || Date.now(), name: name || 'walker.bin',
                      keptAt: savedAt || Date.now() }).onsuccess = (added) => {
          if (record === current) rememberLastWalker(added.target.result);
        };
      }
    };
  };
}

// onBlocked(): a tab of an earlier version of the page holds the storage open; the upgrade
// (and so this call) waits until that tab closes.
async function open(onBlocked = () => {}) {
  if (database) return database;
  const r = indexedDB.open(DATABASE, VERSION);
  r.onblocked = onBlocked;
  r.onupgradeneeded = (event) => {
    const db = r.result;
    db.createObjectStore(WALKERS, { keyPath: 'id', autoIncrement: true });
    if (event.oldVersion >= 1 && db.objectStoreNames.contains(FIRST_STORE)) copyFirstVersion(r.transaction);
  };
  database = await request(r);
  // A newer page in another tab asks to upgrade: step aside rather than block it.
  database.onversionchange = () => {
    database.close();
    database = null;
  };
  return database;
}

function store(mode = 'readonly') {
  return database.transaction(WALKERS, mode).objectStore(WALKERS);
}

function committed(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error);
  });
}

export { open as openStorage };

export function storageWorks() {
  return database !== null;
}

// Every kept walker, oldest first.
export async function listWalkers() {
  await open();
  return request(store().getAll());
}

export async function loadWalker(id) {
  await open();
  return request(store().get(id));
}

// Stores a new walker; resolves to its id.
export async function addWalker(record) {
  await open();
  const { id, ...fields } = record;
  return request(store('readwrite').add({ keptAt: Date.now(), ...fields }));
}

// Starts the write at once (so that it also goes through while the page is closing) and
// resolves when it is committed.
export function saveWalker(record) {
  return open().then(() => {
    const transaction = database.transaction(WALKERS, 'readwrite');
    transaction.objectStore(WALKERS).put(record);
    return committed(transaction);
  });
}

// Synchronous once the database is open: a write begun in pagehide must not wait for a promise.
export function saveWalkerNow(record) {
  if (!database) return false;
  const transaction = database.transaction(WALKERS, 'readwrite');
  transaction.objectStore(WALKERS).put(record);
  // Commit now: a page that is going away aborts the transactions it left open.
  if (typeof transaction.commit === 'function') transaction.commit();
  return true;
}

export async function deleteWalker(id) {
  await open();
  const transaction = database.transaction(WALKERS, 'readwrite');
  transaction.objectStore(WALKERS).delete(id);
  return committed(transaction);
}

// ---- which walker a tab shows ----

function readNumber(storageArea, key) {
  try {
    const value = Number(storageArea.getItem(key));
    return Number.isInteger(value) && value > 0 ? value : null;
  } catch {
    return null;
  }
}

function writeNumber(storageArea, key, value) {
  try {
    storageArea.setItem(key, String(value));
  } catch {
    // Storage refused: the tab then starts with the first kept walker.
  }
}

export function tabWalkerId() { return readNumber(sessionStorage, TAB_WALKER_KEY); }
export function lastWalkerId() { return readNumber(localStorage, LAST_WALKER_KEY); }

function rememberLastWalker(id) { writeNumber(localStorage, LAST_WALKER_KEY, id); }

export function rememberTabWalker(id) {
  writeNumber(sessionStorage, TAB_WALKER_KEY, id);
  rememberLastWalker(id);
}
