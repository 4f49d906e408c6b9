// Browser tests of the web player: Debian's chromium, driven by puppeteer-core, plays shows
// from a local server on 127.0.0.1, and each gives the native kemu's screen, console bytes,
// sound log and exit status under --safe; a key ends a real-clock wait; the canvas shows the
// screen's pixels in the chosen palette; variable files outlive a reload until forgotten;
// the speaker reaches WebAudio as the native recording's wave, also when the first click
// comes during the run.
// Usage: node web_player_test.mjs WEB_BUILD_DIR NATIVE_KEMU SOURCE_DIR
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import puppeteer from 'puppeteer-core';

const [webBuild, nativeKemu, sourceDir] = process.argv.slice(2).map((p) => path.resolve(p));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'kemu-web-'));
const failures = [];
const fail = (text) => { failures.push(text); console.log('FAIL: ' + text); };

// Cases: the tour and the e2e screen, sound and key cases that a page can give the same run
// (their options are screenshots, sound logs and keys only).
function cases() {
  const found = [{ name: 'tour', input: path.join(sourceDir, 'examples/tour'), script: 'tour.kem', keys: null }];
  for (const area of ['screen', 'sound', 'keys']) {
    const areaDir = path.join(sourceDir, 'tests/e2e', area);
    if (!fs.existsSync(areaDir)) continue;
    for (const name of fs.readdirSync(areaDir).sort()) {
      const argsFile = path.join(areaDir, name, 'args');
      if (!fs.existsSync(argsFile)) continue;
      const lines = fs.readFileSync(argsFile, 'utf8').split('\n').filter(Boolean);
      const options = lines.filter((line) => line.startsWith('--'));
      const scripts = lines.filter((line) => !line.startsWith('--'));
      const usable = options.every((o) => /^--(screenshot=[^/]*\.pbm|sound-log=|keys=)/.test(o));
      if (!usable || scripts.length !== 1) continue;
      const keys = options.find((o) => o.startsWith('--keys='));
      found.push({ name: `${area}/${name}`, input: path.join(areaDir, name, 'input'),
                   script: scripts[0], keys: keys ? keys.slice('--keys='.length) : null });
    }
  }
  return found;
}

function listFiles(dir, prefix = '') {
  const names = [];
  for (const entry of fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => a.name < b.name ? -1 : 1)) {
    const relative = prefix + entry.name;
    if (entry.isDirectory()) names.push(...listFiles(path.join(dir, entry.name), relative + '/'));
    else names.push(relative);
  }
  return names;
}

function nativeRun(testCase, dir) {
  const args = ['--headless', '--clock=virtual', '--console=off', '--safe',
                '--console-log=' + path.join(work, 'n.console'), '--sound-log=' + path.join(work, 'n.sound'),
                '--screenshot=' + path.join(work, 'n.pbm')];
  if (testCase.keys !== null) args.push('--keys=' + testCase.keys);
  for (const f of ['n.console', 'n.sound', 'n.pbm']) fs.rmSync(path.join(work, f), { force: true });
  const run = spawnSync(nativeKemu, [...args, testCase.script], { cwd: dir });
  const read = (f) => fs.existsSync(path.join(work, f)) ? fs.readFileSync(path.join(work, f)) : Buffer.alloc(0);
  return { status: run.status, console: read('n.console'), sound: read('n.sound').toString(), pbm: read('n.pbm') };
}

