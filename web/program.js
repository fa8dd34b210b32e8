// Runs one program on its page's canvas. A page names it:
//   <canvas id="canvas" width="640" height="480"></canvas>
//   <script src="program.js" data-program="cube_tween"></script>
// Options from the page's address, as on the command line:
//   ?step=MS     a stepped clock, MS milliseconds per frame
//   &frames=N    stop after N frames; the page's title becomes
//                "frames=N crc=XXXXXXXX", the checksum of the last frame
//   &threads=K   K threads (1: the single-threaded build, which any static
//                server can serve; more needs a cross-origin isolated page)
// Without threads= the threaded build runs where the page is isolated, on
// one thread per processor, and the single-threaded one elsewhere.
(function () {
  'use strict';
  const script = document.currentScript;
  const program = script.dataset.program;
  const params = new URLSearchParams(location.search);
  const status = document.getElementById('status');
  const canvas = document.getElementById('canvas');

  const say = (text) => { if (status) status.textContent = text; };
  const fail = (text) => { say(text); document.title = 'error: ' + text; };

  const args = [];
  const number = (name) => {
    const value = params.get(name);
    if (value === null) return null;
    if (!/^\d+$/.test(value)) throw new Error(name + '= wants a whole number, not "' + value + '"');
    return Number(value);
  };
  let step, frames, threads;
  try {
    step = number('step');
    frames = number('frames');
    threads = number('threads');
  } catch (e) {
    fail(e.message);
    return;
  }
  if (step !== null) args.push('--step', String(step));
  if (frames !== null) args.push('--frames', String(frames), '--crc');

  const isolated = self.crossOriginIsolated === true;
  const threaded = threads === null ? isolated : threads > 1;
  if (threaded && !isolated) {
    fail('threads need a cross-origin isolated page: serve it with ./scripts/web.sh');
    return;
  }
  const build = threaded ? 'threads' : 'single';
  const count = threaded ? (threads || navigator.hardwareConcurrency || 1) : 1;
  const mode = threaded ? count + ' threads' : 'one thread';
  document.documentElement.dataset.threads = String(count);
  say(program + ' (' + mode + '): starting');

  window.Module = {
    arguments: args,
    canvas: canvas,
    // One worker per thread besides the page's own, made before main runs.
    mcWorkers: threaded ? Math.max(count - 1, 1) : 0,
    preRun: [() => { if (threaded && threads) ENV.MC_THREADS = String(threads); }],
    onRuntimeInitialized: () => say(program + ' (' + mode + '): running'),
    print: (line) => {
      console.log(line);
      if (/^frames=\d+ crc=[0-9A-F]{8}$/.test(line)) document.title = line;
      else if (/^frames=/.test(line)) say(program + ' (' + mode + '): ' + line);
    },
    printErr: (line) => { console.error(line); say(line); },
    onAbort: (what) => fail(program + ' stopped: ' + what),
  };
  const code = document.createElement('script');
  code.src = build + '/' + program + '.js';
  code.onerror = () => fail('cannot load ' + code.src + ' (build the pages with ./scripts/web.sh)');
  document.body.appendChild(code);
})();
