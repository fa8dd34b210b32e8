// Our server and Debian's headless Chromium, driven through its DevTools
// protocol on a pipe (--remote-debugging-pipe: no port, and no stalls on
// threaded pages or animation-frame loops). Shared by the page test and the
// page benchmark.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const browserPath = process.env.MC_BROWSER || '/usr/bin/chromium-headless-shell';

// Things to undo at the end, newest first.
export const cleanups = [];
export function cleanUp() {
  for (const c of cleanups.splice(0).reverse()) {
    try { c(); } catch { /* already gone */ }
  }
}

// Serves `site` on a free port; resolves to the address.
export function startServer(site) {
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

// `command` runs the browser (e.g. ['taskset', '-c', '0,1']); `onExit` hears
// of an early end. Returns { send(method, params, sessionId), listen(f), pid }.
export function startBrowser({ command = [], args = [], onExit = () => {} } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'mc-browser-'));
  const all = ['--remote-debugging-pipe', `--user-data-dir=${profile}`, '--window-size=800,700',
               '--no-first-run', '--disable-gpu', '--mute-audio', ...args, 'about:blank'];
  if (process.getuid && process.getuid() === 0) all.unshift('--no-sandbox');  // root has no sandbox
  const argv = [...command, browserPath, ...all];
  const browser = spawn(argv[0], argv.slice(1), { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
  cleanups.push(() => rmSync(profile, { recursive: true, force: true }));
  cleanups.push(() => browser.kill('SIGKILL'));
  let errors = '';
  browser.stderr.on('data', (c) => { errors = (errors + c).slice(-4000); });
  browser.on('exit', (code) => onExit(code, errors));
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
  return { send, listen: (f) => listeners.push(f), pid: browser.pid };
}

// A new tab at `url`; dialogs are accepted after `onDialog` hears them.
export async function openPage(browser, url, onDialog = () => {}) {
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
  const input = (method, params) => send(method, params);  // Input.dispatchKeyEvent, ...
  const evaluate = async (expression) =>
    (await send('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true })).result.value;
  const screenshot = async (file) => {
    if (!file) return;
    const { data } = await send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(file, Buffer.from(data, 'base64'));
  };
  return { evaluate, screenshot, input };
}

// Polls `check` every 100 ms until it gives something true.
export async function waitFor(check, what, timeoutMs) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start > timeoutMs) throw new Error(`${what} did not happen within ${timeoutMs} ms`);
    await new Promise((r) => setTimeout(r, 100));
  }
}
