// Frame rates of the pages in the headless browser, with the display's
// frame-rate limit lifted so the animation frames come as fast as the page
// draws them, and the browser's CPU time per frame, split by where it goes.
//
//   node bench/web/page_bench.mjs --site build-web/site [--frames N] [--threads K]
//        [--cpus 0,1] [--program NAME]... [--browser-arg ARG]...
// Prints one line per program: fps, wall and CPU milliseconds per frame, the
// CPU time counted from the program's start (the page's "running") to its
// last frame, so the page load is left out: all the browser's processes,
// then the page's main thread (the module's frame, the page's script and
// the canvas calls), the page's other threads (the module's workers, the
// compositor), the GPU process (compositing the canvas into the page, and
// WebGL's calls) and the browser process and the rest.
import { readdirSync, readFileSync } from 'node:fs';

import { cleanUp, openPage, startBrowser, startServer, waitFor } from '../../tests/web/browser.mjs';

const argv = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = argv.indexOf(name);
  return i >= 0 && i + 1 < argv.length ? argv[i + 1] : fallback;
};
const all = (name) => argv.flatMap((a, i) => (a === name && i + 1 < argv.length ? [argv[i + 1]] : []));
const site = opt('--site', 'build-web/site');
const frames = Number(opt('--frames', '2000'));
const threads = opt('--threads', '1');
const cpus = opt('--cpus', null);
const programs = all('--program').length ? all('--program') : ['cube_tween', 'blend_tween', 'keyframe_mesh'];

const read = (file) => { try { return readFileSync(file, 'utf8'); } catch { return null; } };
// The user and system ticks of a /proc stat line.
const ticksOf = (stat) => {
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return { parent: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12]) };
};

// CPU seconds of `root` and every process below it, by part (see above).
// Of the page's process, the main thread is told apart.
function cpuByPart(root) {
  const procs = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const stat = read(`/proc/${name}/stat`);
    if (stat) procs.set(Number(name), ticksOf(stat));
  }
  const parts = { all: 0, main: 0, page: 0, gpu: 0, rest: 0 };
  for (const [pid, { ticks }] of procs) {
    let p = pid;
    while (p && p !== root) p = procs.get(p)?.parent;
    if (!p) continue;
    parts.all += ticks;
    const type = /--type=([\w-]+)/.exec((read(`/proc/${pid}/cmdline`) || '').replace(/\0/g, ' '));
    if (type && type[1] === 'renderer') {
      const stat = read(`/proc/${pid}/task/${pid}/stat`);  // the main thread's id is the process's
      const main = stat ? ticksOf(stat).ticks : 0;
      parts.main += main;
      parts.page += ticks - main;
    } else if (type && type[1] === 'gpu-process') {
      parts.gpu += ticks;
    } else {
      parts.rest += ticks;
    }
  }
  for (const k of Object.keys(parts)) parts[k] /= 100;  // USER_HZ
  return parts;
}

let done = false;
try {
  const address = await startServer(site);
  const browser = startBrowser({
    command: cpus ? ['taskset', '-c', cpus] : [],
    args: [...(argv.includes('--display-rate') ? [] : ['--disable-frame-rate-limit', '--disable-gpu-vsync']),
           ...all('--browser-arg')],
    onExit: (code) => {
      if (done) return;
      console.error(`the browser exited (${code})`);
      process.exit(1);
    },
  });
  const status = "document.getElementById('status').textContent";
  for (const program of programs) {
    const page = await openPage(browser, `${address}${program}.html?frames=${frames}&threads=${threads}`);
    await waitFor(() => page.evaluate(`/running|^frames=|error/.test(${status} + document.title)`), program, 600000);
    const before = cpuByPart(browser.pid);
    await waitFor(() => page.evaluate('/^(frames|error)/.test(document.title)'), program, 600000);
    const after = cpuByPart(browser.pid);
    const text = await page.evaluate(status);
    const m = /seconds=([\d.]+) fps=([\d.]+)/.exec(text);
    if (!m) throw new Error(`${program}: ${text}`);
    const ms = (part) => ((after[part] - before[part]) * 1000 / frames).toFixed(3);
    console.log(`${program} threads=${threads}: ${m[2]} fps, ${(Number(m[1]) * 1000 / frames).toFixed(3)} ms a frame, ` +
                `${ms('all')} ms CPU a frame (page main thread ${ms('main')}, page's other threads ${ms('page')}, ` +
                `GPU process ${ms('gpu')}, browser and the rest ${ms('rest')})`);
  }
} finally {
  done = true;
  cleanUp();
}
process.exit(0);
