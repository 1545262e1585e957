// A small static server for the built site: node web/serve.mjs DIR [--host H] [--port P].
// Serves files only from DIR, with the types browsers insist on for wasm and manifests.
//
// Every answer carries validators (a strong ETag from the content, Last-Modified), so a
// revisit costs a 304 per file instead of the file; text and wasm go out brotli-compressed from
// the copies made at build time (node web/serve.mjs --precompress DIR), or, to a browser that
// takes no brotli (plain http to another machine), gzip-compressed once per file and kept.
import { createServer } from "node:http";
import { createHash } from "node:crypto";
import { readFile, readdir, stat, writeFile } from "node:fs/promises";
import { constants as Z, brotliCompressSync, gzipSync } from "node:zlib";
import { extname, join, normalize, resolve, sep } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8", ".wasm": "application/wasm", ".ttf": "font/ttf",
  ".png": "image/png", ".webmanifest": "application/manifest+json", ".json": "application/json",
};
// Already compressed formats gain nothing from another pass.
const COMPRESSIBLE = new Set([".html", ".js", ".mjs", ".wasm", ".ttf", ".webmanifest", ".json"]);
// Writes FILE.br beside every compressible file of `dir` (at the strongest setting: this runs
// once per build). Returns [{name, bytes, br, gz}], gz being what gzip -9 would make.
export async function precompress(dir) {
  const out = [];
  for (const name of (await readdir(dir)).sort()) {
    if (!COMPRESSIBLE.has(extname(name))) continue;
    const file = join(dir, name);
    if (!(await stat(file)).isFile()) continue;
    const data = await readFile(file);
    const br = brotliCompressSync(data, { params: { [Z.BROTLI_PARAM_QUALITY]: Z.BROTLI_MAX_QUALITY,
                                                   [Z.BROTLI_PARAM_SIZE_HINT]: data.length } });
    await writeFile(file + ".br", br);
    out.push({ name, bytes: data.length, br: br.length, gz: gzipSync(data, { level: 9 }).length });
  }
  return out;
}

// Accept-Encoding tokens with a q above zero ("gzip;q=0" refuses gzip).
function accepted(header = "") {
  const ok = new Set();
  for (const part of header.split(",")) {
    const [token, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (token && !(q && Number(q.slice(2)) === 0)) ok.add(token);
  }
  return ok;
}

// An If-None-Match list holds our tag (or is "*"); weak tags compare equal to strong ones.
function matches(header, etag) {
  return header.split(",").some((t) => { t = t.trim().replace(/^W\//, ""); return t === "*" || t === etag; });
}

export function serve(dir, { host = "127.0.0.1", port = 8080 } = {}) {
  const root = resolve(dir);
  // Tags by path, valid while the file's size and time stay the same: a rebuild changes both.
  const tags = new Map();
  const gzipped = new Map();  // file -> {etag, body}: the gzip copies made so far
  async function etagOf(file, info) {
    const key = `${info.size}:${info.mtimeMs}`;
    const hit = tags.get(file);
    if (hit?.key === key) return hit.etag;
    const etag = `"${createHash("sha256").update(await readFile(file)).digest("base64url").slice(0, 22)}"`;
    tags.set(file, { key, etag });
    return etag;
  }
  const server = createServer(async (req, res) => {
    try {
      if (req.method !== "GET" && req.method !== "HEAD") {
        res.writeHead(405, { Allow: "GET, HEAD", "Content-Type": "text/plain" });
        res.end("method not allowed\n");
        return;
      }
      let path = decodeURIComponent(new URL(req.url, "http://x").pathname);
      if (path.endsWith("/")) path += "index.html";
      const file = normalize(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) throw new Error("outside");
      const info = await stat(file);
      if (!info.isFile()) throw new Error("not a file");
      const ext = extname(file);
      // The precompressed copy the client takes, if any; each encoding is its own
      // representation with its own tag.
      let encoding = null, source = file;
      if (COMPRESSIBLE.has(ext)) {
        const ok = accepted(req.headers["accept-encoding"]);
        let brotli = false;
        if (ok.has("br")) try { brotli = (await stat(file + ".br")).isFile(); } catch {}
        if (brotli) [encoding, source] = ["br", file + ".br"];
        else if (ok.has("gzip")) encoding = "gzip";
      }
      const base = await etagOf(file, info);
      const etag = encoding ? `${base.slice(0, -1)}-${encoding}"` : base;
      const headers = {
        "Content-Type": TYPES[ext] || "application/octet-stream",
        // The names carry no version: the browser may keep every file but asks each time
        // whether it is still current, which the validators answer with a 304.
        "Cache-Control": "no-cache",
        ETag: etag,
        "Last-Modified": new Date(Math.floor(info.mtimeMs / 1000) * 1000).toUTCString(),
        "X-Content-Type-Options": "nosniff",
      };
      if (COMPRESSIBLE.has(ext)) headers.Vary = "Accept-Encoding";
      if (encoding) headers["Content-Encoding"] = encoding;
      const inm = req.headers["if-none-match"], ims = req.headers["if-modified-since"];
      const fresh = inm !== undefined ? matches(inm, etag)
        : ims !== undefined && Math.floor(info.mtimeMs / 1000) * 1000 <= Date.parse(ims);
      if (fresh) {
        delete headers["Content-Encoding"];
        res.writeHead(304, headers);
        res.end();
        return;
      }
      let body;
      if (encoding === "gzip") {
        let hit = gzipped.get(file);
        if (hit?.etag !== etag) gzipped.set(file, hit = { etag, body: gzipSync(await readFile(file), { level: 9 }) });
        body = hit.body;
      } else {
        body = await readFile(source);
      }
      headers["Content-Length"] = body.length;
      res.writeHead(200, headers);
      res.end(req.method === "HEAD" ? undefined : body);
    } catch {
      res.writeHead(404, { "Content-Type": "text/plain" });
      res.end("not found\n");
    }
  });
  return new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(port, host, () => ok(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const args = process.argv.slice(2);
  const opt = (name, def) => { const i = args.indexOf(name); return i >= 0 ? args[i + 1] : def; };
  if (args[0] === "--precompress" && args[1]) {
    const files = await precompress(args[1]);
    for (const f of files) console.log(`${f.name}: ${f.bytes} bytes, brotli ${f.br}, gzip ${f.gz}`);
    process.exit(0);
  }
  const dir = args[0];
  if (!dir || dir.startsWith("--")) {
    console.error("usage: node web/serve.mjs DIR [--host H] [--port P] | node web/serve.mjs --precompress DIR");
    process.exit(2);
  }
  const host = opt("--host", "127.0.0.1"), port = Number(opt("--port", "8080"));
  serve(dir, { host, port }).then(() => console.log(`serving ${dir} on http://${host}:${port}/`),
    (e) => { console.error(`serve: ${e.message}`); process.exit(1); });
}
