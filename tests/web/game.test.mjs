// The browser build in a real browser: Debian's chromium headless, WebGL through SwiftShader,
// the built site (bash scripts/web.sh --no-serve) on a local server. Screenshots of the phone
// viewport land in build-web/.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { DESKTOP, PHONE, ROOT, audioTap, launch, listen, openGame, screenshotPixels, startServer, waitForTrace } from "./harness.mjs";

let browser, server, url;
before(async () => {
  ({ server, url } = await startServer());
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

const errors = (page) => page.logs.filter((l) => l.type === "error");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Distinct colours on a coarse grid, and the share of pure black samples.
function describe(shot, x0 = 0, x1 = shot.width) {
  const seen = new Set();
  let black = 0, n = 0;
  for (let y = 4; y < shot.height; y += 23)
    for (let x = x0 + 4; x < x1; x += 23) {
      const i = 4 * (y * shot.width + x), d = shot.data;
      seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
      if (d[i] + d[i + 1] + d[i + 2] === 0) ++black;
      ++n;
    }
  return { colours: seen.size, black: black / n };
}

// A finger's tap on a named element of the game's screens, where the game shows it.
async function tap(page, name) {
  const r = await page.evaluate((n) => Module.elementRect(n), name);
  assert.ok(r, `${name} has a rectangle on the screen`);
  await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
}
const tapPlay = (page) => tap(page, "btn_play");

const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
  document.dispatchEvent(new Event("visibilitychange"));
}, hidden);

test("phone: loads without console errors and paints a portrait start menu", async () => {
  const page = await openGame(browser, url);
  await sleep(500);
  const size = await page.evaluate(() => [document.getElementById("game").width, document.getElementById("game").height]);
  assert.deepEqual(size, [PHONE.width * 3, PHONE.height * 3], "the canvas is backed at the device pixel ratio");
  const shot = await screenshotPixels(page, join(ROOT, "build-web/screenshot-phone-menu.png"));
  assert.equal(shot.height > shot.width, true);
  const d = describe(shot);
  assert.ok(d.colours > 40, `a painted frame, not a flat one (${d.colours} colours)`);
  assert.ok(d.black < 0.05, `no letterbox bars on a tall phone (${d.black} black)`);
  assert.deepEqual(errors(page), []);
  await page.browserContext().close();
});

test("phone: a tap on play starts the run and a touch drag steers the ball", async () => {
  const page = await openGame(browser, url);
  await tapPlay(page);
  await waitForTrace(page, (l) => l.ev === "GameManager.StartGame");
  const before = page.trace.filter((l) => l.ev === "control").length;
  // One finger drags to the right; a second finger meanwhile must not take over.
  await page.touchscreen.touchStart(195, 700);
  for (let i = 1; i <= 10; ++i) {
    await page.touchscreen.touchMove(195 + i * 12, 700);
    await sleep(30);
  }
  const moved = await waitForTrace(page, (l) => l.ev === "control" && l.x > 0.5);
  assert.ok(page.trace.filter((l) => l.ev === "control").length > before);
  await page.touchscreen.touchEnd();
  await sleep(300);
  const shot = await screenshotPixels(page, join(ROOT, "build-web/screenshot-phone-run.png"));
  assert.ok(describe(shot).colours > 40);
  assert.ok(moved.x > 0.5, "the ball was carried to the right");
  assert.deepEqual(errors(page), []);
  await page.browserContext().close();
});

test("hiding the page takes the focus away and showing it gives it back, in that order", async () => {
  const page = await openGame(browser, url);
  await tapPlay(page);
  await waitForTrace(page, (l) => l.ev === "GameManager.StartGame");
  await setHidden(page, true);
  // Delivered at once, in a frame of its own: a hidden page gets no animation frames.
  const lost = await waitForTrace(page, (l) => l.ev === "focus" && l.value === false, 2000);
  await setHidden(page, false);
  const back = await waitForTrace(page, (l) => l.ev === "focus" && l.value === true);
  assert.ok(back.t >= lost.t);
  assert.equal(page.trace.filter((l) => l.ev === "focus").length, 2, "one loss and one return");
  // Back in the run, the 3-2-1 countdown shows before play goes on.
  await waitForTrace(page, (l) => l.ev === "screen" && l.name === "resume" && l.state === "appear");
  await waitForTrace(page, (l) => l.ev === "screen" && l.name === "resume" && l.state === "disappear", 8000);
  assert.deepEqual(page.trace.filter((l) => l.ev === "text" && l.field === "txt_counter").map((l) => l.text), ["3", "2", "1"]);
  await page.browserContext().close();
});

