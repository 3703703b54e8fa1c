// The work kept in the browser's own storage, on this machine only.
//
// Each tab keeps its own record, named by the page's place (its address
// without query or fragment: two copies of h4text.html in two folders are
// two places) and by the tab's own name, which the tab's session storage
// keeps across reloads. While a tab lives it holds a lock of that name
// (Web Locks), so a record whose lock is free was left by a tab that is
// gone; a new tab of the same place offers it as the window offers a
// recovery copy. A tab that reloads gets its own record back; no tab ever
// writes another tab's record.
//
// IndexedDB holds the records ("work": the text, the flags, the names, the
// table; "images": the image as loaded and as changed, written only when it
// changed). IndexedDB is asynchronous, so what the last write has not kept
// when the page is being left goes synchronously into localStorage (the
// pending record) and is taken from there on the next start. Before every
// change the tab notes in localStorage that it has work not yet kept (the
// dirty mark), so a start can tell a record that is older than the work it
// stands for.
const DATABASE = "h4text";
const VERSION = 2;
const WORK = "work";
const IMAGES = "images";
// The one record of the first version of this page, shared by every tab.
const LEGACY_KEY = "current";

const TAB_PREFIX = "h4text-tab ";
const LOCK_PREFIX = "h4text-work ";
const PENDING_PREFIX = "h4text-pending ";
const DIRTY_PREFIX = "h4text-dirty ";

// How long a write waits while a command runs.
const STORE_DELAY_MS = 300;

// The page's place: two copies of the page are two places. For file: pages
// the browser shares one storage among all files; the path keeps them apart.
export function pagePlace(where = window.location) {
  let path = where.pathname;
  if (where.protocol !== "file:") path = path.replace(/\/index\.html$/, "/");
  return `${where.protocol}//${where.host}${path}`;
}

function randomName() {
  const bytes = crypto.getRandomValues(new Uint8Array(12));
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

function reasonOf(error) {
  if (!error) return "no reason given";
  return error.name && error.name !== "Error" ? `${error.name}: ${error.message}` : String(error.message ?? error);
}

// --- Bytes in localStorage -----------------------------------------------

function toBase64(bytes) {
  let text = "";
  for (let at = 0; at < bytes.length; at += 0x8000) {
    text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
  }
  return btoa(text);
}

function fromBase64(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

function sameBytes(a, b) {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  for (let i = 0; i < a.length; ++i) if (a[i] !== b[i]) return false;
  return true;
}

function readLocal(key) {
  try {
    const text = localStorage.getItem(key);
    return text === null ? null : JSON.parse(text);
  } catch {
    return null;
  }
}

// The localStorage keys that begin with `prefix`.
function localKeys(prefix) {
  const found = [];
  try {
    for (let i = 0; i < localStorage.length; ++i) {
      const key = localStorage.key(i);
      if (key !== null && key.startsWith(prefix)) found.push(key);
    }
  } catch {
    // No localStorage: nothing pending anywhere.
  }
  return found;
}

function removeLocal(key) {
  try {
    localStorage.removeItem(key);
  } catch {
    // Nothing to remove where there is no localStorage.
  }
}

// --- IndexedDB ------------------------------------------------------------

// Opens the database; rejects with the reason when it cannot. When another
// tab holds an older version open, `onBlocked` is called and the promise
// resolves to null at once: the page does not wait for that tab (the
// database, should it open later, is closed unused).
function openDatabase(onBlocked) {
  return new Promise((resolve, reject) => {
    let request;
    try {
      if (typeof indexedDB === "undefined" || indexedDB === null) {
        throw new DOMException("this browser offers no IndexedDB", "NotSupportedError");
      }
      request = indexedDB.open(DATABASE, VERSION);
    } catch (error) {
      reject(error);
      return;
    }
    request.onupgradeneeded = (event) => {
      const db = request.result;
      const upgrade = request.transaction;
      if (!db.objectStoreNames.contains(WORK)) db.createObjectStore(WORK);
      if (!db.objectStoreNames.contains(IMAGES)) db.createObjectStore(IMAGES);
      if (event.oldVersion === 1) {
        // The shared record of the first version becomes work left by a tab
        // of unknown place, offered to the next start. Its time is unknown;
        // it stands for the time it was found.
        const work = upgrade.objectStore(WORK);
        const get = work.get(LEGACY_KEY);
        get.onsuccess = () => {
          const old = get.result;
          if (!old) return;
          const { romLoaded, romCurrent, ...rest } = old;
          work.put({ ...rest, place: null, seq: 0, savedAt: Date.now() }, LEGACY_KEY);
          if (old.romName) upgrade.objectStore(IMAGES).put({ seq: 0, romLoaded, romCurrent }, LEGACY_KEY);
        };
      }
    };
    let blocked = false;
    request.onblocked = () => {
      blocked = true;
      onBlocked();
      resolve(null);
    };
    request.onsuccess = () => {
      if (blocked) request.result.close();
      else resolve(request.result);
    };
    request.onerror = () => reject(request.error);
  });
}

function requestResult(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function transactionDone(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error ?? new DOMException("the write was aborted", "AbortError"));
  });
}