// Serves `root` on 127.0.0.1 as any static server would: no special headers.
function serve(root) {
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                  '.css': 'text/css', '.json': 'application/json' };
  const server = http.createServer((request, response) => {
    const file = path.join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function launchOptions() {
  // The browsers' autoplay rule as users meet it: sound only after a click or a key.
  const args = ['--headless', '--disable-gpu', '--autoplay-policy=user-gesture-required', '--disable-quic', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--user-data-dir=' + fs.mkdtempSync(path.join(os.tmpdir(), 'kemu-chromium-'))];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return { executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new', args };
}

async function pageRun(browser, base, show, query) {
  const page = await browser.newPage();
  await page.goto(`${base}/index.html?show=${encodeURIComponent(show)}&${query}`);
  await page.waitForFunction(() => window.kemu !== undefined);
  const status = await page.evaluate(() => window.kemu.done);
  const result = await page.evaluate(() => ({
    pbm: Array.from(window.kemu.screenshotPBM()),
    console: Array.from(window.kemu.console()),
    sound: window.kemu.soundLog(),
  }));
  return { page, status, pbm: Buffer.from(result.pbm), console: Buffer.from(result.console), sound: result.sound };
}

async function sameRunsAsNative(browser, base) {
  for (const testCase of cases()) {
    const dir = path.join(work, 'root', 'shows', testCase.name);
    fs.cpSync(testCase.input, dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'files.json'), JSON.stringify(listFiles(dir)));
    const native = nativeRun(testCase, dir);
    // The native run may have written files: the page gets the show as it was.
    fs.rmSync(dir, { recursive: true });
    fs.cpSync(testCase.input, dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'files.json'), JSON.stringify(listFiles(dir)));
    let query = 'clock=virtual&autostart=1';
    if (testCase.keys !== null) query += '&keys=' + encodeURIComponent(testCase.keys);
    const web = await pageRun(browser, base, `shows/${testCase.name}/${testCase.script}`, query);
    await web.page.close();
    const problems = [];
    if (web.status !== native.status) problems.push(`status ${web.status}, native ${native.status}`);
    if (!web.pbm.equals(native.pbm)) problems.push('screen differs');
    if (!web.console.equals(native.console)) problems.push('console differs');
    if (web.sound !== native.sound) problems.push('sound log differs');
    if (problems.length) fail(`${testCase.name}: ${problems.join(', ')}`);
    else console.log(`ok: ${testCase.name}`);
  }
}

// kemu --export-web writes a folder whose page plays the show without show= in its address.
async function exportedFolderPlays(browser, base) {
  const tour = path.join(sourceDir, 'examples/tour');
  const exported = path.join(work, 'root', 'exported');
  const run = spawnSync(nativeKemu, ['--export-web', exported, path.join(tour, 'tour.kem')]);
  if (run.status !== 0) return fail(`--export-web ended with ${run.status}: ${run.stderr}`);
  const copy = path.join(work, 'tour-copy');
  fs.cpSync(tour, copy, { recursive: true });
  const native = nativeRun({ script: 'tour.kem', keys: null }, copy);
  const page = await browser.newPage();
  await page.goto(`${base}/exported/index.html?clock=virtual&autostart=1`);
  await page.waitForFunction(() => window.kemu !== undefined);
  const status = await page.evaluate(() => window.kemu.done);
  const pbm = Buffer.from(await page.evaluate(() => Array.from(window.kemu.screenshotPBM())));
  const bytes = Buffer.from(await page.evaluate(() => Array.from(window.kemu.console())));
  await page.close();
  if (status !== native.status || !pbm.equals(native.pbm) || !bytes.equals(native.console))
    fail('the exported tour does not play as the native one');
  else console.log('ok: the exported folder plays its show');
}

// Without a web build beside it (nor an installed one), --export-web says how to make one.
function exportWithoutWebBuild() {
  const bin = path.join(work, 'lonely', 'bin');
  fs.mkdirSync(bin, { recursive: true });
  fs.copyFileSync(nativeKemu, path.join(bin, 'kemu'));
  fs.chmodSync(path.join(bin, 'kemu'), 0o755);
  const run = spawnSync(path.join(bin, 'kemu'),
                        ['--export-web', path.join(work, 'nowhere'), path.join(sourceDir, 'examples/tour/tour.kem')]);
  const said = run.stderr.toString();
  if (run.status !== 2 || !said.includes('./build.sh web') || fs.existsSync(path.join(work, 'nowhere')))
    fail(`--export-web without a web build ended with ${run.status}, said: ${said}`);
  else console.log('ok: --export-web without a web build says to build one');
}

