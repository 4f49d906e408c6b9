// The web player's measurements: kemu.wasm's size (raw and gzipped), the time from navigation
// to the first picture, and the four bench programs in chromium against the native kemu,
// each as its run time less a one-line script's (the page's from start to done; natively
// the process's wall time), on the virtual clock.
// REPEAT runs each program's outer loop that many times as often (1 by default): a short run
// in the page spends a larger part in code the browser has not yet optimised.
// Usage: node bench/web_bench.mjs [WEB_BUILD_DIR] [NATIVE_KEMU] [REPEAT]
//        (puppeteer-core from tests/web)
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import { createRequire } from 'node:module';

const here = path.dirname(new URL(import.meta.url).pathname);
const require = createRequire(path.join(here, '../tests/web/package.json'));
const puppeteer = require('puppeteer-core');
const webBuild = path.resolve(process.argv[2] || 'build-web');
const nativeKemu = path.resolve(process.argv[3] || 'build/kemu');
const repeat = Number(process.argv[4] || 1);
const programs = ['counted', 'jumps', 'calls', 'far_labels'];
// Each time is the fastest of several runs: what other work on the machine adds only ever
// slows a run down. A native run is short, so it takes more of them.
const pageRuns = 7;
const nativeRuns = 21;

const root = fs.mkdtempSync(path.join(os.tmpdir(), 'kemu-web-bench-'));
for (const file of ['index.html', 'player.js', 'player.css', 'kemu.js', 'kemu.wasm'])
  fs.copyFileSync(path.join(webBuild, file), path.join(root, file));
// The outer loops count to 100.
for (const name of programs) {
  const text = fs.readFileSync(path.join(here, 'programs', name + '.kem'), 'utf8');
  fs.writeFileSync(path.join(root, name + '.kem'),
                   text.replace(/^(for j=1 to |if j<)100\b/m, (_, head) => head + 100 * repeat));
}
fs.writeFileSync(path.join(root, 'one.kem'), 'a=1\n');
fs.writeFileSync(path.join(root, 'files.json'), JSON.stringify([...programs.map((n) => n + '.kem'), 'one.kem']));

const wasm = fs.readFileSync(path.join(root, 'kemu.wasm'));
console.log(`kemu.wasm: ${wasm.length} bytes, ${zlib.gzipSync(wasm, { level: 9 }).length} gzipped`);

const server = http.createServer((request, response) => {
  const file = path.join(root, new URL(request.url, 'http://x').pathname);
  if (!fs.existsSync(file)) return response.writeHead(404).end();
  const type = file.endsWith('.wasm') ? 'application/wasm' : file.endsWith('.js') ? 'text/javascript' : 'text/html';
  response.writeHead(200, { 'Content-Type': type });
  fs.createReadStream(file).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const base = `http://127.0.0.1:${server.address().port}`;
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
              '--disable-component-update', '--disable-sync', '--user-data-dir=' + fs.mkdtempSync(path.join(os.tmpdir(), 'kemu-chromium-'))];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: 'new', args });


async function pageMs(script) {
  const times = [];
  let firstPicture = 0;
  for (let i = 0; i < pageRuns; i++) {
    const page = await browser.newPage();
    await page.goto(`${base}/index.html?show=${script}&clock=virtual&autostart=1`);
    await page.waitForFunction(() => window.kemu !== undefined);
    await page.evaluate(() => window.kemu.done);
    const timing = await page.evaluate(() => window.kemu.timing());
    times.push(timing.runEndedMs - timing.runStartedMs);
    firstPicture = timing.firstPictureMs;
    await page.close();
  }
  return { ms: Math.min(...times), firstPicture };
}

function nativeMs(script) {
  const times = [];
  for (let i = 0; i < nativeRuns; i++) {
    const start = process.hrtime.bigint();
    spawnSync(nativeKemu, ['--headless', '--clock=virtual', '--console=off', '--safe', script], { cwd: root });
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  return Math.min(...times);
}

const pageBase = await pageMs('one.kem');
const nativeBase = nativeMs('one.kem');
console.log(`navigation to first picture: ${pageBase.firstPicture.toFixed(0)} ms`);
console.log(`one-line script: page ${pageBase.ms.toFixed(1)} ms, native ${nativeBase.toFixed(1)} ms`);
for (const name of programs) {
  const page = (await pageMs(name + '.kem')).ms - pageBase.ms;
  const native = nativeMs(name + '.kem') - nativeBase;
  console.log(`${name}: chromium ${page.toFixed(0)} ms, native ${native.toFixed(0)} ms, ${(page / native).toFixed(2)}x`);
}
await browser.close();
server.close();
fs.rmSync(root, { recursive: true, force: true });
