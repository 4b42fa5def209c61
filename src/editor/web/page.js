// The editor's page: a view of the editor session (the WebAssembly module), as the desktop
// windows are. It draws the controls from the session's table, hands every click, edit and file
// to the session, and shows what the session then holds and the messages it showed.
//
// The files: a file the user picks is copied into the module's in-memory files and loaded from
// there; a patch writes that copy, and the page then writes it back into the user's file where
// the browser lets a page do so (a file handle, after the user's permission), else downloads it.
// Each file is known by a key that outlives the page: a saved file handle's id, or its name with
// the fingerprint of everything but its stats. Its restore points are journals in the
// origin-private file system, brought into memory before an action and their new bytes appended
// after it, under the journal's Web Lock, so that two tabs never write one journal at once.
'use strict';

const page = {
  core: null,
  controls: null,
  view: null,
  // The file loaded: {path, key, journal, name, handle, zipped, zipName}
  file: null,
  loads: 0,
  outputs: 0,
  opfs: null,
  busy: false,
};

const $ = (id) => document.getElementById(id);

function call(name, ...args) {
  return page.core.ccall(name, 'string', args.map((a) => (typeof a === 'number' ? 'number' : 'string')), args);
}

// ---- messages -------------------------------------------------------------------------------

let messageQueue = Promise.resolve();

// Shows each message in a modal box, one after another; resolves once the last is dismissed.
function showMessages(messages) {
  for (const message of messages) {
    messageQueue = messageQueue.then(() => new Promise((resolve) => {
      const box = $('message');
      $('message-title').textContent = message.title;
      $('message-text').textContent = forPage(message.text);
      box.addEventListener('close', () => resolve(), { once: true });
      box.showModal();
      $('message-ok').focus();
    }));
  }
  return messageQueue;
}

function say(text) { $('outcome').textContent = text; }

// After a failed load no file is loaded: nothing is said of one.
function forgetFile() {
  page.file = null;
  $('identity').textContent = '';
  $('digests').textContent = '';
  say('');
}

