// Loads a page of the browser build in Debian's headless Chromium, driven
// through its DevTools protocol on a pipe, and checks what it shows.
//
//   node page_test.mjs --site DIR --program NAME --native BIN [--step MS] [--frames N]
//                      [--threads K] [--data DIR] [--shot FILE]
//     runs the program's page with ?step=MS&frames=N(&threads=K) and the
//     native program headless with the same options; passes when the page's
//     title "frames=N crc=XXXXXXXX" equals the native run's line, so the last
//     frames are the same to the bit. Dialogs are accepted (and must be the
//     program's start-up box, if it has one).
//   node page_test.mjs --site DIR --program NAME --input [--shot FILE]
//     runs the page on a stepped clock and works it as a user would: Space
//     stops the picture, W changes it, and a click on the canvas ends the
//     program long before its last frame.
//   node page_test.mjs --site DIR --index --shot FILE
//     loads the index page; passes when every picture and link on it loads.
// Exit status: 0 passed, 1 failed, 2 bad usage, 77 skipped (no browser, or
// no pages built unless MC_WEB_REQUIRED=1).
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const argv = process.argv.slice(2);
const opt = (name, fallback = null) => {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
};
const site = opt('--site');
const program = opt('--program');
const index = argv.includes('--index');
const input = argv.includes('--input');
const browserPath = process.env.MC_BROWSER || '/usr/bin/chromium-headless-shell';
const timeoutMs = Number(process.env.MC_PAGE_TIMEOUT_MS || 60000);
if (!site || (!program && !index) || (!input && program && !opt('--native'))) {
  console.error('usage: page_test.mjs --site DIR (--program NAME --native BIN [--step MS] [--frames N] [--threads K] | --program NAME --input | --index) [--shot FILE]');
  process.exit(2);
}
if (!existsSync(browserPath)) {
  console.log(`SKIP: ${browserPath} is not installed (scripts/setup.sh installs chromium-headless-shell)`);
  process.exit(77);
}
if (!existsSync(join(site, 'index.html'))) {
  const required = process.env.MC_WEB_REQUIRED === '1';
  console.log(`${required ? 'FAIL' : 'SKIP'}: no pages in ${site}: build them with ./scripts/web.sh --build-only`);
  process.exit(required ? 1 : 77);
}

const cleanups = [];
const finish = (code, text) => {
  console.log(text);
  for (const c of cleanups.reverse()) { try { c(); } catch { /* already gone */ } }
  process.exit(code);
};
setTimeout(() => finish(1, `FAIL: no result within ${timeoutMs} ms`), timeoutMs + 15000).unref();

// ---- the server -----------------------------------------------------------
function startServer() {
  const serve = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'web', 'serve.mjs');
  const server = spawn(process.execPath, [serve, '--root', site, '--port', '0'], { stdio: ['ignore', 'pipe', 'inherit'] });
  cleanups.push(() => server.kill());
  return new Promise((resolveAddress, reject) => {
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) resolveAddress(m[1]);
    });
    server.on('exit', () => reject(new Error('the server stopped')));
  });
}

// ---- the browser, over --remote-debugging-pipe -----------------------------
function startBrowser() {
  const profile = mkdtempSync(join(tmpdir(), 'mc-browser-'));
  const args = ['--remote-debugging-pipe', `--user-data-dir=${profile}`, '--window-size=800,700',
                '--no-first-run', '--disable-gpu', '--mute-audio', 'about:blank'];
  if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');  // root has no sandbox
  const browser = spawn(browserPath, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  cleanups.push(() => rmSync(profile, { recursive: true, force: true }));
  cleanups.push(() => browser.kill('SIGKILL'));
  let errors = '';
  browser.stderr.on('data', (c) => { errors = (errors + c).slice(-4000); });
  browser.on('exit', (code) => finish(1, `FAIL: the browser exited (${code}): ${errors}`));
  const toBrowser = browser.stdio[3], fromBrowser = browser.stdio[4];
  let nextId = 1, buffered = '';
  const pending = new Map(), listeners = [];
  fromBrowser.on('data', (chunk) => {
    buffered += chunk;
    let end;
    while ((end = buffered.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffered.slice(0, end));
      buffered = buffered.slice(end + 1);
      if (message.id && pending.has(message.id)) {
        const { resolve, reject } = pending.get(message.id);
        pending.delete(message.id);
        if (message.error) reject(new Error(message.error.message));
        else resolve(message.result);
      } else {
        for (const listen of listeners) listen(message);
      }
    }
  });
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    const id = nextId++;
    pending.set(id, { resolve, reject });
    toBrowser.write(JSON.stringify({ id, method, params, ...(sessionId ? { sessionId } : {}) }) + '\0');
  });
  return { send, listen: (f) => listeners.push(f) };
}

async function openPage(browser, url, onDialog) {
  const { targetId } = await browser.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId } = await browser.send('Target.attachToTarget', { targetId, flatten: true });
  const send = (method, params) => browser.send(method, params, sessionId);
  browser.listen((m) => {
    if (m.sessionId !== sessionId || m.method !== 'Page.javascriptDialogOpening') return;
    onDialog(m.params.message);
    send('Page.handleJavaScriptDialog', { accept: true }).catch(() => {});
  });
  await send('Page.enable');
  await send('Runtime.enable');
  await send('Page.navigate', { url });
  const input = (method, params) => send(method, params);
  const evaluate = async (expression) =>
    (await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true })).result.value;
  const screenshot = async (file) => {
    if (!file) return;
    const { data } = await send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(file, Buffer.from(data, 'base64'));
  };
  return { evaluate, screenshot, input };
}

