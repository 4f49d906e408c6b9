// Browser tests of the web player: Debian's chromium, driven by puppeteer-core, plays shows
// from a local server on 127.0.0.1, and each gives the native kemu's screen, console bytes,
// sound log and exit status under --safe; a key ends a real-clock wait; the canvas shows the
// screen's pixels in the chosen palette.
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
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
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

// On the real clock a key ends a long wait, while the page goes on answering.
async function keyEndsRealClockWait(browser, base) {
  const dir = path.join(work, 'root', 'shows', 'waiting');
  fs.mkdirSync(dir, { recursive: true });
  fs.writeFileSync(path.join(dir, 'w.kem'), 'a=1\ndebug a\nwait 30000\na=2\ndebug a\n');
  fs.writeFileSync(path.join(dir, 'files.json'), '["w.kem"]');
  const page = await browser.newPage();
  await page.goto(`${base}/index.html?show=shows/waiting/w.kem&autostart=1`);
  await page.waitForFunction(() => window.kemu !== undefined);
  await page.waitForFunction(() => new TextDecoder().decode(window.kemu.console()).includes('a=1'));
  const before = Buffer.from(await page.evaluate(() => Array.from(window.kemu.console()))).toString();
  await page.evaluate(() => window.kemu.key('x'));
  const status = await page.evaluate(() => window.kemu.done);
  const after = Buffer.from(await page.evaluate(() => Array.from(window.kemu.console()))).toString();
  await page.close();
  if (status !== 0 || before.includes('a=2') || !after.includes('a=2'))
    fail(`a key did not end the real-clock wait (status ${status}, console ${JSON.stringify(after)})`);
  else console.log('ok: a key ends a real-clock wait');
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