// --- Locks ------------------------------------------------------------------

// Takes the lock `name` if nobody holds it; resolves to a function that
// releases it, or to null when it is held. Without Web Locks every lock is
// taken (a tab then cannot tell live tabs from gone ones, and offers
// nothing of theirs: see leftRecords).
function takeLock(name) {
  if (!navigator.locks) return Promise.resolve(() => {});
  return new Promise((resolve) => {
    navigator.locks
      .request(name, { ifAvailable: true }, (lock) => {
        if (!lock) {
          resolve(null);
          return undefined;
        }
        return new Promise((release) => resolve(release));
      })
      .catch(() => resolve(null));
  });
}

// --- The keeper ----------------------------------------------------------

// The page's side: collect(withImage) -> the work as session.stored() gives
// it (the image's bytes only `withImage`), with viewText, the editor's text; restore(work); offer(works) -> Promise of
// one "recover" | "discard" | "later" per piece of left work (each with
// savedAt, in milliseconds), asked as the window asks; warn(line) appends a
// Log line; timeText(ms) -> the time as the Log's lines about kept work
// word it; busy() -> a command runs.
export class WorkKeeper {
  constructor(page) {
    this.page = page;
    this.place = pagePlace();
    this.db = null;
    // Why the storage keeps nothing now (a Log line said so), or null.
    this.broken = null;
    this.seq = 0;
    this.keptSeq = 0;
    this.keptAt = 0;
    this.imageKept = null;
    this.imageChanged = true;
    this.timer = 0;
    this.writing = null;
    this.release = null;
    // A left record taken over on start: removed once this tab's own record
    // holds its work.
    this.adopted = null;
    // The dirty mark could not be written: the records say so.
    this.unmarked = false;
  }

  get key() {
    return `${this.place} ${this.tab}`;
  }

  // Opens the storage, takes this tab's name and puts back its work: its
  // own record after a reload, else (questions asked) what a gone tab of
  // this place left. The storage is opened and read at once; the work is
  // put back once `ready` resolves (the page's module is loaded).
  async start(ready = Promise.resolve()) {
    await this.claimTab();
    try {
      this.db = await openDatabase(() => {
        this.fail(
          "This browser's storage is held by another tab with an older version of this page open: " +
            "nothing of the work in this tab is kept there. Close that tab and reload this one.",
          "blocked",
        );
      });
    } catch (error) {
      this.fail(
        `This browser's storage cannot be opened (${reasonOf(error)}): nothing of the work in this tab is ` +
          "kept there; download the script and the image to keep them.",
        "unavailable",
      );
    }
    if (!this.db) return;
    this.db.onversionchange = () => {
      this.db.close();
      this.db = null;
      this.fail(
        "Another version of this page took over this browser's storage: the work in this tab is no longer " +
          "kept there. Reload the page.",
        "taken",
      );
    };
    const own = await this.readOwn();
    await ready;
    if (own) {
      this.restore(own.work);
      return;
    }
    await this.offerLeftWork();
  }

  // Puts `work` back; a record the module refuses is said in the Log, and
  // the page starts without it (the record stays for a later version).
  restore(work) {
    try {
      this.page.restore(work);
      return true;
    } catch (error) {
      this.page.warn(
        `Warning: The work kept in this browser's storage could not be put back (${reasonOf(error)}); ` +
          "the page starts without it.",
      );
      return false;
    }
  }

  async claimTab() {
    const tabKey = TAB_PREFIX + this.place;
    let tab = null;
    try {
      tab = sessionStorage.getItem(tabKey);
    } catch {
      tab = null;
    }
    // A duplicated tab starts with its original's session storage, name
    // included: the original holds the lock, so the copy takes a new name.
    if (tab) this.release = await takeLock(LOCK_PREFIX + `${this.place} ${tab}`);
    if (!tab || !this.release) {
      tab = randomName();
      this.release = await takeLock(LOCK_PREFIX + `${this.place} ${tab}`);
    }
    this.tab = tab;
    try {
      sessionStorage.setItem(tabKey, tab);
    } catch {
      // Without session storage a reload is a new tab: its work is offered
      // as work left by a tab that is gone.
    }
  }