// The session speaks of the page's in-memory files by their paths there, and of the state folder
// and the command-line tool as a desktop program does; the page names them as a page user sees
// them.
function forPage(text) {
  return text
    .replace(/\/(files|imports|out)\/\d+\//g, '')
    .replace(/\/state\/zentrax(\/[^\s'"]*)?/g, 'this browser\'s private storage for this page')
    .replace(/^zentrax-stats undo (.*) --force /gm, 'on a computer, zentrax-stats undo $1 --force ');
}

// ---- drawing --------------------------------------------------------------------------------

const fieldInputs = [];
let patchButton = null;

function buildWindow() {
  const root = $('window');
  root.textContent = '';
  const labels = new Map();
  for (const c of page.controls.controls) {
    let element;
    if (c.kind === 'label') {
      element = document.createElement('div');
      element.className = 'label';
      element.textContent = c.text;
    } else if (c.kind === 'pathField') {
      element = document.createElement('input');
      element.type = 'text';
      element.readOnly = true;
      element.className = 'path';
    } else if (c.kind === 'button') {
      element = document.createElement('button');
      element.type = 'button';
      element.textContent = c.text;
      element.addEventListener('click', () => clicked(c.id));
      if (c.id === 284) patchButton = element;
    } else if (c.kind === 'panel') {
      element = document.createElement('ul');
      element.className = 'panel';
      element.tabIndex = 0;
      element.setAttribute('role', 'list');
    } else {
      element = valueField(c);
    }
    element.id = 'c' + c.id;
    element.dataset.id = c.id;
    Object.assign(element.style, { left: c.x + 'px', top: c.y + 'px', width: c.w + 'px', height: c.h + 'px' });
    if (c.kind !== 'label' && c.kind !== 'valueField') element.setAttribute('aria-label', c.name);
    if (c.description && c.kind !== 'valueField') element.setAttribute('aria-description', c.description);
    if (c.kind === 'label') labels.set(c.id, element);
    root.appendChild(element);
  }
  fitFieldFont();
  fitLabelFonts(labels);
  root.dataset.ready = 'true';
}

// Labels keep the places the window gives them, and the page's font may be wider than the one
// those places were drawn for: each label gets the largest size, up to the page's own, at which
// its text stays whole in its place. A column header's words must also stand over their columns
// of value fields: it gets the largest size at which each does, or the one where they come
// nearest. The sizes follow the browser's zoom, as every length here does.
const kSmallestLabelSize = 7;

function fitLabelFonts(labels) {
  const fields = [...document.querySelectorAll('.value')];
  for (const element of labels.values()) {
    const base = parseFloat(getComputedStyle(element).fontSize);
    const columns = headerColumns(element, fields);
    let best = null;
    // A header stands over the fields' columns: only its own place bounds it.
    const right = columns ? element.offsetLeft + element.offsetWidth : roomRight(element, fields);
    for (let size = base; size >= kSmallestLabelSize; size -= 0.25) {
      element.style.fontSize = size + 'px';
      // A header is one line by its style: only its width and columns are judged.
      const whole = textStaysWithin(element, right, !columns);
      const miss = columns ? columnMiss(element, columns) : 0;
      if (whole && miss === 0) { best = size; break; }
      if (whole && (best === null || miss < best.miss)) best = { size, miss };
    }
    if (best === null) element.style.fontSize = kSmallestLabelSize + 'px';
    else element.style.fontSize = (typeof best === 'number' ? best : best.size) + 'px';
  }
}

// Where a label's room ends on the right: its own edge, or the first value field beside it, as a
// row label's place runs on under the fields of its row.
function roomRight(label, fields) {
  let right = label.offsetLeft + label.offsetWidth;
  const top = label.offsetTop;
  const bottom = top + label.offsetHeight;
  for (const f of fields) {
    if (f.offsetTop < bottom && f.offsetTop + f.offsetHeight > top && f.offsetLeft > label.offsetLeft) {
      right = Math.min(right, f.offsetLeft);
    }
  }
  return right;
}

// Whether every line of the label's text stands left of right and, when asked, within the
// label's height.
function textStaysWithin(label, right, withinHeight) {
  const frame = label.offsetParent.getBoundingClientRect();
  const box = label.getBoundingClientRect();
  const range = document.createRange();
  range.selectNodeContents(label);
  for (const line of range.getClientRects()) {
    if (line.right - frame.left > right + 0.5) return false;
    if (withinHeight && line.bottom > box.bottom + 0.5) return false;
  }
  return true;
}

// The x ranges of the value fields in the grid row just below a header label whose text has
// column words after its title ("Motor:  standart  red ..."); null for any other label.
function headerColumns(label, fields) {
  if (!/^\S+:\s+\S/.test(label.textContent) || label.textContent.includes('\n')) return null;
  const top = label.offsetTop;
  const below = fields.filter((f) => f.offsetTop > top);
  if (below.length === 0) return null;
  const row = Math.min(...below.map((f) => f.offsetTop));
  const columns = below.filter((f) => f.offsetTop === row && f.offsetLeft < label.offsetLeft + label.offsetWidth)
    .map((f) => [f.offsetLeft, f.offsetLeft + f.offsetWidth])
    .sort((a, b) => a[0] - b[0]);
  const words = label.textContent.trim().split(/\s+/).length - 1;
  return columns.length === words ? columns : null;
}

// How far, in pixels summed over the words, the header's column words stand off their columns.
function columnMiss(label, columns) {
  const text = label.firstChild;
  const origin = label.offsetParent.getBoundingClientRect().left;
  const scale = label.offsetParent.getBoundingClientRect().width / label.offsetParent.offsetWidth;
  let miss = 0;
  let column = -1;
  for (const match of label.textContent.matchAll(/\S+/g)) {
    if (column >= 0) {
      const range = document.createRange();
      range.setStart(text, match.index);
      range.setEnd(text, match.index + match[0].length);
      const box = range.getBoundingClientRect();
      const left = (box.left - origin) / scale;
      const right = (box.right - origin) / scale;
      const [from, to] = columns[column];
      if (right < from) miss += from - right;
      else if (left > to) miss += left - to;
    }
    ++column;
  }
  return miss;
}

// The largest font (up to the page's own) in which the widest number of the field's range fits
// its text box: a word field takes a narrow face where the system has one, and its size is
// narrowed until five digits show whole, as on the desktop.
const narrowFaces = '"Arial Narrow", "Liberation Sans Narrow", "Nimbus Sans Narrow", "DejaVu Sans Condensed", ';

function fitFieldFont() {
  const input = fieldInputs[0];
  const style = getComputedStyle(input);
  const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) - 1;
  const context = document.createElement('canvas').getContext('2d');
  const fit = (digits, family) => {
    let size = parseFloat(style.fontSize);
    for (; size > 6; size -= 0.5) {
      context.font = size + 'px ' + family;
      if (context.measureText(digits).width <= room) break;
    }
    return size + 'px';
  };
  const byteFont = fit('255', style.fontFamily);
  const wordFamily = narrowFaces + style.fontFamily;
  const wordFont = fit('65535', wordFamily);
  for (const field of fieldInputs) {
    if (/0\.\.255$/.test(field.getAttribute('aria-description'))) {
      field.style.fontSize = byteFont;
    } else {
      field.style.fontFamily = wordFamily;
      field.style.fontSize = wordFont;
    }
  }
}

// A value field: a text box (typing $1F must stay $1F) with arrows that step it.
function valueField(c) {
  const box = document.createElement('span');
  box.className = 'value';
  const input = document.createElement('input');
  input.type = 'text';
  input.inputMode = 'text';
  input.spellcheck = false;
  input.autocomplete = 'off';
  input.setAttribute('aria-label', c.name);
  input.setAttribute('aria-description', c.description);
  input.dataset.stat = c.stat;
  input.addEventListener('input', () => edited(c.stat, input.value));
  input.addEventListener('keydown', (event) => {
    const steps = { ArrowUp: 1, ArrowDown: -1, PageUp: 10, PageDown: -10 }[event.key];
    if (steps === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    step(c.stat, steps);
  });
  input.addEventListener('wheel', (event) => {
    if (document.activeElement !== input || event.deltaY === 0) return;
    event.preventDefault();
    step(c.stat, event.deltaY < 0 ? 1 : -1);
  }, { passive: false });
  const arrows = document.createElement('span');
  arrows.className = 'arrows';
  for (const [text, steps] of [['▲', 1], ['▼', -1]]) {
    const arrow = document.createElement('button');
    arrow.type = 'button';
    arrow.tabIndex = -1;
    arrow.textContent = text;
    arrow.setAttribute('aria-hidden', 'true');
    arrow.addEventListener('mousedown', (event) => { event.preventDefault(); input.focus(); step(c.stat, steps); });
    arrows.appendChild(arrow);
  }
  box.append(input, arrows);
  fieldInputs[c.stat] = input;
  return box;
}

function step(stat, steps) {
  const input = fieldInputs[stat];
  input.value = call('zx_step', stat, input.value, steps);
  edited(stat, input.value);
}

function edited(stat, text) {
  if (page.core === null) return;
  page.core.ccall('zx_set_field', null, ['number', 'string'], [stat, text]);
  render(false);
}

function fillList(list, lines) {
  list.textContent = '';
  for (const line of lines) {
    const item = document.createElement('li');
    item.textContent = forPage(line);
    list.appendChild(item);
  }
}

// Shows what the session holds; the fields' texts too unless the user is typing in them.
function render(texts = true) {
  const view = JSON.parse(call('zx_view'));
  page.view = view;
  const path = page.file && page.file.zipped && view.path === page.file.path
    ? page.file.zipName + ' › ' + page.file.name : forPage(view.path);
  $('c3').value = path;
  $('c3').title = path;
  view.fields.forEach((field, stat) => {
    const input = fieldInputs[stat];
    if (texts && input.value !== field.text) input.value = field.text;
    input.classList.toggle('edited', field.mark === 'edited');
    input.classList.toggle('warning', field.mark === 'warning');
    input.classList.toggle('conflict', field.mark === 'conflict');
    input.title = forPage(field.tip);
  });
  fillList($('c301'), view.pending);
  fillList($('c306'), view.history);
  document.body.dataset.state = view.state;
  return view.messages;
}

// ---- the files --------------------------------------------------------------------------------

const stateFolder = '/state/zentrax';

async function openPrivateStorage() {
  try {
    if (!navigator.storage || !navigator.storage.getDirectory || !navigator.locks) throw new Error('absent');
    const root = await navigator.storage.getDirectory();
    page.opfs = await root.getDirectoryHandle('restore-points', { create: true });
    $('storage').textContent = 'Restore points are kept in this browser\'s private storage for this page, one journal per file; "clear restore points" removes them.';
  } catch (error) {
    page.opfs = null;
    $('storage').textContent = 'This browser gives the page no private storage here: restore points last only until the tab is closed.';
  }
}

function journalNames(journal) { return [journal + '.journal', journal + '.1.journal']; }

function readMemory(path) {
  try { return page.core.FS.readFile(path); } catch (error) { return null; }
}

// Brings a file's journals from private storage into memory; returns what was brought.
async function journalsIn(journal) {
  const brought = new Map();
  for (const name of journalNames(journal)) {
    const path = stateFolder + '/' + name;
    let bytes = null;
    try {
      const handle = await page.opfs.getFileHandle(name);
      bytes = new Uint8Array(await (await handle.getFile()).arrayBuffer());
    } catch (error) {
      if (error.name !== 'NotFoundError') throw error;
    }
    if (bytes === null) {
      if (readMemory(path) !== null) page.core.FS.unlink(path);
    } else {
      page.core.FS.writeFile(path, bytes);
    }
    brought.set(name, bytes);
  }
  return brought;
}

function startsWith(bytes, start) {
  if (start.length > bytes.length) return false;
  for (let i = 0; i < start.length; ++i) if (bytes[i] !== start[i]) return false;
  return true;
}

// Takes a file's journals from memory back to private storage: what an action appended is
// appended; a segment that was started afresh (the one before it retired) is written whole.
async function journalsOut(journal, brought) {
  let wrote = false;
  for (const name of journalNames(journal)) {
    const now = readMemory(stateFolder + '/' + name);
    const before = brought.get(name);
    if (now === null || (before && before.length === now.length && startsWith(now, before))) continue;
    const handle = await page.opfs.getFileHandle(name, { create: true });
    const appending = before && startsWith(now, before);
    const writable = await handle.createWritable({ keepExistingData: Boolean(appending) });
    if (appending) {
      await writable.seek(before.length);
      await writable.write(now.subarray(before.length));
    } else {
      await writable.write(now);
    }
    await writable.close();
    wrote = true;
  }
  if (wrote && journalNews) journalNews.postMessage({ journal });
}

// Tabs tell each other of the points they record, so that a tab showing the same file says its
// list is behind (the list is read again with the next load, patch or undo, as on the desktop).
const journalNews = typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel('zentrax-journals');
if (journalNews) {
  journalNews.onmessage = (event) => {
    if (page.file && event.data && event.data.journal === page.file.journal) {
      say('Another tab recorded a restore point of ' + page.file.name +
        ': the list here shows it after the next load, patch or undo.');
    }
  };
}

// Runs an action of the session on a file's journals: one writer per journal across tabs.
async function withJournal(journal, action) {
  if (page.opfs === null || !journal) return action();
  return navigator.locks.request('zentrax-journal-' + journal, async () => {
    const brought = await journalsIn(journal);
    const result = action();
    try {
      await journalsOut(journal, brought);
    } catch (error) {
      // The action is done and its restore point is in memory: the user is told it will not
      // outlive the tab, and the action's outcome stands.
      page.journalTrouble = error && error.message ? error.message : String(error);
    }
    return result;
  });
}

// The message for a restore point that could not be kept, if the last action left one.
function journalTroubleMessages() {
  if (!page.journalTrouble) return [];
  const text = 'the restore point could not be kept in this browser\'s private storage (' +
    page.journalTrouble + '); it lasts until this tab is closed';
  page.journalTrouble = null;
  return [{ title: 'attention', text }];
}

// Saved file handles, so that a file picked again after a reload is known as the same file.
function handleStore(mode, work) {
  return new Promise((resolve, reject) => {
    const request = indexedDB.open('zentrax-files', 1);
    request.onupgradeneeded = () => request.result.createObjectStore('handles', { keyPath: 'id' });
    request.onerror = () => reject(request.error);
    request.onsuccess = () => {
      const transaction = request.result.transaction('handles', mode);
      const result = work(transaction.objectStore('handles'));
      transaction.oncomplete = () => resolve(result.result);
      transaction.onerror = () => reject(transaction.error);
    };
  });
}

async function keyOfHandle(handle) {
  try {
    const saved = await handleStore('readonly', (store) => store.getAll());
    for (const entry of saved) {
      if (entry.handle.kind === 'file' && await entry.handle.isSameEntry(handle)) return 'handle:' + entry.id;
    }
    const id = crypto.randomUUID ? crypto.randomUUID() : String(Date.now()) + Math.random();
    await handleStore('readwrite', (store) => store.put({ id, handle, name: handle.name }));
    return 'handle:' + id;
  } catch (error) {
    return null;
  }
}

// ---- .zip: one .nes inside ------------------------------------------------------------------

async function unzipOneNes(bytes) {
  const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  let end = -1;
  for (let i = bytes.length - 22; i >= Math.max(0, bytes.length - 22 - 65535); --i) {
    if (data.getUint32(i, true) === 0x06054b50) { end = i; break; }
  }
  if (end < 0) throw new Error('it is not a ZIP archive');
  const count = data.getUint16(end + 10, true);
  let at = data.getUint32(end + 16, true);
  const found = [];
  for (let i = 0; i < count; ++i) {
    if (at + 46 > bytes.length || data.getUint32(at, true) !== 0x02014b50) throw new Error('its list of files is damaged');
    const method = data.getUint16(at + 10, true);
    const packed = data.getUint32(at + 20, true);
    const size = data.getUint32(at + 24, true);
    const nameLength = data.getUint16(at + 28, true);
    const extra = data.getUint16(at + 30, true);
    const comment = data.getUint16(at + 32, true);
    const local = data.getUint32(at + 42, true);
    const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
    if (/\.nes$/i.test(name) && !name.endsWith('/')) found.push({ name, method, packed, size, local });
    at += 46 + nameLength + extra + comment;
  }
  if (found.length !== 1) {
    throw new Error(found.length === 0 ? 'it holds no .nes file' : 'it holds ' + found.length + ' .nes files, not one');
  }
  const entry = found[0];
  if (entry.size > maxRomFileSize) return null;
  if (entry.local + 30 > bytes.length || data.getUint32(entry.local, true) !== 0x04034b50) throw new Error('the .nes file in it is damaged');
  const start = entry.local + 30 + data.getUint16(entry.local + 26, true) + data.getUint16(entry.local + 28, true);
  const packed = bytes.subarray(start, start + entry.packed);
  let out;
  if (entry.method === 0) {
    out = packed;
  } else if (entry.method === 8 && typeof DecompressionStream !== 'undefined') {
    const stream = new Blob([packed]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
    out = new Uint8Array(await new Response(stream).arrayBuffer());
  } else {
    throw new Error('it is packed in a way this browser cannot unpack');
  }
  if (out.length !== entry.size) throw new Error('the .nes file in it is damaged');
  return { name: entry.name.split('/').pop(), bytes: out };
}

// ---- actions ----------------------------------------------------------------------------------

async function busy(work) {
  if (page.busy) return;
  page.busy = true;
  document.body.dataset.busy = 'true';
  try {
    await work();
  } catch (error) {
    await showMessages([{ title: 'Error!', text: 'the page failed: ' + (error && error.message ? error.message : error) }]);
  } finally {
    page.busy = false;
    await messageQueue;
    document.body.dataset.busy = 'false';
  }
}

// The largest file a load reads, as on the desktop; a larger one is no dump of the game.
const maxRomFileSize = 16 * 1024 * 1024;

// A file larger than any dump is refused unread: the session is handed a file of one byte more
// than it reads (its content never written), so that its message and state are the desktop's.
async function loadTooLarge(path) {
  page.core.FS.writeFile(path, new Uint8Array(0));
  page.core.FS.truncate(path, maxRomFileSize + 1);
  forgetFile();
  call('zx_load', path);
  page.core.FS.unlink(path);
  await showMessages(render());
}

// A file the page could not read, or an archive it could not unpack, fails like a file the
// session cannot read (the path field names it, nothing is loaded), with the page's reason.
async function loadUnreadable(path, reason) {
  forgetFile();
  call('zx_load', path);
  const messages = render().map((message) => (message.text.startsWith('Cant read file')
    ? { title: message.title, text: 'Cant read file\n' + reason } : message));
  await showMessages(messages);
}

// Loads a picked or dropped file (and its handle, where the browser gives one).
async function loadPicked(file, handle) {
  const started = performance.now();
  await busy(async () => {
    const number = ++page.loads;
    const folder = '/files/' + number;
    page.core.FS.mkdirTree(folder);
    if (file.size > maxRomFileSize) {
      await loadTooLarge(folder + '/' + file.name);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      await loadUnreadable(folder + '/' + file.name, file.name + ': ' + error.message);
      return;
    }
    let name = file.name;
    let zipped = false;
    if (/\.zip$/i.test(name)) {
      try {
        const inner = await unzipOneNes(bytes);
        if (inner === null) {
          await loadTooLarge(folder + '/' + file.name);
          return;
        }
        bytes = inner.bytes;
        name = inner.name;
        zipped = true;
      } catch (error) {
        await loadUnreadable(folder + '/' + file.name, file.name + ': ' + error.message);
        return;
      }
    }
    const path = folder + '/' + name;
    page.core.FS.writeFile(path, bytes);
    let key = handle && !zipped ? await keyOfHandle(handle) : null;
    const fingerprint = call('zx_fingerprint', path);
    if (key === null) key = 'name:' + (zipped ? file.name + '/' : '') + name + ':' + fingerprint;
    page.core.ccall('zx_name_file', 'number', ['string', 'string'], [path, key]);
    const journal = call('zx_journal_name', key);
    page.file = { path, key, journal, name, handle: zipped ? null : handle, zipped, zipName: zipped ? file.name : null };
    await withJournal(journal, () => call('zx_load', path));
    const messages = render();
    $('identity').textContent = key.startsWith('handle:')
      ? 'This page knows ' + name + ' by the file itself: its restore points follow it whatever it is called.'
      : 'This page knows ' + name + ' by its name and the fingerprint of everything but its stats (' +
        fingerprint.slice(0, 12) + '…): a copy under the same name shares its restore points.';
    const digests = JSON.parse(call('zx_digests'));
    $('digests').textContent = digests.sha1 ? 'CRC32 ' + digests.crc32 + ', MD5 ' + digests.md5 + ', SHA-1 ' + digests.sha1 : '';
    // How long from the file chosen to its stats shown, for the benchmark (bench/web_page.py).
    document.body.dataset.loadMs = String(performance.now() - started);
    say(zipped ? name + ' unpacked from ' + file.name + '; "patch rom" downloads the patched ' + name + '.' : '');
    await showMessages(messages);
  });
}

function download(bytes, name, type = 'application/octet-stream') {
  const url = URL.createObjectURL(new Blob([bytes], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = name;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Before a patch the in-memory copy takes what the user's file holds now, so that a stat another
// program changed since the load is seen (and kept, or refused as a conflict).
async function refreshFromHandle(file) {
  if (!file.handle) return;
  try {
    const bytes = new Uint8Array(await (await file.handle.getFile()).arrayBuffer());
    const held = readMemory(file.path);
    if (held === null || held.length !== bytes.length || !startsWith(held, bytes)) page.core.FS.writeFile(file.path, bytes);
  } catch (error) {
    // The file is gone or unreadable: the patch then works on the copy and says where it went.
  }
}

// Hands the patched (or undone) copy to the user: into their file where allowed, else as a download.
async function deliver(file, mayWrite) {
  const bytes = readMemory(file.path);
  if (bytes === null) return;
  if (file.handle && mayWrite) {
    try {
      const writable = await file.handle.createWritable();
      await writable.write(bytes);
      await writable.close();
      say(file.name + ' was written in place.');
      return;
    } catch (error) {
      download(bytes, file.name);
      say(file.name + ' could not be written in place (' + error.message + '); the patched file was downloaded as ' + file.name + '.');
      return;
    }
  }
  download(bytes, file.name);
  say(file.zipped
    ? 'The patched ' + file.name + ' (from ' + file.zipName + ') was downloaded; the archive is as it was.'
    : 'The patched file was downloaded as ' + file.name + (file.handle ? ' (writing in place was not allowed).' : ': this browser does not let a page write into the file.'));
}

async function permissionToWrite(file) {
  if (!file || !file.handle || !file.handle.requestPermission) return false;
  try {
    return (await file.handle.requestPermission({ mode: 'readwrite' })) === 'granted';
  } catch (error) {
    return false;
  }
}

// "patch rom" and "undo last patch": the same road, the session's action in between.
async function writeAction(action) {
  await busy(async () => {
    const file = page.file;
    const mayWrite = await permissionToWrite(file);
    if (file) await refreshFromHandle(file);
    patchButton.disabled = action === 'zx_patch';
    const status = await withJournal(file ? file.journal : null, () => call(action));
    const messages = render().concat(journalTroubleMessages());
    if (status === 'done' && file) await deliver(file, mayWrite);
    else say('');
    await showMessages(messages);
    patchButton.disabled = false;
  });
}

function baseName(name) { return name.replace(/\.[^.]*$/, ''); }

async function outputAction(action, extension, type) {
  await busy(async () => {
    const name = (page.file ? baseName(page.file.name) : 'zentrax') + '.' + extension;
    const path = '/out/' + (++page.outputs) + '/' + name;
    page.core.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    const status = call(action, path);
    const messages = render();
    if (status === 'done') {
      const bytes = readMemory(path);
      if (bytes !== null) {
        download(bytes, name, type);
        say(name + ' was downloaded.');
      }
    }
    await showMessages(messages);
  });
}

async function importPicked(file) {
  await busy(async () => {
    const path = '/imports/' + (++page.outputs) + '/' + file.name;
    page.core.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
    page.core.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()));
    call('zx_import', path);
    await showMessages(render());
  });
}

async function pickRom() {
  if (window.showOpenFilePicker) {
    let handle;
    try {
      [handle] = await window.showOpenFilePicker({
        id: 'zentrax-rom',
        types: [{ description: 'rom file (*.nes)', accept: { 'application/octet-stream': ['.nes', '.zip'] } }],
      });
    } catch (error) {
      if (error.name === 'AbortError') return;  // cancelled: nothing changes
      $('rom-input').click();
      return;
    }
    await loadPicked(await handle.getFile(), handle);
    return;
  }
  $('rom-input').click();
}

function clicked(id) {
  switch (id) {
    case 4: pickRom(); break;
    case 284: writeAction('zx_patch'); break;
    case 307: writeAction('zx_undo'); break;
    case 302: {
      const format = $('patch-format').value;
      outputAction('zx_save_patch', format, 'application/octet-stream');
      break;
    }
    case 303: {
      const format = $('export-format').value;
      outputAction('zx_export', format, format === 'csv' ? 'text/csv' : 'application/json');
      break;
    }
    case 304: $('import-input').click(); break;
    default: break;
  }
}

async function clearHistory() {
  if (page.opfs === null) return;
  if (!window.confirm('Remove every restore point this page keeps in this browser? Undo will then know none of the patches made so far.')) return;
  const names = [];
  for await (const name of page.opfs.keys()) names.push(name);
  for (const name of names) {
    await navigator.locks.request('zentrax-journal-' + name.replace(/(\.1)?\.journal$/, ''), () => page.opfs.removeEntry(name));
  }
  say('Every restore point was removed.');
}

// ---- start ------------------------------------------------------------------------------------

async function start() {
  page.core = await createZentraxCore();
  page.core.FS.mkdirTree(stateFolder);
  page.controls = JSON.parse(call('zx_controls'));
  buildWindow();
  await openPrivateStorage();
  render();
  $('rom-input').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) loadPicked(file, null);
  });
  $('import-input').addEventListener('change', (event) => {
    const file = event.target.files[0];
    event.target.value = '';
    if (file) importPicked(file);
  });
  $('clear-history').addEventListener('click', clearHistory);
  document.addEventListener('keydown', (event) => {
    if (!(event.ctrlKey || event.metaKey) || event.altKey || $('message').open) return;
    const key = event.key.toLowerCase();
    if (key === 'o' && !event.shiftKey) { event.preventDefault(); clicked(4); }
    else if (key === 's' && event.shiftKey) { event.preventDefault(); clicked(302); }
    else if (key === 's') { event.preventDefault(); if (!patchButton.disabled) clicked(284); }
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    const item = event.dataTransfer.items && event.dataTransfer.items[0];
    let handle = null;
    if (item && item.getAsFileSystemHandle) {
      try { handle = await item.getAsFileSystemHandle(); } catch (error) { handle = null; }
    }
    const file = handle && handle.kind === 'file' ? await handle.getFile() : event.dataTransfer.files[0];
    if (file) loadPicked(file, handle && handle.kind === 'file' ? handle : null);
  });
  // Installed as an app, the page is what the system opens .nes and .zip files with.
  if ('launchQueue' in window) {
    window.launchQueue.setConsumer(async (launch) => {
      const handle = launch.files && launch.files[0];
      if (handle && handle.kind === 'file') loadPicked(await handle.getFile(), handle);
    });
  }
  if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
    navigator.serviceWorker.register('service-worker.js').catch(() => {});
  }
  // Milliseconds from the navigation's start to a page ready for a file, for the benchmark.
  document.body.dataset.readyMs = String(performance.now());
  document.body.dataset.ready = 'true';
}

start();
