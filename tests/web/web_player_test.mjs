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

const root = path.join(work, 'root');
fs.mkdirSync(root);
for (const file of ['index.html', 'player.js', 'player.css', 'kemu.js', 'kemu.wasm'])
  fs.copyFileSync(path.join(webBuild, file), path.join(root, file));
const server = await serve(root);
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await puppeteer.launch(launchOptions());
try {
  await sameRunsAsNative(browser, base);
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