  // This tab's record as IndexedDB and the pending record have it: the
  // newer of the two, as latestRecord picks it.
  async readOwn() {
    let stored = null;
    let image = null;
    try {
      const transaction = this.db.transaction([WORK, IMAGES], "readonly");
      [stored, image] = await Promise.all([
        requestResult(transaction.objectStore(WORK).get(this.key)),
        requestResult(transaction.objectStore(IMAGES).get(this.key)),
      ]);
    } catch (error) {
      this.fail(
        `This browser's storage could not be read (${reasonOf(error)}): this tab's earlier work is not ` +
          "restored, and nothing of the work in it is kept there.",
        "unreadable",
      );
      this.db = null;
      return null;
    }
    const durable = stored ? withImage(stored, image) : null;
    const pending = readLocal(PENDING_PREFIX + this.key);
    const dirty = readLocal(DIRTY_PREFIX + this.key);
    const record = latestRecord(durable, pending, dirty);
    if (!record) return null;
    // What IndexedDB holds counts as kept; anything newer is written again.
    this.keptSeq = durable?.seq ?? 0;
    this.keptAt = durable?.savedAt ?? 0;
    this.seq = Math.max(record.seq, dirty?.seq ?? 0, this.keptSeq);
    this.imageKept = durable ? imageOf(durable.work) : null;
    // A pending record's image is not kept in IndexedDB yet.
    this.imageChanged = record.source !== stored;
    if (this.seq !== this.keptSeq) this.scheduleStore(0);
    return { work: record.work };
  }

  // Every record of this place whose tab is gone is claimed (its lock
  // taken) and handed to the page's offer, newest first, which asks about
  // those that hold unsaved work all at once: the one to recover is taken
  // into this tab, those to discard (and those that hold nothing unsaved)
  // are deleted, the others are let go for a later start.
  async offerLeftWork() {
    if (!navigator.locks) return;
    let records;
    try {
      records = await this.leftRecords();
    } catch {
      return;
    }
    records.sort((a, b) => b.savedAt - a.savedAt);
    const claimed = [];
    for (const record of records) {
      const release = await takeLock(LOCK_PREFIX + record.key);
      if (release) claimed.push({ record, release });
    }
    if (claimed.length === 0) return;
    let answers;
    try {
      answers = await this.page.offer(claimed.map(({ record }) => ({ ...record.work, savedAt: record.savedAt })));
    } catch {
      answers = [];
    }
    for (let i = 0; i < claimed.length; ++i) {
      const { record, release } = claimed[i];
      if (answers[i] === "recover" && this.restore(record.work)) {
        this.adopted = { key: record.key, release };
        this.changed({ image: true });
        continue;
      }
      if (answers[i] === "discard") await this.remove(record.key);
      release();
    }
  }

  async leftRecords() {
    const transaction = this.db.transaction([WORK, IMAGES], "readonly");
    const works = transaction.objectStore(WORK);
    const images = transaction.objectStore(IMAGES);
    const [keys, values, imageKeys, imageValues] = await Promise.all([
      requestResult(works.getAllKeys()),
      requestResult(works.getAll()),
      requestResult(images.getAllKeys()),
      requestResult(images.getAll()),
    ]);
    const imageOfKey = new Map(imageKeys.map((key, i) => [String(key), imageValues[i]]));
    const left = [];
    const add = (key, durable) => {
      // A tab that went before its last write left the rest pending.
      const record = latestRecord(durable, readLocal(PENDING_PREFIX + key), readLocal(DIRTY_PREFIX + key));
      if (record) left.push({ key, ...record });
    };
    const stored = new Set();
    for (let i = 0; i < keys.length; ++i) {
      const key = String(keys[i]);
      const value = values[i];
      stored.add(key);
      if (key === this.key || !value) continue;
      if (value.place !== this.place && !(key === LEGACY_KEY && value.place === null)) continue;
      add(key, withImage(value, imageOfKey.get(key)));
    }
    // A tab that went before its first write left only its pending record.
    for (const key of localKeys(PENDING_PREFIX + this.place + " ")) {
      const name = key.slice(PENDING_PREFIX.length);
      if (name !== this.key && !stored.has(name)) add(name, null);
    }
    return left;
  }

