// Loads a page of the browser build in Debian's headless Chromium, driven
// through its DevTools protocol on a pipe, and checks what it shows.
//
//   node page_test.mjs --site DIR --program NAME --native BIN [--step MS] [--frames N]
//                      [--threads K] [--data DIR] [--shot FILE]
//     runs the program's page with ?step=MS&frames=N(&threads=K) and the
//     native program headless with the same options; passes when the page's
//     title "frames=N crc=XXXXXXXX" equals the native run's line, so the last
//     frames are the same to the bit, and the canvas read back holds that
//     frame (its checksum the same). Dialogs are accepted (and must be the
//     program's start-up box, if it has one).
//     With --model FILE (meshview) the native run views FILE with its
//     overlay, and the page its sample model of that name (?file=NAME), or
//     with --choose FILE and the files beside it, given to the page's file
//     picker as a user chooses them.
//   node page_test.mjs --site DIR --program NAME --input [--shot FILE]
//     runs the page on a stepped clock and works it as a user would: Space
//     stops the picture, W changes it, and a click on the canvas ends the
//     program long before its last frame.
//   node page_test.mjs --site DIR --program meshview --model FILE --input [--shot FILE]
//     the viewer on its sample model: Space stops the picture, a left drag
//     turns it, the wheel zooms, Escape ends the viewer.
//   node page_test.mjs --site DIR --program meshview --native BIN --model FILE --save-gltf
//                      --expect GLB [--shot FILE]
//     the viewer on its sample model: a click on "Save as glTF" downloads
//     NAME.glb, a binary glTF with as many images as GLB (the desktop's
//     conversion of FILE) that the native meshview draws as it draws GLB.
//   node page_test.mjs --site DIR --index --shot FILE
//     loads the index page; passes when every picture and link on it loads.
// Exit status: 0 passed, 1 failed, 2 bad usage, 77 skipped (no browser, or
// no pages built unless MC_WEB_REQUIRED=1).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';

import { browserPath, cleanUp, cleanups, openPage, startBrowser, startServer, waitFor as waitUntil } from './browser.mjs';

