// The browser build's load and frame figures in headless chromium (SwiftShader WebGL), at the
// phone viewport (390x844 at ratio 3), with the CPU at full speed and slowed 4x (a slow phone):
//   - first painted frame after navigation, cold (empty caches) and warm (a revisit), medians;
//   - the longest main-thread task while loading (to two seconds after the first frame) and
//     around the level changes of a bot's run;
//   - the bytes the server sends on a first visit, the service worker's copy included;
//   - frame intervals while the bot plays (full speed only);
//   - Lighthouse's mobile scores on the locally served site (bench/web/, after npm ci there).
// Needs the built site and tests/web's node_modules (npm ci there).
// Usage: node bench/web_frames.mjs [loads] [most seconds of play for two level changes] [--no-lighthouse]
import { PHONE, chromiumPath, countTraffic, launch, startServer } from "../tests/web/harness.mjs";
import { existsSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { spawn } from "node:child_process";

const args = process.argv.slice(2).filter((a) => !a.startsWith("--"));
const loads = Number(args[0] || 5), seconds = Number(args[1] || 120);
const lighthouse = !process.argv.includes("--no-lighthouse");
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const ms = (x) => (x === undefined ? "-" : `${x.toFixed(0)} ms`);

// Before any script of the page: every long task (over 50 ms, the browser's own cut) and
// every game event line with the time it was logged.
function watch() {
  window.vtLongTasks = [];
  window.vtEvents = [];
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) window.vtLongTasks.push({ start: e.startTime, duration: e.duration });
  }).observe({ type: "longtask", buffered: true });
  const log = console.log.bind(console);
  console.log = (text, ...rest) => {
    if (typeof text === "string" && text.startsWith("{")) {
      const m = /"ev":"([^"]+)"/.exec(text);
      if (m) window.vtEvents.push({ t: performance.now(), ev: m[1] });
    }
    log(text, ...rest);
  };
}

// A returning player's record: no tutorial, so the bot's run reaches its level changes.
function returning() {
  if (!localStorage.getItem("vantrel.prefs")) localStorage.setItem("vantrel.prefs", JSON.stringify({ launched: 1, tutorialComplete: 1 }));
}

async function open(context, url, query, rate, init) {
  const page = await context.newPage();
  await page.setViewport(PHONE);
  const cdp = await page.createCDPSession();
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  await page.evaluateOnNewDocument(watch);
  if (init) await page.evaluateOnNewDocument(init);
  await page.goto(`${url}?${query}`, { waitUntil: "load" });
  await page.waitForFunction(() => window.vtFirstFrameMs !== undefined, { timeout: 120000, polling: 50 });
  return page;
}

const longestIn = (tasks, from, to) =>
  tasks.filter((t) => t.start + t.duration > from && t.start < to).reduce((m, t) => Math.max(m, t.duration), 0);
const sleep = (s) => new Promise((r) => setTimeout(r, s * 1000));

async function measure(browser, server, url, rate) {
  const cold = [], warm = [], loadTask = [];
  let bytes = 0;
  for (let i = 0; i < loads; ++i) {
    const traffic = countTraffic(server);
    const context = await browser.createBrowserContext();
    const page = await open(context, url, "seed=1", rate);
    cold.push(await page.evaluate(() => window.vtFirstFrameMs));
    await sleep(2);
    const r = await page.evaluate(() => ({ first: window.vtFirstFrameMs, tasks: window.vtLongTasks }));
    loadTask.push(longestIn(r.tasks, 0, r.first + 2000));
    // The worker's copy is part of a first visit.
    await page.waitForFunction(async () => {
      const k = await caches.keys();
      return k.length === 1 && (await (await caches.open(k[0])).keys()).length >= 9;
    }, { timeout: 120000, polling: 200 });
    if (i === 0) bytes = traffic().bytes;
    await page.close();
    const again = await open(context, url, "seed=1", rate);
    warm.push(await again.evaluate(() => window.vtFirstFrameMs));
    await context.close();
  }

  // A bot's run: the longest task from each level's end to two seconds into the next one.
  const context = await browser.createBrowserContext();
  const page = await open(context, url, "seed=1&autostart=1&autoplay=perfect&trace=1", rate, returning);
  // Until two levels have changed (or the time is up), and four seconds into the next.
  const levelsDone = () => page.evaluate(() => window.vtEvents.filter((e) => e.ev === "GameManager.event_level_complete").length);
  for (let t = 0; t < seconds && (await levelsDone()) < 2; ++t) await sleep(1);
  await sleep(4);
  const run = await page.evaluate(() => ({ tasks: window.vtLongTasks, events: window.vtEvents }));
  const changes = run.events.filter((e) => e.ev === "GameManager.event_level_complete").map((e) => e.t);
  const levelTask = changes.map((t) => longestIn(run.tasks, t - 100, t + 4000));
  await context.close();
  return { cold, warm, loadTask, bytes, changes: changes.length, levelTask };
}