  async remove(key) {
    if (!this.db) return;
    try {
      const transaction = this.db.transaction([WORK, IMAGES], "readwrite");
      transaction.objectStore(WORK).delete(key);
      transaction.objectStore(IMAGES).delete(key);
      await transactionDone(transaction);
      removeLocal(PENDING_PREFIX + key);
      removeLocal(DIRTY_PREFIX + key);
    } catch {
      // Left for a later start to offer again.
    }
  }

  // The work changed: typed (the image stays) or a command ran (it may
  // have changed the image). The first change since the last write is
  // noted before anything else (the dirty mark, synchronously), so that a
  // start that finds only older work says so; the write follows at once, or
  // as soon as the one under way is done, so that a tab killed right after
  // a change leaves it behind.
  changed({ image = false, delay = 0 } = {}) {
    if (image) this.imageChanged = true;
    if (!this.db) return;
    if (this.seq === this.keptSeq) {
      try {
        localStorage.setItem(DIRTY_PREFIX + this.key, JSON.stringify({ seq: this.seq + 1, at: Date.now() }));
      } catch (error) {
        // Nothing then tells the next start that this tab's last changes
        // were not kept: it says that it cannot know.
        this.unmarked = true;
        this.fail(
          `This browser's storage cannot note that the work in this tab changed (${reasonOf(error)}): ` +
            "a change made just before this tab closes may be lost, and the next start cannot tell.",
          "mark",
        );
      }
    }
    ++this.seq;
    if (!this.writing) this.scheduleStore(delay);
  }

  scheduleStore(delay) {
    clearTimeout(this.timer);
    this.timer = setTimeout(() => this.store(), delay);
  }

  // Writes what is not kept yet; resolves once it is (or has failed, which
  // a Log line says).
  async store() {
    clearTimeout(this.timer);
    while (this.writing) await this.writing;
    if (!this.db || this.seq === this.keptSeq) return;
    if (this.page.busy()) {
      this.scheduleStore(STORE_DELAY_MS);
      return;
    }
    this.writing = this.write().finally(() => {
      this.writing = null;
    });
    await this.writing;
  }

  async write() {
    const seq = this.seq;
    const savedAt = Date.now();
    // Typing leaves the image as it was: its bytes are not fetched.
    const work = this.page.collect(this.imageChanged);
    const { romLoaded, romCurrent, romOriginal, ...rest } = work;
    // A command may have changed the image, or left none.
    const image = imageOf(work);
    const imageDiffers = this.imageChanged && !sameImage(image, this.imageKept);
    try {
      const transaction = this.db.transaction([WORK, IMAGES], "readwrite");
      transaction.objectStore(WORK).put({ ...rest, place: this.place, seq, savedAt, unmarked: this.unmarked }, this.key);
      if (imageDiffers) {
        if (image) transaction.objectStore(IMAGES).put({ seq, romLoaded, romCurrent, romOriginal }, this.key);
        else transaction.objectStore(IMAGES).delete(this.key);
      }
      await transactionDone(transaction);
    } catch (error) {
      const what = this.keptAt
        ? `what changed since ${this.page.timeText(this.keptAt)} is no longer kept there`
        : "nothing of the work in this tab is kept there";
      const full = error?.name === "QuotaExceededError" ? "is full" : "refused the work";
      this.fail(
        `This browser's storage ${full} (${reasonOf(error)}): ${what}; ` +
          "download the script and the image to keep them.",
        "write",
      );
      return;
    }
    if (imageDiffers) this.imageKept = image;
    if (seq === this.seq) this.imageChanged = false;
    this.keptSeq = Math.max(this.keptSeq, seq);
    this.keptAt = savedAt;
    if (this.broken === "write") {
      this.broken = null;
      this.page.warn("The work in this tab is kept in this browser's storage again.");
    }
    const pending = readLocal(PENDING_PREFIX + this.key);
    if (pending && pending.seq <= seq) removeLocal(PENDING_PREFIX + this.key);
    if (this.keptSeq === this.seq) removeLocal(DIRTY_PREFIX + this.key);
    if (this.adopted) {
      const { key, release } = this.adopted;
      this.adopted = null;
      await this.remove(key);
      release();
    }
    // What changed while this write was under way goes next.
    if (this.seq !== this.keptSeq) this.scheduleStore(0);
  }

