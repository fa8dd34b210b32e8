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
// A page with data-model (meshview) starts once it has a model:
//   ?file=NAME   the sample model NAME embedded in the module under /models;
// otherwise the model (.x, .glb or .gltf) and its files dropped on the page or chosen with
// its file picker (#files), written into the module's file system under
// /input, the model given to the program. A "Save as glTF" button
// (#save-gltf) converts a .x model in the module and downloads the .glb.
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

  // Files the user gives: leaf names only, so none lands outside /input.
  const input = [];
  const start = () => {
    say(program + ' (' + mode + '): starting');
    load();
  };
  const takeFiles = async (list) => {
    const files = [...list].filter((f) => f.name && f.name !== '.' && f.name !== '..' && !/[/\\]/.test(f.name));
    const model = files.find((f) => /\.(x|glb|gltf)$/i.test(f.name));
    if (!model) { say('no .x file among the ' + files.length + ' chosen: choose the model with its textures'); return false; }
    for (const f of files) {
      try {
        input.push({ name: f.name, bytes: new Uint8Array(await f.arrayBuffer()) });
      } catch (e) {
        input.length = 0;
        say('cannot read ' + f.name + ': ' + e.message);
        return false;
      }
    }
    args.unshift('/input/' + model.name);
    const chooser = document.getElementById('chooser');
    if (chooser) chooser.textContent = model.name + ' (reload the page for another model)';
    start();
    return true;
  };
  if (script.dataset.model === undefined) {
    start();
  } else if (params.get('file') !== null) {
    const file = params.get('file');
    if (!/^[\w][\w.-]*$/.test(file)) { fail('file= wants the name of a sample model, not "' + file + '"'); return; }
    args.unshift('/models/' + file);
    const chooser = document.getElementById('chooser');
    if (chooser) {
      const own = document.createElement('a');
      own.href = '?';
      own.textContent = 'choose your own';
      chooser.replaceChildren('The sample model ' + file + '; ', own, '.');
    }
    start();
  } else {
    say('drop a .x file and its textures on the page, or choose them');
    let taken = false;
    // One model a page; after files that cannot be used, the user may choose again.
    const once = async (list) => {
      if (taken || !list.length) return;
      taken = true;
      taken = await takeFiles(list);
    };
    document.getElementById('files').addEventListener('change', (e) => once(e.target.files));
    document.addEventListener('dragover', (e) => e.preventDefault());
    document.addEventListener('drop', (e) => { e.preventDefault(); once(e.dataTransfer.files); });
  }

  // The model on the page as a .glb download, converted by the module.
  function offerGltf() {
    const button = document.getElementById('save-gltf');
    const model = args.find((a) => /^\/(input|models)\//.test(a));
    if (!button || !model || !/\.x$/i.test(model) || typeof Module._meshview_save_gltf !== 'function') return;
    const name = model.replace(/^.*\//, '').replace(/\.[^.]*$/, '') + '.glb';
    button.hidden = false;
    button.addEventListener('click', () => {
      const out = '/output/' + name;
      const why = Module.ccall('meshview_save_gltf', 'string', ['string', 'string'], [model, out]);
      if (why) { say('cannot save ' + name + ': ' + why); return; }
      const bytes = FS.readFile(out);
      FS.unlink(out);
      const link = document.createElement('a');
      link.href = URL.createObjectURL(new Blob([bytes], { type: 'model/gltf-binary' }));
      link.download = name;
      document.body.appendChild(link);
      link.click();
      link.remove();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      say(name + ' saved (' + bytes.length + ' bytes)');
    });
  }

  function load() {
    window.Module = {
      arguments: args,
      canvas: canvas,
      // One worker per thread besides the page's own, made before main runs.
      mcWorkers: threaded ? Math.max(count - 1, 1) : 0,
      preRun: [() => {
        if (threaded && threads) ENV.MC_THREADS = String(threads);
        if (input.length) FS.mkdir('/input');
        for (const f of input) FS.writeFile('/input/' + f.name, f.bytes);
      }],
      onRuntimeInitialized: () => {
        say(program + ' (' + mode + '): running');
        offerGltf();
      },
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
  }
})();