async function waitFor(check, what) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start > timeoutMs) throw new Error(`${what} did not happen within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// ---- the two checks -------------------------------------------------------
function nativeLine() {
  const args = ['--headless', '--crc'];
  for (const name of ['step', 'frames']) if (opt('--' + name)) args.push('--' + name, opt('--' + name));
  if (opt('--data')) args.push('--data', opt('--data'));
  const run = spawnSync(opt('--native'), args, { encoding: 'utf8' });
  const line = /^frames=\d+ crc=[0-9A-F]{8}$/m.exec(run.stdout || '');
  if (run.status !== 0 || !line) throw new Error(`the native run failed (${run.status}): ${run.stderr}`);
  return line[0];
}

async function checkProgram(browser, address) {
  const expected = nativeLine();
  const query = new URLSearchParams();
  for (const name of ['step', 'frames', 'threads']) if (opt('--' + name)) query.set(name, opt('--' + name));
  const dialogs = [];
  const page = await openPage(browser, `${address}${program}.html?${query}`, (m) => dialogs.push(m));
  const title = await waitFor(() => page.evaluate('/^(frames|error)/.test(document.title) && document.title'),
                              'the last frame');
  await page.screenshot(opt('--shot'));
  const threads = Number(opt('--threads', '1'));
  const isolated = await page.evaluate('self.crossOriginIsolated');
  const status = await page.evaluate("document.getElementById('status').textContent");
  const ran = Number(await page.evaluate('document.documentElement.dataset.threads'));
  if (threads > 1 && !isolated) return `FAIL: the page is not cross-origin isolated, so it has no threads`;
  if (ran !== threads) return `FAIL: the page ran ${ran} threads, not ${threads} (${status})`;
  // The device's workers, as the threaded build's runtime counts them.
  const workers = await page.evaluate("typeof PThread === 'object' ? PThread.runningWorkers.length : 0");
  if (workers !== threads - 1) return `FAIL: ${workers} worker threads ran, not ${threads - 1}`;
  if (title !== expected) return `FAIL: the page shows "${title}", the native run "${expected}" (${status})`;
  return `PASS: ${program} ${query}: ${title}${dialogs.length ? `; dialog "${dialogs[0].split('\n')[0]}"` : ''}`;
}

// The canvas outside the overlay's corner (frames per second, "Paused", the
// key list), as one checksum.
const kPicture = `(() => {
  const c = document.getElementById('canvas');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let h = 0;
  for (let y = 0; y < c.height; ++y)
    for (let x = y < 190 ? 320 : 0; x < c.width; ++x) h = (Math.imul(h, 31) + d[(y * c.width + x) * 4 + 1]) | 0;
  return String(h);
})()`;

async function checkInput(browser, address) {
  const last = 100000;
  const page = await openPage(browser, `${address}${program}.html?step=40&frames=${last}`, () => {});
  await waitFor(() => page.evaluate("/running/.test(document.getElementById('status').textContent)"), 'starting');
  const later = async () => { await new Promise((r) => setTimeout(r, 400)); return page.evaluate(kPicture); };
  const key = (key, code, vk) => page.input('Input.dispatchKeyEvent', { type: 'keyDown', key, code, windowsVirtualKeyCode: vk, text: key })
    .then(() => page.input('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: vk }));
  const turning = await later();
  if ((await later()) === turning) return 'FAIL: the picture does not move before Space';
  await key(' ', 'Space', 32);
  const paused = await later();
  if ((await later()) !== paused) return 'FAIL: Space did not stop the picture';
  await key('w', 'KeyW', 87);
  if ((await later()) === paused) return 'FAIL: W did not change the picture';
  const box = await page.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()");
  for (const type of ['mousePressed', 'mouseReleased'])
    await page.input('Input.dispatchMouseEvent', { type, x: box[0], y: box[1], button: 'left', clickCount: 1 });
  const title = await waitFor(() => page.evaluate('/^(frames|error)/.test(document.title) && document.title'), 'the end after the click');
  await page.screenshot(opt('--shot'));
  const frames = Number((/^frames=(\d+)/.exec(title) || [])[1]);
  if (!(frames < last)) return `FAIL: the click did not end the program ("${title}")`;
  return `PASS: ${program}: Space stops the picture, W changes it, a click ends it (${title})`;
}

async function checkIndex(browser, address) {
  const page = await openPage(browser, `${address}index.html`, () => {});
  await waitFor(() => page.evaluate("document.readyState === 'complete'"), 'loading the index');
  const broken = await page.evaluate(`(async () => {
    const bad = [...document.images].filter((i) => !i.complete || i.naturalWidth === 0).map((i) => i.src);
    for (const a of document.querySelectorAll('a[href]')) {
      const r = await fetch(a.href, { method: 'HEAD' });
      if (!r.ok) bad.push(a.href);
    }
    return bad.length ? bad.join(' ') : (document.images.length ? '' : 'no pictures');
  })()`);
  await page.screenshot(opt('--shot'));
  return broken ? `FAIL: the index does not load: ${broken}` : 'PASS: the index and its pictures and links load';
}

try {
  const address = await startServer();
  const browser = startBrowser();
  const verdict = index ? await checkIndex(browser, address)
                : input ? await checkInput(browser, address) : await checkProgram(browser, address);
  finish(verdict.startsWith('PASS') ? 0 : 1, verdict);
} catch (e) {
  finish(1, `FAIL: ${e.message}`);
}
