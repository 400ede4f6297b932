// The walker in the browser's storage (IndexedDB): the EEPROM image, the save state and the
// wall-clock time they were taken, under "current"; the walker an opened file replaced is
// kept under "previous", so opening a file never loses the walker that was here.

const DATABASE = 'stepwalker';
const STORE = 'walker';

function request(r) {
  return new Promise((resolve, reject) => {
    r.onsuccess = () => resolve(r.result);
    r.onerror = () => reject(r.error);
  });
}

let database = null;

async function open() {
  if (database) return database;
  const r = indexedDB.open(DATABASE, 1);
  r.onupgradeneeded = () => r.result.createObjectStore(STORE);
  database = await request(r);
  return database;
}

// { eeprom: Uint8Array, state: Uint8Array, savedAt: ms since 1970, name } or undefined.
export async function loadWalker(key = 'current') {
  const db = await open();
  return request(db.transaction(STORE).objectStore(STORE).get(key));
}

// Starts the write at once (so that it also goes through while the page is closing) and
// resolves when it is committed.
export function saveWalker(record, key = 'current') {
  return open().then((db) => new Promise((resolve, reject) => {
    const transaction = db.transaction(STORE, 'readwrite');
    transaction.objectStore(STORE).put(record, key);
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error);
  }));
}

// Synchronous once the database is open: a write begun in pagehide must not wait for a promise.
export function saveWalkerNow(record, key = 'current') {
  if (!database) return false;
  const transaction = database.transaction(STORE, 'readwrite');
  transaction.objectStore(STORE).put(record, key);
  // Commit now: a page that is going away aborts the transactions it left open.
  if (typeof transaction.commit === 'function') transaction.commit();
  return true;
}

export { open as openStorage };

export function storageWorks() {
  return database !== null;
}