// On the real clock a key ends a long wait, a loop that reads the keyboard in an expression
// and a loop that only computes (Ctrl-Break), while the page goes on answering: the page gets
// its turn in each of them.
async function keyEndsRealClockWait(browser, base) {
  const waits = [
    { name: 'wait', body: 'wait 30000\n', key: 'x' },
    { name: 'keyloop', body: ':w\nif key=0 then w\n', key: 'x' },
    { name: 'busy', body: ':l\nb=b+1\ngoto l\n', key: 'ctrl-break' },
  ];
  for (const { name, body, key } of waits) {
    const dir = path.join(work, 'root', 'shows', 'waiting-' + name);
    fs.mkdirSync(dir, { recursive: true });
    fs.writeFileSync(path.join(dir, 'w.kem'), 'a=1\ndebug a\n' + body + 'a=2\ndebug a\n');
    fs.writeFileSync(path.join(dir, 'files.json'), '["w.kem"]');
    const page = await browser.newPage();
    await page.goto(`${base}/index.html?show=shows/waiting-${name}/w.kem&autostart=1`);
    await page.waitForFunction(() => window.kemu !== undefined);
    await page.waitForFunction(() => new TextDecoder().decode(window.kemu.console()).includes('a=1'));
    const before = Buffer.from(await page.evaluate(() => Array.from(window.kemu.console()))).toString();
    await page.evaluate((k) => window.kemu.key(k), key);
    const status = await page.evaluate(() => window.kemu.done);
    const after = Buffer.from(await page.evaluate(() => Array.from(window.kemu.console()))).toString();
    await page.close();
    // A Ctrl-Break ends the run where it is; any other key lets the script go on to a=2.
    const ended = key === 'ctrl-break' ? !after.includes('a=2') : after.includes('a=2');
    if (status !== 0 || before.includes('a=2') || !ended)
      fail(`${key} did not end the real-clock ${name} (status ${status}, console ${JSON.stringify(after)})`);
    else console.log(`ok: ${key} ends a real-clock ${name}`);
  }
}

// Keys pressed on the page type what the same keys type in the window: an arrow, a function
// key with Shift, Ctrl with a letter and a character, each read by the script, give the
// console the native run gives for the same keys from --keys.
async function pageKeysTypeAsTheWindow(browser, base) {
  const dir = path.join(work, 'root', 'shows', 'pagekeys');
  fs.mkdirSync(dir, { recursive: true });
  const script = 'a=1\ndebug a\n' +
    'for i=1 to 4\nwait 30000\nk=key\ndebug k\nnext i\n';
  fs.writeFileSync(path.join(dir, 'k.kem'), script);
  fs.writeFileSync(path.join(dir, 'files.json'), '["k.kem"]');
  const native = nativeRun({ script: 'k.kem', keys: '@100 up +100 ctrl-b +100 "Q" +100 f2' }, dir);
  const page = await browser.newPage();
  await page.goto(`${base}/index.html?show=shows/pagekeys/k.kem&autostart=1`);
  await page.waitForFunction(() => window.kemu !== undefined);
  await page.waitForFunction(() => new TextDecoder().decode(window.kemu.console()).includes('a=1'));
  await page.focus('#screen');
  const count = async () => (Buffer.from(await page.evaluate(() => Array.from(window.kemu.console())))
    .toString().match(/k=/g) || []).length;
  const presses = [['ArrowUp'], ['Control', 'b'], ['Shift', 'Q'], ['F2']];
  for (let i = 0; i < presses.length; i++) {
    const keys = presses[i];
    for (const held of keys.slice(0, -1)) await page.keyboard.down(held);
    await page.keyboard.press(keys[keys.length - 1]);
    for (const held of keys.slice(0, -1).reverse()) await page.keyboard.up(held);
    while ((await count()) < i + 1) await new Promise((resolve) => setTimeout(resolve, 20));
  }
  const status = await page.evaluate(() => window.kemu.done);
  const bytes = Buffer.from(await page.evaluate(() => Array.from(window.kemu.console())));
  await page.close();
  if (status !== native.status || !bytes.equals(native.console))
    fail(`page keys typed ${JSON.stringify(bytes.toString())}, the native run ${JSON.stringify(native.console.toString())}`);
  else console.log('ok: page keys type as the window\'s keys');
}

// The canvas shows the screen's pixels in the palette the address chose.
async function canvasShowsThePalette(browser, base) {
  const name = 'screen/drawing_with_the_pen';
  const page = await browser.newPage();
  await page.goto(`${base}/index.html?show=shows/${name}/t.kem&clock=virtual&autostart=1&palette=green`);
  await page.waitForFunction(() => window.kemu !== undefined);
  await page.evaluate(() => window.kemu.done);
  const mismatches = await page.evaluate(() => {
    const pbm = window.kemu.screenshotPBM();
    const header = 'P4\n640 200\n'.length;
    const pixels = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 200).data;
    let wrong = 0;
    for (let i = 0; i < 640 * 200; i++) {
      const lit = (pbm[header + (i >> 3)] & (0x80 >> (i & 7))) !== 0;
      // The green palette: lit pixels 33FF33, the others black.
      const expected = lit ? [0x33, 0xff, 0x33] : [0, 0, 0];
      if (expected.some((value, channel) => pixels[i * 4 + channel] !== value)) wrong++;
    }
    return wrong;
  });
  await page.close();
  if (mismatches) fail(`the canvas differs from the screen in ${mismatches} pixels`);
  else console.log('ok: the canvas shows the screen in the chosen palette');
}