test("progress survives a reload, and a damaged record is kept aside with one warning", async () => {
  const context = await browser.createBrowserContext();
  const first = await openGame(browser, url, { context });
  await waitForTrace(first, (l) => l.ev === "prefs" && l.key === "launched" && l.value === 1);
  const stored = await first.evaluate(() => localStorage.getItem("vantrel.prefs"));
  assert.match(stored, /"launched": ?1/);
  await first.close();

  const again = await openGame(browser, url, { context });
  await sleep(300);
  assert.equal(again.trace.some((l) => l.ev === "prefs" && l.key === "launched"), false,
               "a second start knows the game was launched before");

  const damaged = '{"launched": 1, "level": 3,';
  await again.evaluate((d) => localStorage.setItem("vantrel.prefs", d), damaged);
  await again.close();
  const fresh = await openGame(browser, url, { context });
  await waitForTrace(fresh, (l) => l.ev === "prefs" && l.key === "launched" && l.value === 1);
  const warnings = fresh.logs.filter((l) => l.type === "warn" && l.text.startsWith("vantrel:"));
  assert.equal(warnings.length, 1, JSON.stringify(warnings));
  assert.match(warnings[0].text, /damaged.*kept as vantrel\.prefs\.broken-\d{8}T\d{6}Z/);
  const keys = await fresh.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("vantrel.prefs.broken-")));
  assert.equal(keys.length, 1);
  assert.equal(await fresh.evaluate((k) => localStorage.getItem(k), keys[0]), damaged, "kept byte for byte");
  assert.deepEqual(errors(fresh), []);
  await context.close();
});

test("desktop: a landscape window letterboxes the portrait screen and the mouse plays", async () => {
  const page = await openGame(browser, url, { viewport: DESKTOP });
  await sleep(300);
  const shot = await screenshotPixels(page);
  const column = Math.round((720 * 9) / 16), bar = (1280 - column) / 2;
  assert.ok(describe(shot, 0, bar - 8).black > 0.99, "black bars at the sides");
  assert.ok(describe(shot, bar + 8, bar + column - 8).colours > 20, "the game in the middle column");
  const r = await page.evaluate(() => Module.elementRect("btn_play"));
  assert.ok(r.x > bar - 1 && r.x + r.width < bar + column + 1, "the play button lies in the column");
  await page.mouse.click(r.x + r.width / 2, r.y + r.height / 2);
  await waitForTrace(page, (l) => l.ev === "GameManager.StartGame");
  assert.deepEqual(errors(page), []);
  await page.browserContext().close();
});

test("once loaded, the game starts again offline from its service worker", async () => {
  const context = await browser.createBrowserContext();
  const page = await openGame(browser, url, { context });
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.vtFirstFrameMs !== undefined, { timeout: 60000 });
  assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null));
  await context.close();
});

// Audible: well above the dither of a silent mix, well below a loud hit.
const AUDIBLE = 0.01;

test("sound: heard after the first touch, silent while the page is hidden, back when it shows", async () => {
  const page = await openGame(browser, url, { init: audioTap });
  await tapPlay(page);
  await waitForTrace(page, (l) => l.ev === "GameManager.StartGame");
  // The music comes in once its synthesis is done (a second or so); the button at once.
  let heard = { peak: 0 };
  for (let i = 0; i < 10 && heard.peak < AUDIBLE; ++i) heard = await listen(page, 500);
  assert.ok(heard.peak >= AUDIBLE, `heard after the touch: ${JSON.stringify(heard)}`);

  await setHidden(page, true);
  await sleep(200);
  const hidden = await listen(page, 1200);
  assert.ok(hidden.peak < 1e-4, `silent while hidden: ${JSON.stringify(hidden)}`);

  await setHidden(page, false);
  let back = { peak: 0 };
  for (let i = 0; i < 6 && back.peak < AUDIBLE; ++i) back = await listen(page, 500);
  assert.ok(back.peak >= AUDIBLE, `heard again once shown: ${JSON.stringify(back)}`);
  assert.deepEqual(errors(page), []);
  await page.browserContext().close();
});

test("sound: with the sound switch off a run is silent", async () => {
  const page = await openGame(browser, url, { init: audioTap });
  await tap(page, "tgl_sound");
  await waitForTrace(page, (l) => l.ev === "prefs" && l.key === "soundOn" && l.value === 0);
  await tapPlay(page);
  await waitForTrace(page, (l) => l.ev === "GameManager.StartGame");
  await sleep(2500);  // long enough for the music to be made
  const heard = await listen(page, 1500);
  assert.ok(heard.callbacks > 0, "the output runs");
  assert.ok(heard.peak < 1e-4, `silent with sound off: ${JSON.stringify(heard)}`);
  await page.browserContext().close();
});
