// Shared by the browser tests and the benchmark: the built site on a local static server,
// Debian's chromium headless (WebGL through SwiftShader) driven by puppeteer-core, and a page
// of the game with its console collected.
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { after, before } from "node:test";
import puppeteer from "puppeteer-core";
import { serve } from "../../web/serve.mjs";

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const SITE = process.env.VT_SITE || join(ROOT, "build-web/site");
export const PHONE = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
export const DESKTOP = { width: 1280, height: 720, deviceScaleFactor: 1, isMobile: false, hasTouch: false };

// The browser on PATH (or $CHROMIUM): users' browsers live in different places.
export function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try { return execFileSync("which", [name], { encoding: "utf8" }).trim(); } catch {}
  }
  throw new Error("no chromium on PATH (install Debian's chromium, or set CHROMIUM)");
}

export async function startServer() {
  if (!existsSync(join(SITE, "index.html"))) throw new Error(`${SITE} is not built: run bash scripts/web.sh --no-serve`);
  const server = await serve(SITE, { host: "127.0.0.1", port: 0 });
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), "vantrel-chromium-"));
  const args = [
    "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    // This machine's network is closed: no background calls home.
    "--disable-quic", "--no-first-run", "--disable-background-networking", "--disable-component-update",
    "--disable-sync", "--disable-default-apps", "--mute-audio", "--autoplay-policy=no-user-gesture-required",
    `--user-data-dir=${profile}`,
  ];
  // Chromium refuses to start as root with its sandbox on; users are not root.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({ executablePath: chromiumPath(), headless: true, args, pipe: true,
                                           ignoreDefaultArgs: ["--headless"] });
  const close = browser.close.bind(browser);
  browser.close = async () => { await close(); rmSync(profile, { recursive: true, force: true }); };
  return browser;
}

// Opens the game; resolves once the first frame is drawn. `page.trace` collects the parsed
// trace lines, `page.logs` every console message as {type, text}.
// `init` runs in the page before any of its scripts (a tap on the audio output, a stand-in
// for navigator.vibrate), with `initArg` as its argument.
// `prepare(page)` runs before the page is opened (request interception, say).
export async function openGame(browser, url, { viewport = PHONE, query = "trace=1&seed=7", context, init, initArg, prepare } = {}) {
  const ctx = context || (await browser.createBrowserContext());
  const page = await ctx.newPage();
  await page.setViewport(viewport);
  if (init) await page.evaluateOnNewDocument(init, initArg);
  page.logs = [];
  page.trace = [];
  page.on("console", (m) => {
    const text = m.text();
    page.logs.push({ type: m.type(), text });
    if (m.type() === "log" && text.startsWith("{")) {
      try { page.trace.push(JSON.parse(text)); } catch {}
    }
  });
  page.on("pageerror", (e) => page.logs.push({ type: "error", text: String(e) }));
  if (prepare) await prepare(page);
  await page.goto(`${url}?${query}`, { waitUntil: "load" });
  await page.waitForFunction(() => window.vtFirstFrameMs !== undefined, { timeout: 60000 });
  return page;
}

// Waits until a trace line satisfies `pred`; returns it.
export async function waitForTrace(page, pred, timeout = 30000) {
  const end = Date.now() + timeout;
  for (;;) {
    const hit = page.trace.find(pred);
    if (hit) return hit;
    if (Date.now() > end) throw new Error("trace line not seen; last lines: " + JSON.stringify(page.trace.slice(-5)));
    await new Promise((r) => setTimeout(r, 50));
  }
}

// A screenshot decoded by the browser itself, handed to `measure(context2d, width, height)`,
// which runs in the page (so only what it returns crosses back).
export async function inScreenshot(page, path, measure) {
  const png = Buffer.from(await page.screenshot(path ? { path } : {})).toString("base64");
  return page.evaluate(async (b64, source) => {
    const img = new Image();
    img.src = "data:image/png;base64," + b64;
    await img.decode();
    const c = document.createElement("canvas");
    c.width = img.width;
    c.height = img.height;
    const g = c.getContext("2d");
    g.drawImage(img, 0, 0);
    return (0, eval)(`(${source})`)(g, c.width, c.height);
  }, png, measure.toString());
}

// Pixels of a screenshot: {width, height, data (RGBA)}.
export function screenshotPixels(page, path) {
  return inScreenshot(page, path, (g, width, height) => ({ width, height, data: Array.from(g.getImageData(0, 0, width, height).data) }));
}

// A tap on everything the page sends to the speakers: each script-processor callback's output
// is measured after the game filled it. `window.vtHeard` holds {callbacks, peak} since the last
// reset (`window.vtHeard = {callbacks: 0, peak: 0}`).
export function audioTap() {
  window.vtHeard = { callbacks: 0, peak: 0 };
  const desc = Object.getOwnPropertyDescriptor(AudioNode.prototype, "onaudioprocess") ||
               Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, "onaudioprocess");
  Object.defineProperty(ScriptProcessorNode.prototype, "onaudioprocess", {
    configurable: true,
    set(handler) {
      desc.set.call(this, (ev) => {
        handler(ev);
        const out = ev.outputBuffer;
        let peak = 0;
        for (let c = 0; c < out.numberOfChannels; ++c)
          for (const v of out.getChannelData(c)) peak = Math.max(peak, Math.abs(v));
        window.vtHeard.callbacks += 1;
        window.vtHeard.peak = Math.max(window.vtHeard.peak, peak);
      });
    },
    get() { return desc.get.call(this); },
  });
}

// What the tap heard over the next `ms` milliseconds.
export async function listen(page, ms) {
  await page.evaluate(() => { window.vtHeard = { callbacks: 0, peak: 0 }; });
  await new Promise((r) => setTimeout(r, ms));
  return page.evaluate(() => window.vtHeard);
}

// What the server has sent since the call, headers included, as the network would carry it:
// returns () => ({ bytes, requests, paths }). Counts every connection the server accepts.
export function countTraffic(server) {
  const sockets = new Set(), base = new Map(), paths = [];
  let closed = 0;
  const onConnection = (s) => {
    sockets.add(s);
    base.set(s, s.bytesWritten);
    s.once("close", () => { closed += s.bytesWritten - base.get(s); sockets.delete(s); });
  };
  const onRequest = (req) => paths.push(req.url);
  server.on("connection", onConnection);
  server.on("request", onRequest);
  return () => {
    let bytes = closed;
    for (const s of sockets) bytes += s.bytesWritten - base.get(s);
    return { bytes, requests: paths.length, paths: [...paths] };
  };
}

// One server and one browser for all the tests of the calling file, started before the first
// and closed after the last: the returned object holds them ({server, url, browser}) meanwhile.
export function sharedSite() {
  const site = {};
  before(async () => {
    Object.assign(site, await startServer());
    site.browser = await launch();
  });
  after(async () => {
    await site.browser?.close();
    site.server?.close();
  });
  return site;
}