const consoleText = async (page) =>
  Buffer.from(await page.evaluate(() => Array.from(window.kemu.console()))).toString();

function serveShow(name, files) {
  const dir = path.join(work, 'root', 'shows', name);
  fs.mkdirSync(dir, { recursive: true });
  for (const [file, bytes] of Object.entries(files)) fs.writeFileSync(path.join(dir, file), bytes);
  fs.writeFileSync(path.join(dir, 'files.json'), JSON.stringify(Object.keys(files)));
  return dir;
}

// A variable file the run writes is kept in the browser: reloaded (in the same profile) at
// once after the write, while the run still waits, the page plays the kept file in place of
// the served one, and a file no server has comes back too; forgotten, the served one plays
// again. count.val holds n=5: the first run makes n=6, and m=10 from nothing (extra.val
// cannot be opened yet); the second reads the kept 6 and 10.
async function variableFilesOutliveAReload(browser, base) {
  serveShow('kept', {
    'c.kem': 'read count.val,n,n\nread extra.val,m,m\nn=n+1\nm=m+10\n' +
      'write count.val,n,n\nwrite extra.val,m,m\ndebug n\ndebug m\nwait 30000\n',
    'count.val': Buffer.from([0x4b, 0x4d, 5, 0]),
  });
  const copy = path.join(work, 'kept-copy');
  fs.cpSync(path.join(work, 'root', 'shows', 'kept'), copy, { recursive: true });
  const native = spawnSync(nativeKemu, ['--headless', '--safe', '--clock=virtual', '--console=off', 'c.kem'],
                           { cwd: copy });
  const page = await browser.newPage();
  const runs = [];
  const runOnce = async (load) => {
    await load();
    await page.waitForFunction(() => window.kemu !== undefined);
    await page.waitForFunction(() => /m=\d+\r\n/.test(new TextDecoder().decode(window.kemu.console())));
    const text = await consoleText(page);
    runs.push(`${text.match(/n=\d+/)} ${text.match(/m=\d+/)}`);
    return page.evaluate(() => document.getElementById('forget').disabled);
  };
  const firstForgetDisabled = await runOnce(() => page.goto(`${base}/index.html?show=shows/kept/c.kem&autostart=1`));
  // The first run's diagnostic, as the native run's standard error has it.
  const said = await page.evaluate(() => document.getElementById('messages').textContent);
  await runOnce(() => page.reload());
  await page.click('#forget');
  await page.waitForFunction(() => document.getElementById('forget').disabled);
  await runOnce(() => page.reload());
  await page.close();
  const expected = ['n=6 m=10', 'n=7 m=20', 'n=6 m=10'];
  if (JSON.stringify(runs) !== JSON.stringify(expected) || firstForgetDisabled)
    fail(`kept variable files: runs gave ${JSON.stringify(runs)}, not ${JSON.stringify(expected)}` +
         (firstForgetDisabled ? '; Forget stayed disabled after a write' : ''));
  else if (said !== native.stderr.toString())
    fail(`the page said ${JSON.stringify(said)}, the native run ${JSON.stringify(native.stderr.toString())}`);
  else console.log('ok: variable files outlive a reload until forgotten');
}