const argv = process.argv.slice(2);
const opt = (name, fallback = null) => {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
};
const site = opt('--site');
const program = opt('--program');
const index = argv.includes('--index');
const input = argv.includes('--input');
const saveGltf = argv.includes('--save-gltf');
const timeoutMs = Number(process.env.MC_PAGE_TIMEOUT_MS || 60000);
if (!site || (!program && !index) || (!input && program && !opt('--native')) || (saveGltf && !opt('--expect'))) {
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

const finish = (code, text) => {
  console.log(text);
  cleanUp();
  process.exit(code);
};
const waitFor = (check, what) => waitUntil(check, what, timeoutMs);
setTimeout(() => finish(1, `FAIL: no result within ${timeoutMs} ms`), timeoutMs + 15000).unref();

// ---- the two checks -------------------------------------------------------
function nativeLine() {
  const args = ['--headless', '--crc'];
  for (const name of ['step', 'frames']) if (opt('--' + name)) args.push('--' + name, opt('--' + name));
  if (opt('--data')) args.push('--data', opt('--data'));
  if (opt('--model')) args.push('--overlay', opt('--model'));
  const run = spawnSync(opt('--native'), args, { encoding: 'utf8' });
  const line = /^frames=\d+ crc=[0-9A-F]{8}$/m.exec(run.stdout || '');
  if (run.error) throw new Error(`cannot run ${opt('--native')}: ${run.error.message}`);
  if (run.status !== 0 || !line) throw new Error(`the native run failed (${run.status}): ${run.stderr}`);
  return line[0];
}

async function checkProgram(browser, address) {
  const expected = nativeLine();
  const query = new URLSearchParams();
  for (const name of ['step', 'frames', 'threads']) if (opt('--' + name)) query.set(name, opt('--' + name));
  const choose = argv.includes('--choose');
  if (opt('--model') && !choose) query.set('file', basename(opt('--model')));
  const dialogs = [];
  const page = await openPage(browser, `${address}${program}.html?${query}`, (m) => dialogs.push(m));
  if (choose) await chooseFiles(page, dirname(opt('--model')));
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
  const shown = await page.evaluate(kCanvasCrc);
  if (shown !== title.replace(/^.* crc=/, ''))
    return `FAIL: the canvas holds a picture of checksum ${shown}, not the last frame's (${title})`;
  return `PASS: ${program} ${query}: ${title}, on the canvas too${dialogs.length ? `; dialog "${dialogs[0].split('\n')[0]}"` : ''}`;
}

// The files of `folder` into the page's file picker, as a user picks them:
// first the files that are no model, which the page must refuse and let the user
// choose again, then all of them.
async function chooseFiles(page, folder) {
  const status = "document.getElementById('status').textContent";
  await waitFor(() => page.evaluate(`/drop a \\.x file/.test(${status})`), 'the picker');
  const picker = await page.input('Runtime.evaluate', { expression: "document.getElementById('files')" });
  const files = readdirSync(folder).map((name) => join(folder, name));
  const choose = (list) => page.input('DOM.setFileInputFiles', { files: list, objectId: picker.result.objectId });
  await choose(files.filter((f) => !/\.(x|glb|gltf)$/i.test(f)));
  await waitFor(() => page.evaluate(`/^no \\.x file among/.test(${status})`), 'refusing files without a model');
  await choose(files);
}

// The canvas's pixels as the frame checksum counts them (CRC-32 of the
// bytes R, G, B, row by row from the top), to compare with the module's.
const kCanvasCrc = `(() => {
  const c = document.getElementById('canvas');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const table = new Uint32Array(256);
  for (let n = 0; n < 256; ++n) {
    let k = n;
    for (let i = 0; i < 8; ++i) k = k & 1 ? 0xEDB88320 ^ (k >>> 1) : k >>> 1;
    table[n] = k;
  }
  let crc = 0xFFFFFFFF;
  for (let i = 0; i < d.length; i += 4)
    for (let j = i; j < i + 3; ++j) crc = table[(crc ^ d[j]) & 0xFF] ^ (crc >>> 8);
  return ((crc ^ 0xFFFFFFFF) >>> 0).toString(16).toUpperCase().padStart(8, '0');
})()`;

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

async function checkViewerInput(browser, address) {
  const page = await openPage(browser, `${address}meshview.html?file=${basename(opt('--model'))}&step=40&frames=100000`, () => {});
  await waitFor(() => page.evaluate("/running/.test(document.getElementById('status').textContent)"), 'starting');
  const later = async () => { await new Promise((r) => setTimeout(r, 400)); return page.evaluate(kPicture); };
  const mouse = (type, x, y, extra = {}) => page.input('Input.dispatchMouseEvent', { type, x, y, ...extra });
  const box = await page.evaluate("(() => { const r = document.getElementById('canvas').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()");
  const turning = await later();
  if ((await later()) === turning) return 'FAIL: the model does not play before Space';
  await page.input('Input.dispatchKeyEvent', { type: 'keyDown', key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' });
  const paused = await later();
  if ((await later()) !== paused) return 'FAIL: Space did not stop the picture';
  await mouse('mouseMoved', box[0], box[1]);
  await mouse('mousePressed', box[0], box[1], { button: 'left', buttons: 1, clickCount: 1 });
  for (let i = 1; i <= 8; ++i) await mouse('mouseMoved', box[0] + 10 * i, box[1], { button: 'left', buttons: 1 });
  await mouse('mouseReleased', box[0] + 80, box[1], { button: 'left', clickCount: 1 });
  const turned = await later();
  if (turned === paused) return 'FAIL: a left drag did not turn the view';
  await mouse('mouseWheel', box[0], box[1], { deltaX: 0, deltaY: -120 });
  if ((await later()) === turned) return 'FAIL: the wheel did not zoom';
  await page.input('Input.dispatchKeyEvent', { type: 'keyDown', key: 'Escape', code: 'Escape', windowsVirtualKeyCode: 27 });
  const title = await waitFor(() => page.evaluate('/^(frames|error)/.test(document.title) && document.title'), 'the end after Escape');
  await page.screenshot(opt('--shot'));
  if (!/^frames=\d+ crc=/.test(title)) return `FAIL: Escape did not end the viewer ("${title}")`;
  return `PASS: meshview: Space stops the picture, a drag turns it, the wheel zooms, Escape ends it (${title})`;
}

async function checkSaveGltf(browser, address) {
  const folder = mkdtempSync(join(tmpdir(), 'mc-download-'));
  cleanups.push(() => rmSync(folder, { recursive: true, force: true }));
  await browser.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  const model = basename(opt('--model'));
  const page = await openPage(browser, `${address}meshview.html?file=${model}&step=40&frames=100000`, () => {});
  await waitFor(() => page.evaluate("!document.getElementById('save-gltf').hidden"), 'the Save as glTF button');
  const box = await page.evaluate("(() => { const b = document.getElementById('save-gltf'); b.scrollIntoView(); const r = b.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()");
  for (const type of ['mousePressed', 'mouseReleased'])
    await page.input('Input.dispatchMouseEvent', { type, x: box[0], y: box[1], button: 'left', clickCount: 1 });
  const name = model.replace(/\.[^.]*$/, '') + '.glb';
  const status = "document.getElementById('status').textContent";
  await waitFor(async () => readdirSync(folder).includes(name) || /^cannot save/.test(await page.evaluate(status)),
                `the download of ${name}`);
  if (!readdirSync(folder).includes(name)) return `FAIL: ${await page.evaluate(status)}`;
  await page.screenshot(opt('--shot'));
  const bytes = readFileSync(join(folder, name));
  if (bytes.length < 20 || bytes.toString('latin1', 0, 4) !== 'glTF' || bytes.readUInt32LE(8) !== bytes.length)
    return `FAIL: ${name} is not a binary glTF file (${bytes.length} bytes)`;
  const images = (glb) => (JSON.parse(glb.toString('utf8', 20, 20 + glb.readUInt32LE(12))).images || []).length;
  const expected = readFileSync(opt('--expect'));
  if (images(bytes) !== images(expected))
    return `FAIL: ${name} holds ${images(bytes)} images, the desktop's conversion ${images(expected)}`;
  const picture = (file, what) => {
    const run = spawnSync(opt('--native'), ['--headless', '--crc', file], { encoding: 'utf8' });
    const line = /^frames=1 crc=[0-9A-F]{8}$/m.exec(run.stdout || '');
    if (run.status !== 0 || !line) throw new Error(`the native meshview cannot open ${what} (${run.status}): ${run.stderr}`);
    return line[0];
  };
  const got = picture(join(folder, name), 'the download');
  const want = picture(opt('--expect'), "the desktop's conversion");
  if (got !== want) return `FAIL: the download draws "${got}", the desktop's conversion "${want}"`;
  return `PASS: meshview: Save as glTF downloads ${name} (${bytes.length} bytes, ${images(bytes)} images), drawn as the desktop's conversion: ${got}`;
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
  const address = await startServer(site);
  const browser = startBrowser({ onExit: (code, errors) => finish(1, `FAIL: the browser exited (${code}): ${errors}`) });
  const verdict = index ? await checkIndex(browser, address)
                : saveGltf ? await checkSaveGltf(browser, address)
                : input ? await (program === 'meshview' ? checkViewerInput : checkInput)(browser, address)
                : await checkProgram(browser, address);
  finish(verdict.startsWith('PASS') ? 0 : 1, verdict);
} catch (e) {
  finish(1, `FAIL: ${e.message}`);
}
