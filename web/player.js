// The player page: loads a show's files into kemu's memory, runs it, paints its screen,
// keeps the variable files it writes across reloads and offers the test interface
// window.kemu (done, screenshotPBM, console, soundLog, key).
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const picture = context.createImageData(640, 200);
  const status = document.getElementById('status');
  const messages = document.getElementById('messages');
  const breakButton = document.getElementById('break');
  const logDirectory = '/kemu-logs';
  let module = null;
  let heightFactor = 6 / 5;

  // The speaker: an AudioContext made at the first click or key (the autoplay rule), on
  // which kemu's samples are queued one after another, a little ahead of the present.
  const soundLead = 0.05;
  let audio = null;
  let soundCursor = 0;
  function startAudio() {
    if (audio && audio.state === 'suspended') audio.resume();
    if (audio || !window.AudioContext) return;
    audio = new AudioContext();
  }
  // 0 while the page's sound has not started, -1 when the browser has no WebAudio.
  function sampleRate() {
    if (audio) return audio.sampleRate;
    return window.AudioContext ? 0 : -1;
  }
  function queueSound(samples) {
    if (!audio) return;
    const buffer = audio.createBuffer(1, samples.length, audio.sampleRate);
    buffer.copyToChannel(samples, 0);
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    soundCursor = Math.max(soundCursor, audio.currentTime + soundLead);
    source.start(soundCursor);
    soundCursor += samples.length / audio.sampleRate;
  }
  addEventListener('pointerdown', startAudio, true);
  addEventListener('keydown', startAudio, true);

  // Variable files kept across reloads: IndexedDB holds the bytes each run wrote, under the
  // key [show, name]: the show's address (a served show) or its zip's or folder's name, and
  // the file's name relative to the show's folder. A kept file wins over the show's own.
  const forgetButton = document.getElementById('forget');
  const savedFiles = openSavedFiles();
  let database = null;
  let showKey = null;

  function openSavedFiles() {
    return new Promise((resolve) => {
      if (!window.indexedDB) { resolve(null); return; }
      const request = indexedDB.open('kemu-player', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('files');
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    });
  }

  // Every key [show, name] of one show: arrays sort after strings.
  const keysOfShow = (key) => IDBKeyRange.bound([key], [key, []]);

  // The kept files of show `key`, as { name, bytes }.
  async function savedFilesOf(key) {
    const db = await savedFiles;
    if (!db) return [];
    return new Promise((resolve) => {
      const store = db.transaction('files').objectStore('files');
      const names = store.getAllKeys(keysOfShow(key));
      const contents = store.getAll(keysOfShow(key));
      contents.onsuccess = () =>
        resolve(names.result.map((name, i) => ({ name: name[1], bytes: contents.result[i] })));
      contents.onerror = () => resolve([]);
    });
  }

  // The show the page plays or is about to: the Forget button tells whether it has kept files.
  async function knowShow(key) {
    showKey = key;
    const kept = await savedFilesOf(key);
    forgetButton.disabled = kept.length === 0;
    return kept;
  }

  // The run wrote /show/NAME: its bytes are kept at once (the put is committed now, not at
  // the end of the page's turn), so that a reload right after the write finds them.
  function fileWritten(path) {
    if (!database || !path.startsWith('/show/')) return;
    const name = path.slice('/show/'.length);
    const transaction = database.transaction('files', 'readwrite', { durability: 'strict' });
    transaction.objectStore('files').put(module.FS.readFile(path), [showKey, name]);
    transaction.onerror = () => { messages.textContent += `cannot keep ${name}: ${transaction.error}\n`; };
    if (transaction.commit) transaction.commit();
    forgetButton.disabled = false;
  }

  async function forgetSavedFiles() {
    const db = await savedFiles;
    if (!db || showKey === null) return;
    const transaction = db.transaction('files', 'readwrite');
    transaction.objectStore('files').delete(keysOfShow(showKey));
    transaction.oncomplete = () => {
      forgetButton.disabled = true;
      say('Saved files forgotten: the next run starts from the show\'s own files.');
    };
  }

  // The end of the show that plays or is about to: each show has a promise of its own.
  let settle;
  let done;
  let ended;
  function expectAnEnd() {
    ended = false;
    done = new Promise((resolve) => { settle = (code) => { ended = true; resolve(code); }; });
  }
  expectAnEnd();
  let running = false;
  // Times in milliseconds since navigation, for the measurements (bench/web_bench.mjs).
  let firstPicture = null;
  let runStarted = null;
  let runEnded = null;

  function say(text) { status.textContent = text; }

  // The biggest whole scale at which 640 x 200 LCD pixels fit the stage.
  function fitCanvas() {
    const full = document.fullscreenElement !== null;
    const width = full ? innerWidth : innerWidth - 24;
    const height = full ? innerHeight : innerHeight - 120;
    const scale = Math.max(1, Math.floor(Math.min(width / 640, height / (200 * heightFactor))));
    canvas.style.width = 640 * scale + 'px';
    canvas.style.height = Math.round(200 * scale * heightFactor) + 'px';
  }

  // Paints the screen's rows (80 bytes each, high bit first) in the two colours 0xRRGGBB.
  function present(bits, clear, set) {
    const pixels = picture.data;
    for (let i = 0; i < bits.length; i++) {
      const byte = bits[i];
      for (let bit = 0; bit < 8; bit++) {
        const colour = byte & (0x80 >> bit) ? set : clear;
        const at = (i * 8 + bit) * 4;
        pixels[at] = colour >> 16;
        pixels[at + 1] = (colour >> 8) & 255;
        pixels[at + 2] = colour & 255;
        pixels[at + 3] = 255;
      }
    }
    context.putImageData(picture, 0, 0);
    if (firstPicture === null) firstPicture = performance.now();
  }

  function readLog(name) {
    if (!module) return new Uint8Array(0);
    module._kemu_web_flush();
    try { return module.FS.readFile(logDirectory + '/' + name); } catch (e) { return new Uint8Array(0); }
  }

  function screenshotPBM() {
    if (!module) return new Uint8Array(0);
    const lengthAt = module._malloc(4);
    const at = module._kemu_web_screenshot_pbm(lengthAt);
    const length = module.HEAP32[lengthAt >> 2];
    module._free(lengthAt);
    return module.HEAPU8.slice(at, at + length);
  }

  function key(name) {
    if (!module) return false;
    const bytes = new TextEncoder().encode(name + '\0');
    const at = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, at);
    const taken = module._kemu_web_key(at) === 1;
    module._free(at);
    return taken;
  }

  // A key press on the page, taken as the window takes keys (its tables, in kemu).
  function pageKey(event) {
    if (!module || event.isComposing) return;
    const bytes = new TextEncoder().encode(event.key + '\0');
    const at = module._malloc(bytes.length);
    module.HEAPU8.set(bytes, at);
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
    if (module._kemu_web_page_key(at, modifiers) === 1) event.preventDefault();
    module._free(at);
  }
  canvas.addEventListener('keydown', pageKey);

  window.kemu = {
    get done() { return done; },
    screenshotPBM,
    console: () => readLog('console.log'),
    soundLog: () => new TextDecoder().decode(readLog('sound.log')),
    key,
    timing: () => ({ firstPictureMs: firstPicture, runStartedMs: runStarted, runEndedMs: runEnded }),
  };

  // The files of the show at the address: DIR/files.json lists them relative to DIR.
  async function filesFromServer(show) {
    const slash = show.lastIndexOf('/');
    const directory = slash < 0 ? '' : show.slice(0, slash + 1);
    const listed = await (await fetch(directory + 'files.json')).json();
    const files = [];
    for (const name of listed) {
      const response = await fetch(directory + name.split('/').map(encodeURIComponent).join('/'));
      if (!response.ok) throw new Error(`cannot load ${name}: ${response.status}`);
      files.push({ name, bytes: new Uint8Array(await response.arrayBuffer()) });
    }
    return { files, script: show.slice(slash + 1), key: servedShowKey(show) };
  }

  // A served show's key: the address of its directory.
  function servedShowKey(show) {
    const directory = show.slice(0, show.lastIndexOf('/') + 1);
    return 'served:' + new URL(directory || '.', location.href).pathname;
  }

  // The arguments kemu runs with: the browser's rules (--safe), the logs the page reads,
  // and the address's test settings.
  function argumentsFor(script) {
    const args = ['--safe', '--console=off', `--console-log=${logDirectory}/console.log`,
                  `--sound-log=${logDirectory}/sound.log`,
                  '--palette=' + document.getElementById('palette').value];
    if (params.get('clock') === 'virtual') args.push('--clock=virtual');
    if (params.has('keys')) args.push('--keys=' + params.get('keys'));
    if (params.has('maxtime')) args.push('--max-time=' + params.get('maxtime'));
    if (params.has('starttime')) args.push('--start-time=' + params.get('starttime'));
    args.push(script);
    return args;
  }

  function writeShowFile(fs, file) {
    let path = '/show';
    const parts = file.name.split('/');
    for (const part of parts.slice(0, -1)) {
      path += '/' + part;
      if (!fs.analyzePath(path).exists) fs.mkdir(path);
    }
    fs.writeFile(path + '/' + parts[parts.length - 1], file.bytes);
  }

  async function play(show) {
    say('Loading ' + show.script + ' ...');
    const kept = await knowShow(show.key);
    database = await savedFiles;
    module = await createKemu({
      print: (line) => console.log(line),
      printErr: (line) => { messages.textContent += line + '\n'; },
      kemuPresent: present,
      kemuSampleRate: sampleRate,
      kemuSound: queueSound,
      kemuEnded: (code) => finish(code),
      kemuFileWritten: fileWritten,
    });
    const fs = module.FS;
    fs.mkdir(logDirectory);
    fs.mkdir('/show');
    for (const file of [...show.files, ...kept]) writeShowFile(fs, file);
    fs.chdir('/show');
    breakButton.disabled = false;
    say('Playing ' + show.script);
    canvas.focus();
    runStarted = performance.now();
    running = true;
    try {
      module.callMain(argumentsFor(show.script));
    } catch (error) {
      if (!(error && error.name === 'ExitStatus')) throw error;
    }
  }

  function finish(code) {
    running = false;
    runEnded = performance.now();
    breakButton.disabled = true;
    say(`${code === 0 ? 'Ended' : 'Ended with status ' + code}.`);
    settle(code);
  }

  // A zip's files, read with the browser's own inflater (no library).
  async function filesFromZip(blob) {
    const data = new Uint8Array(await blob.arrayBuffer());
    const view = new DataView(data.buffer);
    let end = data.length - 22;
    while (end >= 0 && view.getUint32(end, true) !== 0x06054b50) end--;
    if (end < 0) throw new Error('not a zip file');
    const count = view.getUint16(end + 10, true);
    let at = view.getUint32(end + 16, true);
    const files = [];
    for (let i = 0; i < count; i++) {
      const method = view.getUint16(at + 10, true);
      const packedSize = view.getUint32(at + 20, true);
      const nameLength = view.getUint16(at + 28, true);
      const extra = view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
      const local = view.getUint32(at + 42, true);
      const name = new TextDecoder().decode(data.subarray(at + 46, at + 46 + nameLength));
      at += 46 + nameLength + extra;
      if (name.endsWith('/')) continue;
      const start = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
      let bytes = data.subarray(start, start + packedSize);
      if (method === 8) {
        const stream = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('deflate-raw'));
        bytes = new Uint8Array(await new Response(stream).arrayBuffer());
      }
      files.push({ name, bytes });
    }
    return localShow(files, 'zip:' + (blob.name || 'zip'));
  }

  // The folder all the files are in, if they are in one.
  function commonFolder(files) {
    const first = files.length ? files[0].name.split('/')[0] + '/' : '';
    if (first.length > 1 && files.every((file) => file.name.startsWith(first))) return first;
    return '';
  }

  // A show from the user's disk, without the folder all its files are in. Its key is `key`
  // (a zip's), else the name of that folder, else its script's.
  function localShow(files, key) {
    const folder = commonFolder(files);
    const show = withScript(files.map((file) => ({ name: file.name.slice(folder.length), bytes: file.bytes })));
    show.key = key || 'folder:' + (folder.slice(0, -1) || show.script);
    return show;
  }

  // The show's script: the one .KEM file at the top, else the first in name order.
  function withScript(files) {
    const scripts = files.map((file) => file.name).filter((name) => /\.kem$/i.test(name)).sort();
    const top = scripts.filter((name) => !name.includes('/'));
    const script = top[0] || scripts[0];
    if (!script) throw new Error('no .KEM script in it');
    return { files, script };
  }

  async function filesFromPicked(list) {
    const files = [];
    for (const file of list)
      files.push({ name: file.webkitRelativePath || file.name,
                   bytes: new Uint8Array(await file.arrayBuffer()) });
    return localShow(files, null);
  }

  async function filesFromDrop(items) {
    const files = [];
    async function walk(entry, prefix) {
      if (entry.isFile) {
        const file = await new Promise((ok, fail) => entry.file(ok, fail));
        files.push({ name: prefix + entry.name, bytes: new Uint8Array(await file.arrayBuffer()) });
      } else if (entry.isDirectory) {
        const reader = entry.createReader();
        for (;;) {
          const batch = await new Promise((ok, fail) => reader.readEntries(ok, fail));
          if (!batch.length) break;
          for (const child of batch) await walk(child, prefix + entry.name + '/');
        }
      }
    }
    const entries = [...items].map((item) => item.webkitGetAsEntry()).filter(Boolean);
    if (entries.length === 1 && entries[0].isFile && /\.zip$/i.test(entries[0].name))
      return filesFromZip(await new Promise((ok, fail) => entries[0].file(ok, fail)));
    for (const entry of entries) await walk(entry, '');
    return localShow(files, null);
  }

  // Shows start one after another. A new one ends the show that plays, with a Ctrl-Break as
  // the Break button gives, and plays in a new instance of kemu once that one has ended.
  let starts = Promise.resolve();
  function start(loading) {
    starts = starts.then(async () => {
      if (running) {
        key('ctrl-break');
        await done;
      }
      if (ended) expectAnEnd();
      try {
        await play(await loading);
      } catch (error) {
        say(String(error.message || error));
        settle(2);
      }
    });
  }

  document.getElementById('pick-folder').addEventListener('change', (event) =>
    start(filesFromPicked(event.target.files)));
  document.getElementById('pick-zip').addEventListener('change', (event) =>
    start(filesFromZip(event.target.files[0])));
  addEventListener('dragover', (event) => { event.preventDefault(); document.body.classList.add('dragging'); });
  addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    start(filesFromDrop(event.dataTransfer.items));
  });
  forgetButton.addEventListener('click', forgetSavedFiles);
  breakButton.addEventListener('click', () => { key('ctrl-break'); canvas.focus(); });
  document.getElementById('full-screen').addEventListener('click', () =>
    document.getElementById('stage').requestFullscreen());
  addEventListener('resize', fitCanvas);
  document.addEventListener('fullscreenchange', fitCanvas);
  fitCanvas();
  if (params.has('palette')) document.getElementById('palette').value = params.get('palette');

  const exported = document.querySelector('meta[name="kemu-show"]').content;
  const show = params.get('show') || exported;
  if (show) {
    knowShow(servedShowKey(show));
    const loading = filesFromServer(show);
    if (params.get('autostart') === '1') start(loading);
    else {
      say('Click or press a key to play ' + show);
      // The page's own controls (Forget, the pickers, the palette) are used before playing.
      const begin = (event) => {
        if (event.target.closest && event.target.closest('#controls')) return;
        removeEventListener('keydown', begin);
        removeEventListener('click', begin);
        start(loading);
      };
      addEventListener('keydown', begin);
      addEventListener('click', begin);
    }
  }
})();