  // The page is being left: what the last write has not kept goes into
  // localStorage now, synchronously, where the next start finds it.
  keepNow() {
    clearTimeout(this.timer);
    if (this.seq === this.keptSeq || this.broken === "unavailable" || this.broken === "blocked") return;
    const work = this.page.collect(this.imageChanged);
    const { romLoaded, romCurrent, romOriginal, ...rest } = work;
    const pending = { ...rest, place: this.place, seq: this.seq, savedAt: Date.now(), unmarked: this.unmarked };
    if (this.imageChanged && !sameImage(imageOf(work), this.imageKept)) {
      pending.romLoaded = toBase64(romLoaded ?? new Uint8Array());
      pending.romCurrent = toBase64(romCurrent ?? new Uint8Array());
      if (romOriginal) pending.romOriginal = toBase64(romOriginal);
      pending.image = true;
    }
    pending.tableBytes = toBase64(rest.tableBytes ?? new Uint8Array());
    for (const field of OPTIONAL_BYTES) {
      if (rest[field]) pending[field] = toBase64(rest[field]);
    }
    try {
      localStorage.setItem(PENDING_PREFIX + this.key, JSON.stringify(pending));
    } catch {
      // The page is going: no Log to tell. The dirty mark makes the next
      // start say that what it restores is older.
    }
  }

  fail(line, why) {
    if (this.broken === why) return;
    this.broken = why;
    this.page.warn(`Warning: ${line}`);
  }
}

// The files of an open project a record keeps besides the table's bytes,
// where there is one.
const OPTIONAL_BYTES = ["projectBytes", "glossaryBytes"];

function imageOf(work) {
  return work.romName ? { loaded: work.romLoaded, current: work.romCurrent, original: work.romOriginal ?? null } : null;
}

function sameImage(a, b) {
  if (a === null || b === null) return a === b;
  return sameBytes(a.current, b.current) && sameBytes(a.loaded, b.loaded) && sameBytes(a.original, b.original);
}

function withImage(stored, image) {
  const work = { ...stored, keptAt: Math.floor((stored.savedAt ?? 0) / 1000), unsure: Boolean(stored.unmarked) };
  delete work.place;
  delete work.seq;
  delete work.savedAt;
  delete work.unmarked;
  if (image) {
    work.romLoaded = image.romLoaded;
    work.romCurrent = image.romCurrent;
    if (image.romOriginal) work.romOriginal = image.romOriginal;
  } else {
    // No image (or it was never kept): the rest of the work is, without it.
    withoutImage(work);
  }
  return { work, seq: stored.seq ?? 0, savedAt: stored.savedAt ?? 0, source: stored };
}

// Makes `work` hold no image, with no name, and not modified.
function withoutImage(work) {
  work.romName = "";
  work.romModified = false;
  work.romLoaded = new Uint8Array();
  work.romCurrent = new Uint8Array();
  delete work.romOriginal;
}

// The pending record over the stored one it is newer than.
function fromPending(pending, record) {
  const work = { ...pending, keptAt: Math.floor((pending.savedAt ?? 0) / 1000), unsure: Boolean(pending.unmarked) };
  delete work.place;
  delete work.seq;
  delete work.savedAt;
  delete work.unmarked;
  delete work.image;
  work.tableBytes = fromBase64(pending.tableBytes ?? "");
  for (const field of OPTIONAL_BYTES) {
    if (typeof pending[field] === "string") work[field] = fromBase64(pending[field]);
  }
  delete work.romOriginal;
  if (pending.image) {
    work.romLoaded = fromBase64(pending.romLoaded);
    work.romCurrent = fromBase64(pending.romCurrent);
    if (pending.romOriginal) work.romOriginal = fromBase64(pending.romOriginal);
  } else if (record?.work.romName) {
    work.romLoaded = record.work.romLoaded;
    work.romCurrent = record.work.romCurrent;
    if (record.work.romOriginal) work.romOriginal = record.work.romOriginal;
  } else {
    withoutImage(work);
  }
  return { work, seq: pending.seq, savedAt: pending.savedAt, source: pending };
}

// The newer of a tab's record as IndexedDB holds it (`durable`, from
// withImage, or null) and its pending record (`pending`, or null), or null
// when there is neither. When the tab's dirty mark (`dirty`, or null) says
// its work changed after that record, the record's work (a copy) carries
// keptAt and changedAt (seconds): what was changed later could not be kept,
// and the Log says so instead of the usual line. The record's `source` is
// the object it was read from.
function latestRecord(durable, pending, dirty) {
  const record = pending && (!durable || pending.seq > durable.seq) ? fromPending(pending, durable) : durable;
  if (!record || !(dirty && dirty.seq > record.seq)) return record;
  return {
    ...record,
    work: { ...record.work, keptAt: Math.floor(record.savedAt / 1000), changedAt: Math.floor(dirty.at / 1000) },
  };
}