// A zip of `files` (name: bytes), stored without compression.
function zipOf(files) {
  const crc32 = (bytes) => {
    let crc = ~0;
    for (const byte of bytes) {
      crc ^= byte;
      for (let bit = 0; bit < 8; bit++) crc = (crc >>> 1) ^ (0xedb88320 & -(crc & 1));
    }
    return ~crc >>> 0;
  };
  const locals = [];
  const central = [];
  let offset = 0;
  for (const [name, content] of Object.entries(files)) {
    const bytes = Buffer.from(content);
    const nameBytes = Buffer.from(name);
    const header = Buffer.alloc(30);
    header.writeUInt32LE(0x04034b50, 0);
    header.writeUInt16LE(20, 4);
    header.writeUInt32LE(crc32(bytes), 14);
    header.writeUInt32LE(bytes.length, 18);
    header.writeUInt32LE(bytes.length, 22);
    header.writeUInt16LE(nameBytes.length, 26);
    const entry = Buffer.alloc(46);
    entry.writeUInt32LE(0x02014b50, 0);
    entry.writeUInt16LE(20, 4);
    entry.writeUInt16LE(20, 6);
    header.copy(entry, 16, 14, 26);
    entry.writeUInt16LE(nameBytes.length, 28);
    entry.writeUInt32LE(offset, 42);
    locals.push(header, nameBytes, bytes);
    central.push(entry, nameBytes);
    offset += header.length + nameBytes.length + bytes.length;
  }
  const directory = Buffer.concat(central);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(Object.keys(files).length, 8);
  end.writeUInt16LE(Object.keys(files).length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

// A show opened from a zip keeps its variable files under the zip's name: count.val holds
// n=5, so the first run gives n=6, and the same zip opened again after a reload reads the
// kept 6 and gives n=7.
async function zipShowKeepsItsFiles(browser, base) {
  const zip = path.join(work, 'counting.zip');
  fs.writeFileSync(zip, zipOf({
    'counting/c.kem': 'read count.val,n,n\nn=n+1\nwrite count.val,n,n\ndebug n\n',
    'counting/count.val': Buffer.from([0x4b, 0x4d, 5, 0]),
  }));
  const page = await browser.newPage();
  const runs = [];
  for (const load of [() => page.goto(`${base}/index.html`), () => page.reload()]) {
    await load();
    await page.waitForFunction(() => window.kemu !== undefined);
    await (await page.$('#pick-zip')).uploadFile(zip);
    runs.push(`${await page.evaluate(() => window.kemu.done)} ${(await consoleText(page)).match(/n=\d+/)}`);
  }
  await page.close();
  const expected = ['0 n=6', '0 n=7'];
  if (JSON.stringify(runs) !== JSON.stringify(expected))
    fail(`a zip's kept files: runs gave ${JSON.stringify(runs)}, not ${JSON.stringify(expected)}`);
  else console.log('ok: a show from a zip keeps its variable files under its name');
}

// A show opened while another plays ends that one and plays in its place, on the same page:
// a served show waiting 30 s on the real clock, then a zip through the picker.
async function secondShowTakesOver(browser, base) {
  const dir = path.join(work, 'root', 'shows', 'first');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'f.kem'), 'a=1\ndebug a\nwait 30000\na=2\ndebug a\n');
  fs.writeFileSync(path.join(dir, 'files.json'), '["f.kem"]');
  const zip = path.join(work, 'second.zip');
  fs.writeFileSync(zip, zipOf({ 'second/s.kem': 'z=7\ndebug z\n' }));
  const page = await browser.newPage();
  await page.goto(`${base}/index.html?show=shows/first/f.kem&autostart=1`);
  await page.waitForFunction(() => window.kemu !== undefined);
  await page.waitForFunction(() => new TextDecoder().decode(window.kemu.console()).includes('a=1'));
  await (await page.$('#pick-zip')).uploadFile(zip);
  await page.waitForFunction(() => new TextDecoder().decode(window.kemu.console()).includes('z=7'));
  const status = await page.evaluate(() => window.kemu.done);
  const shown = await consoleText(page);
  await page.close();
  if (status !== 0 || shown.includes('a=') || !shown.includes('z=7'))
    fail(`a second show did not take over (status ${status}, console ${JSON.stringify(shown)})`);
  else console.log('ok: a show opened while another plays takes its place');
}

