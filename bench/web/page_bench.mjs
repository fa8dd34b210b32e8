// Frame rates of the pages in the headless browser, with the display's
// frame-rate limit lifted so the animation frames come as fast as the page
// draws them, and the browser's CPU time per frame (all its processes).
//
//   node bench/web/page_bench.mjs --site build-web/site [--frames N] [--threads K]
//        [--cpus 0,1] [--program NAME]...
// Prints one line per program: fps, wall and CPU milliseconds per frame.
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

// User and system CPU seconds of `root` and every process below it.
function treeCpuSeconds(root) {
  const parent = new Map(), ticks = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      parent.set(Number(name), Number(fields[1]));
      ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
    } catch { /* gone meanwhile */ }
  }
  let sum = 0;
  for (const [pid, t] of ticks) {
    for (let p = pid; p; p = parent.get(p)) if (p === root) { sum += t; break; }
  }
  return sum / 100;  // USER_HZ
}

let done = false;
try {
  const address = await startServer(site);
  const browser = startBrowser({
    command: cpus ? ['taskset', '-c', cpus] : [],
    args: ['--disable-frame-rate-limit', '--disable-gpu-vsync'],
    onExit: (code) => {
      if (done) return;
      console.error(`the browser exited (${code})`);
      process.exit(1);
    },
  });
  for (const program of programs) {
    const cpuBefore = treeCpuSeconds(browser.pid);
    const page = await openPage(browser, `${address}${program}.html?frames=${frames}&threads=${threads}`);
    await waitFor(() => page.evaluate('/^(frames|error)/.test(document.title)'), program, 600000);
    const cpu = treeCpuSeconds(browser.pid) - cpuBefore;
    const status = await page.evaluate("document.getElementById('status').textContent");
    const m = /seconds=([\d.]+) fps=([\d.]+)/.exec(status);
    if (!m) throw new Error(`${program}: ${status}`);
    const seconds = Number(m[1]);
    console.log(`${program} threads=${threads}: ${m[2]} fps, ${(seconds * 1000 / frames).toFixed(3)} ms a frame, ` +
                `${(cpu * 1000 / frames).toFixed(3)} ms CPU a frame (browser, all processes, page load included)`);
  }
} finally {
  done = true;
  cleanUp();
}
process.exit(0);
