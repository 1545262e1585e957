// The site as the network sees it: what a first visit costs in bytes, what a revisit costs,
// and how the server answers validators and compression. The built site
// (bash scripts/web.sh --no-serve) on the project's own static server.
import { test } from "node:test";
import assert from "node:assert/strict";
import { readFileSync, readdirSync } from "node:fs";
import { extname, join } from "node:path";
import { brotliDecompressSync, gzipSync } from "node:zlib";
import { PHONE, SITE, countTraffic, openGame, screenshotPixels, sharedSite } from "./harness.mjs";

const site = sharedSite();

const TEXT = new Set([".html", ".js", ".wasm", ".ttf", ".webmanifest"]);
// The site's own files (not the precompressed copies beside them).
const siteFiles = () => readdirSync(SITE).filter((n) => !/\.br$/.test(n) && !n.startsWith("."));

// Waits until the page's service worker has cached every file it keeps.
async function workerFilled(page) {
  await page.waitForFunction(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    if (!reg?.active || reg.installing || reg.waiting) return false;
    const keys = await caches.keys();
    return keys.length === 1 && (await (await caches.open(keys[0])).keys()).length >= 9;
  }, { timeout: 60000, polling: 200 });
}

test("a first visit moves the compressed site once, and a revisit moves next to nothing", async () => {
  // The yardstick: every file once, each as small as gzip -9 makes it (pictures as they are),
  // with a kilobyte per request for the headers.
  let once = 0;
  for (const name of siteFiles()) {
    const data = readFileSync(join(SITE, name));
    once += TEXT.has(extname(name)) ? Math.min(data.length, gzipSync(data, { level: 9 }).length) : data.length;
  }
  const traffic = countTraffic(site.server);
  const context = await site.browser.createBrowserContext();
  const page = await openGame(site.browser, site.url, { context });
  await workerFilled(page);
  const first = traffic();
  assert.ok(first.bytes <= once + 1024 * first.requests,
            `first visit: ${first.bytes} bytes in ${first.requests} requests, the site compressed once is ${once} ` +
            `(${first.paths.join(" ")})`);
  assert.equal(new Set(first.paths.filter((p) => p.includes("game.wasm"))).size, 1, "the game's wasm is asked for once");

  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.vtFirstFrameMs !== undefined, { timeout: 60000 });
  const again = traffic().bytes - first.bytes;
  assert.ok(again < 8 * 1024, `a revisit moved ${again} bytes`);
  await context.close();
});

test("the server compresses from the build's copies and answers validators with 304", async () => {
  const files = siteFiles();
  assert.ok(files.includes("game.wasm") && files.includes("index.html"));
  for (const name of files) {
    const raw = readFileSync(join(SITE, name));
    const text = TEXT.has(extname(name));
    const cases = [
      { accept: "br, gzip", encoding: text ? "br" : null },
      { accept: "gzip", encoding: text ? "gzip" : null },
      { accept: "br;q=0, gzip", encoding: text ? "gzip" : null },
      { accept: "identity", encoding: null },
    ];
    const tags = new Set();
    for (const c of cases) {
      const where = `${name} with Accept-Encoding: ${c.accept}`;
      const res = await fetch(site.url + name, { headers: { "Accept-Encoding": c.accept } });
      assert.equal(res.status, 200, where);
      assert.equal(res.headers.get("content-encoding"), c.encoding, where);
      const body = Buffer.from(await res.arrayBuffer());
      // Node's fetch decodes what it was sent; the body must be the file either way.
      assert.ok(body.equals(raw), `${where}: the body is the file`);
      const etag = res.headers.get("etag"), modified = res.headers.get("last-modified");
      assert.match(etag ?? "", /^"[^"]+"$/, where);
      assert.ok(modified, where);
      tags.add(etag);
      for (const validator of [{ "If-None-Match": etag }, { "If-None-Match": `"other", W/${etag}` },
                               { "If-Modified-Since": modified }]) {
        const again = await fetch(site.url + name, { headers: { "Accept-Encoding": c.accept, ...validator } });
        assert.equal(again.status, 304, `${where}, ${JSON.stringify(validator)}`);
        assert.equal((await again.arrayBuffer()).byteLength, 0);
      }
      const stale = await fetch(site.url + name, { headers: { "Accept-Encoding": c.accept, "If-None-Match": '"other"' } });
      assert.equal(stale.status, 200, `${where}: a tag of another version gets the file`);
      await stale.arrayBuffer();
    }
    // One tag per representation: a cache never takes the gzip bytes for the brotli ones.
    assert.equal(tags.size, text ? 3 : 1, `${name}: ${[...tags]}`);
  }
});

test("the precompressed copies hold the files they stand beside", () => {
  for (const name of siteFiles().filter((n) => TEXT.has(extname(n)))) {
    const raw = readFileSync(join(SITE, name));
    assert.ok(brotliDecompressSync(readFileSync(join(SITE, name + ".br"))).equals(raw), `${name}.br`);
  }
});

// Text is baked near the size it is shown: the title's letters have edges about as crisp as
// the screen's pixels (a 96-pixel bake drawn twice as large ramps over 1.7 pixels on average,
// the 144-pixel one over 1.25).
test("the title's letters are sharp at a device pixel ratio of 3", async () => {
  const page = await openGame(site.browser, site.url, { viewport: PHONE, query: "seed=1" });
  await new Promise((r) => setTimeout(r, 2000));  // the title has come down
  const t = await page.evaluate(() => Module.elementRect("title"));
  assert.ok(t, "the start menu shows the title");
  const shot = await screenshotPixels(page);
  const k = PHONE.deviceScaleFactor;
  const lum = (x, y) => {
    const i = 4 * (y * shot.width + x), d = shot.data;
    return 0.299 * d[i] + 0.587 * d[i + 1] + 0.114 * d[i + 2];
  };
  // Rows through the letters' middle: a run of in-between pixels where the white fill meets
  // the dark outline is one edge's ramp (the sky between letters is a long run, left out).
  const ramps = [];
  const x0 = Math.round(t.x * k), x1 = Math.round((t.x + t.width) * k), ym = Math.round((t.y + t.height / 2) * k);
  for (let y = ym - 20; y <= ym + 20; y += 4) {
    let state = null, run = 0;
    for (let x = x0; x < x1; ++x) {
      const v = lum(x, y), s = v >= 235 ? "fill" : v <= 120 ? "dark" : null;
      if (!s) { ++run; continue; }
      if (state && s !== state && run <= 8) ramps.push(run);
      state = s;
      run = 0;
    }
  }
  assert.ok(ramps.length > 100, `edges found: ${ramps.length}`);
  const mean = ramps.reduce((a, b) => a + b, 0) / ramps.length;
  assert.ok(mean <= 1.4, `mean edge ramp ${mean.toFixed(2)} pixels`);
  await page.browserContext().close();
});
