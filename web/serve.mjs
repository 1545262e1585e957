// A small static server for the built site: node web/serve.mjs DIR [--host H] [--port P].
// Serves files only from DIR, with the types browsers insist on for wasm and manifests.
import { createServer } from "node:http";
import { readFile, stat } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";

const TYPES = {
  ".html": "text/html; charset=utf-8", ".js": "text/javascript; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8", ".wasm": "application/wasm", ".ttf": "font/ttf",
  ".png": "image/png", ".webmanifest": "application/manifest+json", ".json": "application/json",
};

export function serve(dir, { host = "127.0.0.1", port = 8080 } = {}) {
  const root = resolve(dir);
  const server = createServer(async (req, res) => {
    try {
      let path = decodeURIComponent(new URL(req.url, "http://x").pathname);
      if (path.endsWith("/")) path += "index.html";
      const file = normalize(join(root, path));
      if (file !== root && !file.startsWith(root + sep)) throw new Error("outside");
      if (!(await stat(file)).isFile()) throw new Error("not a file");
      const body = await readFile(file);
      res.writeHead(200, { "Content-Type": TYPES[extname(file)] || "application/octet-stream",
                           "Cache-Control": "no-cache" });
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
  const dir = args[0];
  if (!dir) { console.error("usage: node web/serve.mjs DIR [--host H] [--port P]"); process.exit(2); }
  const host = opt("--host", "127.0.0.1"), port = Number(opt("--port", "8080"));
  serve(dir, { host, port }).then(() => console.log(`serving ${dir} on http://${host}:${port}/`),
    (e) => { console.error(`serve: ${e.message}`); process.exit(1); });
}