// A show waiting for a click is not started by the page's own controls (choosing a palette,
// forgetting kept files come before playing), and is by a click on the screen.
async function controlsDoNotStartAShow(browser, base) {
  serveShow('waiting-for-a-click', { 'w.kem': 'a=3\ndebug a\n' });
  const page = await browser.newPage();
  await page.goto(`${base}/index.html?show=shows/waiting-for-a-click/w.kem`);
  await page.waitForFunction(() => window.kemu !== undefined);
  await page.click('#palette');
  await page.keyboard.press('Escape');
  // Long enough for a started show to have printed; a slow machine could only pass wrongly.
  await new Promise((resolve) => setTimeout(resolve, 500));
  const early = await consoleText(page);
  const waiting = await page.evaluate(() => document.getElementById('status').textContent);
  await page.click('#screen');
  const status = await page.evaluate(() => window.kemu.done);
  const shown = await consoleText(page);
  await page.close();
  if (early !== '' || !waiting.startsWith('Click or press a key') || status !== 0 || !shown.includes('a=3'))
    fail(`the controls started a waiting show (${JSON.stringify(early)}, ${JSON.stringify(waiting)}) or the screen did not (${status}, ${JSON.stringify(shown)})`);
  else console.log('ok: the page\'s controls do not start a waiting show; a click on the screen does');
}

// Captures in the page what reaches WebAudio: every AudioContext (made at 44100 Hz, the
// native WAV's rate, so that the two waves can be compared sample for sample) and the
// samples of every buffer started on it.
function captureSound(page) {
  return page.evaluateOnNewDocument(() => {
    const captured = { contexts: [], chunks: [], heard: false };
    window.capturedSound = captured;
    const NativeContext = window.AudioContext;
    window.AudioContext = class extends NativeContext {
      constructor(options) {
        super({ ...options, sampleRate: 44100 });
        captured.contexts.push(this);
      }
    };
    const start = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      const samples = Float32Array.from(this.buffer.getChannelData(0));
      captured.chunks.push(samples);
      if (samples.some((x) => x !== 0)) captured.heard = true;
      return start.apply(this, args);
    };
  });
}

// The captured sound as 16-bit samples, as the WAV recorder rounds them, and the state and
// rate of the page's AudioContext.
async function capturedSound(page) {
  return page.evaluate(() => {
    const { contexts, chunks } = window.capturedSound;
    const pcm = [];
    for (const chunk of chunks)
      for (const x of chunk) pcm.push(Math.round(Math.max(-1, Math.min(1, x)) * 32767));
    return { contexts: contexts.map((c) => ({ state: c.state, rate: c.sampleRate })), pcm };
  });
}

function wavSamples(file) {
  const bytes = fs.readFileSync(file);
  const data = bytes.indexOf('data', 12);
  const samples = [];
  for (let at = data + 8; at + 1 < bytes.length; at += 2) samples.push(bytes.readInt16LE(at));
  return samples;
}

// Where a tone's wave first passes a level well above rounding, and how long it sounds from
// there (to its last sample that is not silence).
function toneIn(samples) {
  const onset = samples.findIndex((x) => Math.abs(x) > 200);
  let last = samples.length - 1;
  while (last > onset && samples[last] === 0) last--;
  return { onset, length: onset < 0 ? 0 : last - onset + 1 };
}

// The show started by a real click plays the speaker on a running AudioContext, and from the
// tone's first sample on the wave is the native recording's (to a rounding of the 16-bit
// samples) as long as both sound. Live sound plays on the real clock only, where the note's
// length is counted in the timer's ticks from wherever the clock stands, so it may end a
// tick sooner or later than on the native run's virtual clock; the two must agree over at
// least half the native tone.
async function speakerSoundsAsTheNativeWave(browser, base) {
  const dir = serveShow('tone', { 't.kem': 'play "T120 L16 O5 C"\n' });
  const wav = path.join(work, 'tone.wav');
  spawnSync(nativeKemu, ['--headless', '--safe', '--clock=virtual', '--console=off', '--audio=' + wav, 't.kem'],
            { cwd: dir });
  const native = wavSamples(wav);
  const page = await browser.newPage();
  await captureSound(page);
  await page.goto(`${base}/index.html?show=shows/tone/t.kem`);
  await page.waitForFunction(() => window.kemu !== undefined);
  await page.click('#screen');
  const status = await page.evaluate(() => window.kemu.done);
  const web = await capturedSound(page);
  await page.close();
  const nativeTone = toneIn(native);
  const webTone = toneIn(web.pcm);
  // The last samples before the shorter tone's end are its fade-out.
  const compared = Math.min(nativeTone.length, webTone.length) - 30;
  let worst = 0;
  for (let i = -5; i < compared; i++)
    worst = Math.max(worst, Math.abs(web.pcm[webTone.onset + i] - native[nativeTone.onset + i]));
  const context = web.contexts[0] || {};
  const problems = [];
  if (status !== 0) problems.push(`status ${status}`);
  if (web.contexts.length !== 1 || context.state !== 'running' || context.rate !== 44100)
    problems.push(`AudioContexts ${JSON.stringify(web.contexts)}`);
  if (webTone.onset < 0 || compared < nativeTone.length / 2)
    problems.push(`tone of ${webTone.length} samples against the native ${nativeTone.length}`);
  if (worst > 2) problems.push(`the wave differs from the native one by up to ${worst}`);
  if (problems.length) fail('the speaker in WebAudio: ' + problems.join(', '));
  else console.log(`ok: the speaker reaches WebAudio as the native wave (${compared} samples alike)`);
}

