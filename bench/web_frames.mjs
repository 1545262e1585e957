// The browser build's start-up and frame time in headless chromium (SwiftShader WebGL):
// navigation to the first painted frame (several fresh loads), then frame times while the
// bot plays at the phone viewport (390x844 at ratio 3). Needs the built site and
// tests/web's node_modules (npm ci there). Usage: node bench/web_frames.mjs [loads] [seconds]
import { PHONE, launch, openGame, startServer } from "../tests/web/harness.mjs";

const loads = Number(process.argv[2] || 5), seconds = Number(process.argv[3] || 10);
const { server, url } = await startServer();
const browser = await launch();
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
try {
  const first = [];
  for (let i = 0; i < loads; ++i) {
    const page = await openGame(browser, url, { viewport: PHONE, query: "seed=1" });
    first.push(await page.evaluate(() => window.vtFirstFrameMs));
    await page.browserContext().close();
  }
  console.log(`first painted frame after navigation: median ${median(first).toFixed(0)} ms ` +
              `(${first.map((x) => x.toFixed(0)).join(", ")})`);

  const page = await openGame(browser, url, { viewport: PHONE, query: "seed=1&autostart=1&autoplay=perfect" });
  // Frame intervals as the page sees them, which include the GPU (SwiftShader) work.
  await page.evaluate(() => {
    window.vtIntervals = [];
    let last = performance.now();
    const tick = (now) => { window.vtIntervals.push(now - last); last = now; requestAnimationFrame(tick); };
    requestAnimationFrame(tick);
  });
  const before = await page.evaluate(() => Module.frameStats());
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const after = await page.evaluate(() => Module.frameStats());
  const iv = await page.evaluate(() => window.vtIntervals.slice(1));
  const frames = after.frames - before.frames;
  const cpu = (after.meanCpuMs * after.frames - before.meanCpuMs * before.frames) / frames;
  iv.sort((a, b) => a - b);
  console.log(`phone viewport, bot playing ${seconds} s: ${frames} frames, ` +
              `frame interval median ${median(iv).toFixed(1)} ms, 95th ${iv[Math.floor(iv.length * 0.95)].toFixed(1)} ms; ` +
              `game frame (step + scene + GL submit) mean ${cpu.toFixed(2)} ms, max ${after.maxCpuMs.toFixed(1)} ms; ` +
              `${after.drawCalls} draw calls`);
} finally {
  await browser.close();
  server.close();
}