async function frames(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await open(context, url, "seed=1&autostart=1&autoplay=perfect", 1);
  await page.evaluate(() => {
    window.vtIntervals = [];
    let last = performance.now();
    const tick = (now) => { window.vtIntervals.push(now - last); last = now; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  const before = await page.evaluate(() => Module.frameStats());
  await sleep(10);
  const after = await page.evaluate(() => Module.frameStats());
  const iv = (await page.evaluate(() => window.vtIntervals.slice(1))).sort((a, b) => a - b);
  await context.close();
  const n = after.frames - before.frames;
  const cpu = (after.meanCpuMs * after.frames - before.meanCpuMs * before.frames) / n;
  console.log(`bot playing 10 s at full speed: ${n} frames, interval median ${median(iv).toFixed(1)} ms, ` +
              `95th ${iv[Math.floor(iv.length * 0.95)].toFixed(1)} ms; game frame (step + scene + GL submit) ` +
              `mean ${cpu.toFixed(2)} ms, max ${after.maxCpuMs.toFixed(1)} ms; ${after.drawCalls} draw calls`);
}

// Lighthouse in a process of its own; this one keeps serving the site meanwhile.
function run(cmd, argv, env) {
  return new Promise((ok) => {
    const child = spawn(cmd, argv, { env });
    let stdout = "", stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    child.on("close", (status) => ok({ status, stdout, stderr }));
  });
}

async function runLighthouse(url) {
  const dir = join(dirname(fileURLToPath(import.meta.url)), "web");
  const bin = join(dir, "node_modules/.bin/lighthouse");
  if (!existsSync(bin)) {
    console.log(`lighthouse: not installed (cd ${dir} && npm ci)`);
    return;
  }
  const flags = ["--headless=new", "--disable-gpu", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
  if (process.getuid?.() === 0) flags.push("--no-sandbox");
  // Mobile form factor and simulated slow 4G with a 4x slower CPU are Lighthouse's defaults.
  const r = await run(process.execPath, [bin, url, "--quiet", "--output=json", "--output-path=stdout",
                                         `--chrome-flags=${flags.join(" ")}`,
                                         "--only-categories=performance,accessibility,best-practices,seo"],
                      { ...process.env, CHROME_PATH: chromiumPath() });
  if (r.status !== 0) {
    console.log(`lighthouse failed: ${(r.stderr || "").trim().split("\n").slice(-3).join(" / ")}`);
    return;
  }
  const report = JSON.parse(r.stdout);
  const score = (c) => (c.score === null ? "not scored" : Math.round(c.score * 100));
  const cats = Object.values(report.categories).map((c) => `${c.title} ${score(c)}`).join(", ");
  const a = report.audits, v = (id) => a[id]?.displayValue ?? "-";
  console.log(`lighthouse (mobile): ${cats}`);
  console.log(`  first contentful paint ${v("first-contentful-paint")}, largest ${v("largest-contentful-paint")}, ` +
              `total blocking time ${v("total-blocking-time")}, speed index ${v("speed-index")}, ` +
              `max potential first input delay ${v("max-potential-fid")}`);
  for (const c of Object.values(report.categories))
    for (const ref of c.auditRefs) {
      const audit = a[ref.id];
      if (ref.weight > 0 && audit.score !== null && audit.score < 1 && c.id !== "performance")
        console.log(`  ${c.title}: ${audit.title} (${audit.id})`);
    }
}

const { server, url } = await startServer();
const browser = await launch();
try {
  for (const rate of [1, 4]) {
    const r = await measure(browser, server, url, rate);
    console.log(`CPU ${rate}x: first frame cold ${ms(median(r.cold))} (${r.cold.map((x) => x.toFixed(0)).join(", ")}), ` +
                `warm ${ms(median(r.warm))}; longest task while loading ${ms(Math.max(...r.loadTask))} ` +
                `(${r.loadTask.map((x) => x.toFixed(0)).join(", ")}; the first load also starts the GPU process), ` +
                `at ${r.changes} level changes ${r.changes ? ms(Math.max(...r.levelTask)) : "-"} ` +
                `(tasks under 50 ms are not seen: 0 means none over 50); first visit ${r.bytes} bytes`);
  }
  await frames(browser, url);
} finally {
  await browser.close();
}
if (lighthouse) await runLighthouse(url);
server.close();
