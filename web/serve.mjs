// Serves the built pages on 127.0.0.1 with the headers threaded pages need
// (cross-origin isolation, for SharedArrayBuffer) and prints the address.
//   node web/serve.mjs [--root DIR] [--port N]    (port 0: any free port)
// Only files whose real path lies inside the root's real path are served (a
// symlink out of the site is not found); GET and HEAD only; a bad option or
// a root that is no folder is a one-line usage error, exit status 2.
import { createServer } from 'node:http';
import { realpathSync, statSync } from 'node:fs';
import { readFile, realpath, stat } from 'node:fs/promises';
import { extname, join, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8', '.wasm': 'application/wasm', '.png': 'image/png', '.json': 'application/json',
};

const usage = 'usage: node web/serve.mjs [--root DIR] [--port N]';

function fail(message) {
  console.error(`serve: ${message}; ${usage}`);
  process.exit(2);
}

function options(argv) {
  const here = fileURLToPath(new URL('.', import.meta.url));
  const found = { root: join(here, '..', 'build-web', 'site'), port: '8000' };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i], value = argv[i + 1];
    if (name !== '--root' && name !== '--port') fail(`unknown option ${JSON.stringify(name)}`);
    if (value === undefined) fail(`no value for ${name}`);
    found[name.slice(2)] = value;
  }
  if (!/^\d{1,5}$/.test(found.port) || Number(found.port) > 65535) fail(`bad port ${JSON.stringify(found.port)}`);
  let root;
  try {
    root = realpathSync(resolve(found.root));
    if (!statSync(root).isDirectory()) throw new Error('not a folder');
  } catch {
    fail(`no folder ${JSON.stringify(found.root)} to serve`);
  }
  return { root, port: Number(found.port) };
}

const { root, port } = options(process.argv.slice(2));

function headers(extra = {}) {
  return {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
    'Cross-Origin-Resource-Policy': 'same-origin',
    'Cache-Control': 'no-cache',
    ...extra,
  };
}

function answer(response, status, text, extra = {}) {
  const body = Buffer.from(text);
  response.writeHead(status, headers({ 'Content-Type': 'text/plain; charset=utf-8', 'Content-Length': body.length,
                                       ...extra }));
  response.end(response.req.method === 'HEAD' ? undefined : body);
}

// The file a request names, by its real path; null when it is not inside the root.
async function fileOf(pathname) {
  let path = pathname;
  if (path.endsWith('/')) path += 'index.html';
  const file = await realpath(join(root, path));
  return file === root || file.startsWith(root + sep) ? file : null;
}

async function respond(request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    answer(response, 405, 'only GET and HEAD\n', { Allow: 'GET, HEAD' });
    return;
  }
  let pathname;
  try {
    pathname = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
  } catch {
    answer(response, 400, 'bad escape in the path\n');
    return;
  }
  let file = null;
  try {
    file = await fileOf(pathname);
    if (file && !(await stat(file)).isFile()) file = null;
  } catch {
    file = null;
  }
  if (!file) {
    answer(response, 404, 'not found\n');
    return;
  }
  const body = await readFile(file);
  response.writeHead(200, headers({ 'Content-Type': types[extname(file)] || 'application/octet-stream',
                                    'Content-Length': body.length }));
  response.end(request.method === 'HEAD' ? undefined : body);
}

const server = createServer((request, response) => {
  respond(request, response).catch(() => answer(response, 500, 'cannot read the file\n'));
});
server.on('error', (e) => {
  console.error(`serve: cannot listen on 127.0.0.1:${port}: ${e.message}`);
  process.exit(1);
});
server.listen(port, '127.0.0.1', () => {
  console.log(`serving ${root} at http://127.0.0.1:${server.address().port}/`);
});