// A show that started without a click or key (autostart, as a dropped one) is silent at
// first, since the browser allows no sound yet; the first click during the run starts the
// speaker, and the tone sounding then is heard at its pitch (1193182 / divisor Hz).
async function soundStartsAtAClickDuringTheRun(browser, base) {
  serveShow('late', { 'l.kem': 'a=1\ndebug a\nmusic "O5C"\nwait 30000\nmusic "R"\n' });
  const page = await browser.newPage();
  await captureSound(page);
  await page.goto(`${base}/index.html?show=shows/late/l.kem&autostart=1`);
  await page.waitForFunction(() => window.kemu !== undefined);
  await page.waitForFunction(() => window.kemu.soundLog().includes(' on '));
  const before = await page.evaluate(() => window.capturedSound.contexts.length);
  await page.click('#screen');
  const heard = await page.waitForFunction(() => window.capturedSound.heard, { timeout: 10000 })
    .then(() => true, () => false);
  await page.evaluate(() => window.kemu.key('x'));
  const status = await page.evaluate(() => window.kemu.done);
  const divisor = Number((await page.evaluate(() => window.kemu.soundLog())).match(/ on (\d+)/)[1]);
  const said = await page.evaluate(() => document.getElementById('messages').textContent);
  const web = await capturedSound(page);
  await page.close();
  // The pitch from the periods between the first and the last rising zero crossing.
  const tone = toneIn(web.pcm);
  const rising = [];
  for (let i = tone.onset + 1; i < tone.onset + tone.length - 30; i++)
    if (web.pcm[i - 1] < 0 && web.pcm[i] >= 0) rising.push(i);
  const measuredHz = (rising.length - 1) / ((rising[rising.length - 1] - rising[0]) / 44100);
  const expectedHz = 1193182 / divisor;
  const problems = [];
  if (before !== 0) problems.push('sound started before any click');
  if (!heard) problems.push('no sound after the click');
  if (status !== 0) problems.push(`status ${status}`);
  if (said) problems.push(`the page said ${JSON.stringify(said)}`);
  if (web.contexts.length !== 1 || web.contexts[0].state !== 'running')
    problems.push(`AudioContexts ${JSON.stringify(web.contexts)}`);
  if (heard && !(Math.abs(measuredHz - expectedHz) <= expectedHz * 0.005))
    problems.push(`the tone sounds at ${measuredHz.toFixed(1)} Hz, not ${expectedHz.toFixed(1)} Hz`);
  if (problems.length) fail('a click during the run: ' + problems.join(', '));
  else console.log(`ok: a click during the run starts the speaker (${measuredHz.toFixed(1)} Hz)`);
}

const root = path.join(work, 'root');
fs.mkdirSync(root);
for (const file of ['index.html', 'player.js', 'player.css', 'kemu.js', 'kemu.wasm'])
  fs.copyFileSync(path.join(webBuild, file), path.join(root, file));
const server = await serve(root);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch(launchOptions());
try {
  await sameRunsAsNative(browser, base);
  await exportedFolderPlays(browser, base);
  exportWithoutWebBuild();
  await keyEndsRealClockWait(browser, base);
  await pageKeysTypeAsTheWindow(browser, base);
  await canvasShowsThePalette(browser, base);
  await variableFilesOutliveAReload(browser, base);
  await zipShowKeepsItsFiles(browser, base);
  await secondShowTakesOver(browser, base);
  await controlsDoNotStartAShow(browser, base);
  await speakerSoundsAsTheNativeWave(browser, base);
  await soundStartsAtAClickDuringTheRun(browser, base);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
if (failures.length) {
  console.log(`${failures.length} web player check(s) failed`);
  process.exit(1);
}
console.log('web player: all checks passed');
