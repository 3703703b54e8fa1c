// The work kept in the browser's own storage (IndexedDB), on this machine
// only: one record, replaced after each change.
const DATABASE = "h4text";
const STORE = "work";
const KEY = "current";

function open() {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open(DATABASE, 1);
    request.onupgradeneeded = () => request.result.createObjectStore(STORE);
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

async function transact(mode, action) {
  const db = await open();
  try {
    return await new Promise((resolve, reject) => {
      const transaction = db.transaction(STORE, mode);
      const request = action(transaction.objectStore(STORE));
      transaction.oncomplete = () => resolve(request.result);
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
  } finally {
    db.close();
  }
}

export function saveWork(work) {
  return transact("readwrite", (store) => store.put(work, KEY));
}

export function loadWork() {
  return transact("readonly", (store) => store.get(KEY));
}
