// The page server (web/serve.mjs) on 127.0.0.1, with a site made here: what
// it serves, what it refuses, and its usage errors. Every request and run
// is bounded in time.
//   node serve_test.mjs        exit status 0 passed, 1 failed
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const serve = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'web', 'serve.mjs');
const work = mkdtempSync(join(tmpdir(), 'mc-serve-'));
const site = join(work, 'site');
mkdirSync(join(site, 'sub'), { recursive: true });
writeFileSync(join(site, 'index.html'), '<p>index</p>\n');
writeFileSync(join(site, 'sub', 'page.js'), 'let x = 1;\n');
writeFileSync(join(work, 'secret.txt'), 'outside the site\n');
mkdirSync(join(work, 'elsewhere'));
writeFileSync(join(work, 'elsewhere', 'file.txt'), 'outside too\n');
symlinkSync(join(work, 'secret.txt'), join(site, 'secret.txt'));   // a file out of the root
symlinkSync(join(work, 'elsewhere'), join(site, 'elsewhere'));     // a folder out of the root
symlinkSync(join(site, 'sub', 'page.js'), join(site, 'inside.js'));  // a link that stays inside

let failures = 0;
function check(what, ok, detail = '') {
  if (!ok) {
    failures += 1;
    console.error(`FAIL: ${what}${detail ? `: ${detail}` : ''}`);
  }
}

function ask(base, method, path) {
  return new Promise((done, reject) => {
    const r = request(`${base}${path.replace(/^\//, '')}`, { method, timeout: 5000 }, (response) => {
      const chunks = [];
      response.on('data', (c) => chunks.push(c));
      response.on('end', () => done({ status: response.statusCode, headers: response.headers,
                                      body: Buffer.concat(chunks).toString() }));
    });
    r.on('timeout', () => r.destroy(new Error(`${method} ${path}: no answer in 5 s`)));
    r.on('error', reject);
    r.end();
  });
}

function startServer(args) {
  const server = spawn(process.execPath, [serve, ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((done, reject) => {
    const timer = setTimeout(() => reject(new Error('the server did not start in 10 s')), 10000);
    let text = '';
    server.stdout.on('data', (chunk) => {
      text += chunk;
      const m = /at (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) {
        clearTimeout(timer);
        done({ server, base: m[1] });
      }
    });
    server.on('exit', () => reject(new Error('the server stopped')));
  });
}

const isolated = (h) => h['cross-origin-opener-policy'] === 'same-origin' &&
                        h['cross-origin-embedder-policy'] === 'require-corp';

async function requests() {
  const { server, base } = await startServer(['--root', site, '--port', '0']);
  try {
    const cases = [
      // method, path, status, body (a part of it) or null
      ['GET', '/', 200, 'index'],
      ['GET', '/sub/page.js', 200, 'let x'],
      ['GET', '/inside.js', 200, 'let x'],
      ['GET', '/secret.txt', 404, null],
      ['GET', '/elsewhere/file.txt', 404, null],
      ['GET', '/%2e%2e/secret.txt', 404, null],
      ['GET', '/missing.html', 404, null],
      ['GET', '/sub', 404, null],
      ['GET', '/%E0%A4%A', 400, null],
      ['GET', '/%zz', 400, null],
      ['POST', '/index.html', 405, null],
      ['DELETE', '/index.html', 405, null],
    ];
    for (const [method, path, status, part] of cases) {
      const r = await ask(base, method, path);
      const what = `${method} ${path}`;
      check(`${what} answers ${status}`, r.status === status, `got ${r.status}`);
      check(`${what} carries the isolation headers`, isolated(r.headers), JSON.stringify(r.headers));
      if (part) check(`${what} sends the file`, r.body.includes(part), r.body);
      if (status !== 200) check(`${what} sends nothing from outside`, !r.body.includes('outside'), r.body);
    }
    const get = await ask(base, 'GET', '/sub/page.js');
    const head = await ask(base, 'HEAD', '/sub/page.js');
    check('HEAD answers 200', head.status === 200, `got ${head.status}`);
    check('HEAD has no body', head.body === '', head.body);
    check('HEAD carries the length GET sends', head.headers['content-length'] === String(get.body.length),
          `${head.headers['content-length']} against ${get.body.length}`);
    check('HEAD carries the type', head.headers['content-type'] === 'text/javascript; charset=utf-8');
    check('405 names the methods', (await ask(base, 'PUT', '/')).headers.allow === 'GET, HEAD');
  } finally {
    server.kill();
  }
}

function usageErrors() {
  const cases = [
    ['--root', site, '--port', 'abc'],
    ['--root', site, '--port', '70000'],
    ['--root', join(work, 'no-such-folder'), '--port', '0'],
    ['--root', join(work, 'secret.txt'), '--port', '0'],
    ['--root'],
    ['--bogus', '1'],
  ];
  for (const args of cases) {
    const r = spawnSync(process.execPath, [serve, ...args], { encoding: 'utf8', timeout: 10000 });
    const lines = r.stderr.trim().split('\n');
    check(`serve ${args.join(' ')} exits 2`, r.status === 2, `status ${r.status}, ${r.stderr}`);
    check(`serve ${args.join(' ')} says one line`, lines.length === 1 && /^serve: .*; usage: /.test(lines[0]),
          r.stderr);
  }
}

try {
  await requests();
  usageErrors();
} catch (e) {
  check('the server answers', false, e.message);
} finally {
  rmSync(work, { recursive: true, force: true });
}
if (failures === 0) console.log('PASS: serve');
process.exit(failures === 0 ? 0 : 1);
