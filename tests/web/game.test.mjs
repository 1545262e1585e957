// The browser build in a real browser: Debian's chromium headless, WebGL through SwiftShader,
// the built site (bash scripts/web.sh --no-serve) on a local server. Screenshots of the phone
// viewport land in build-web/.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { join } from "node:path";
import { DESKTOP, PHONE, ROOT, audioTap, inScreenshot, launch, listen, openGame, screenshotPixels, startServer, waitForTrace } from "./harness.mjs";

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
// Taps the middle of a UI element once it has stopped moving (a panel may still be sliding in
// on a busy machine).
async function tap(page, name) {
  const rect = () => page.evaluate((n) => Module.elementRect(n), name);
  let r = await rect();
  for (let i = 0; i < 40; ++i) {
    await sleep(50);
    const next = await rect();
    const still = r && next && ["x", "y", "width", "height"].every((k) => Math.abs(r[k] - next[k]) < 0.5);
    r = next;
    if (still) break;
  }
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
  // A first run is the tutorial's: the finger steers from the moment its hand shows, a game
  // moment after the start (on a loaded machine, well after a drag begun at the start is over).
  await waitForTrace(page, (l) => l.ev === "GameplayMenu.ShowTutorialHand" && l.play);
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

// The next levels' pictures are painted in idle moments once the player plays (painted at a
// level change, they would stall its first frame), and not while the start menu waits for the
// first tap, which must not queue behind them.
test("pictures are painted ahead once a run starts, not while the start menu waits", async () => {
  const page = await openGame(browser, url);
  await sleep(2500);
  const waiting = () => page.evaluate(() => Module.frameStats().picturesWaiting);
  assert.equal(await waiting(), true, "the start menu leaves the other levels' pictures for later");
  await tapPlay(page);
  await page.waitForFunction(() => !Module.frameStats().picturesWaiting, { timeout: 120000, polling: 500 });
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

// Stand-ins the page cannot tell from the browser's own: what it opens, shares, copies and
// vibrates is kept in window.vtCalls.
function recordOutside({ share }) {
  window.vtCalls = { open: [], share: [], copy: [], vibrate: [] };
  window.open = (u) => { window.vtCalls.open.push(String(u)); return null; };
  if (share) navigator.share = (d) => { window.vtCalls.share.push(d); return Promise.resolve(); };
  else delete Navigator.prototype.share;
  Object.defineProperty(navigator, "clipboard", { configurable: true, value: {
    writeText: (t) => { window.vtCalls.copy.push(t); return Promise.resolve(); } } });
  navigator.vibrate = (p) => { window.vtCalls.vibrate.push({ p, hidden: document.hidden }); return true; };
}
const calls = (page) => page.evaluate(() => window.vtCalls);

// A run lost at a score of 5 by the runner's bot, in `context`; resolves on the game-over screen.
async function loseAtFive(context, extra = {}) {
  const page = await openGame(browser, url, { context, query: "trace=1&seed=7&autostart=1&autoplay=lose-at=5", ...extra });
  await waitForTrace(page, (l) => l.ev === "screen" && l.name === "game_over" && l.state === "appear", 60000);
  return page;
}

test("the leaderboard survives a reload", async () => {
  const context = await browser.createBrowserContext();
  const first = await loseAtFive(context);
  await waitForTrace(first, (l) => l.ev === "leaderboard" && l.score === 5);
  await first.close();
  const again = await openGame(browser, url, { context });
  await sleep(1000);  // the start menu comes in
  await tap(again, "btn_leaderboard");
  const score = await waitForTrace(again, (l) => l.ev === "text" && l.field === "txt_score_0");
  assert.equal(score.text, "5", "the run of 5 is still on the board");
  const date = await waitForTrace(again, (l) => l.ev === "text" && l.field === "txt_date_0");
  assert.match(date.text, /^\d{4}-\d\d-\d\d$/, "with its date");
  assert.deepEqual(errors(again), []);
  await context.close();
});

// A board an earlier build stored (its pairs in a string of an object) keeps every place, and
// the next report stores it as a list of records.
test("an earlier build's leaderboard keeps its places and is stored as a list", async () => {
  const context = await browser.createBrowserContext();
  const earlier = await openGame(browser, url, { context });
  await earlier.evaluate(() =>
    localStorage.setItem("vantrel.leaderboard", JSON.stringify({ entries: "900 2026-01-02;700 2026-01-03" })));
  await earlier.close();
  const page = await loseAtFive(context);
  await waitForTrace(page, (l) => l.ev === "leaderboard" && l.score === 5);
  let stored;
  for (let i = 0; i < 40; ++i) {
    stored = JSON.parse(await page.evaluate(() => localStorage.getItem("vantrel.leaderboard")));
    if (Array.isArray(stored)) break;
    await sleep(50);
  }
  assert.ok(Array.isArray(stored), "stored as a list: " + JSON.stringify(stored));
  assert.deepEqual(stored.map((r) => r.score), [900, 700, 5]);
  assert.deepEqual(stored.slice(0, 2).map((r) => r.date), ["2026-01-02", "2026-01-03"]);
  assert.deepEqual(errors(page), []);
  await context.close();
});

// Both tabs closed, a fresh one in `context`: the best of 5 made in one tab and the vibration
// switched off in the other are both stored. Returns the stored record.
async function bothKept(context) {
  const reloaded = await openGame(browser, url, { context });
  const best = await waitForTrace(reloaded, (l) => l.ev === "text" && l.field === "txt_highScore");
  assert.equal(best.text, "5", "the high score made in one tab is still there after a reload");
  const stored = JSON.parse(await reloaded.evaluate(() => localStorage.getItem("vantrel.prefs")));
  assert.equal(stored.vibrateOn, 0, "and so is the change made in the other");
  assert.deepEqual(errors(reloaded), []);
  await reloaded.close();
  return stored;
}

// A browser that never tells one tab of the other's writes: the listeners for storage events
// are never called.
function missStorageEvents() {
  const add = window.addEventListener;
  window.addEventListener = function (type, ...rest) { if (type !== "storage") return add.call(this, type, ...rest); };
}

test("two tabs: a touch in a tab left open on old progress (and deaf to the other's writes) does not take back the other's", async () => {
  const context = await browser.createBrowserContext();
  const stale = await openGame(browser, url, { context, init: missStorageEvents });  // opened first, never reloaded
  await waitForTrace(stale, (l) => l.ev === "prefs" && l.key === "launched");
  const busy = await loseAtFive(context);
  await waitForTrace(busy, (l) => l.ev === "prefs" && l.key === "highScore" && l.value === 5);
  // The stale tab's player turns vibration off: a save of its whole (older) record.
  await stale.bringToFront();
  await sleep(500);
  await tap(stale, "tgl_vibrate");
  await waitForTrace(stale, (l) => l.ev === "prefs" && l.key === "vibrateOn" && l.value === 0);
  await busy.close();
  await stale.close();
  const stored = await bothKept(context);
  assert.ok(stored.attempts >= 1 && stored.tutorialComplete === 1, JSON.stringify(stored));
  await context.close();
});

test("share: the share sheet where there is one, else the clipboard with a notice; both decoded", async () => {
  for (const share of [true, false]) {
    const context = await browser.createBrowserContext();
    await (await loseAtFive(context)).close();
    // Then a run nobody steers, to its game-over screen and its share button.
    const page = await openGame(browser, url, { context, query: "trace=1&seed=7&autostart=1", init: recordOutside, initArg: { share } });
    await waitForTrace(page, (l) => l.ev === "screen" && l.name === "game_over" && l.state === "appear", 60000);
    await sleep(1200);  // the game-over screen's buttons fade in
    await tap(page, "btn_share");
    const traced = await waitForTrace(page, (l) => l.ev === "share");
    const decoded = "OMG! I scored 5 points in #Vantrel ! Can you beat my score? " +
                    "https://play.google.com/store/apps/details?id=com.vantrel.arcade";
    assert.equal(decodeURIComponent(traced.text), decoded, "the trace has the message as the game made it");
    const c = await calls(page);
    if (share) {
      assert.deepEqual(c.share, [{ text: decoded }]);
      assert.deepEqual(c.copy, []);
    } else {
      assert.deepEqual(c.copy, [decoded]);
      await waitForTrace(page, (l) => l.ev === "text" && l.text === "SCORE COPIED TO THE CLIPBOARD");
    }
    assert.deepEqual(errors(page), []);
    await context.close();
  }
});

test("links: the social buttons and rate-us open https pages, never an app's own link", async () => {
  const page = await openGame(browser, url, { init: recordOutside, initArg: { share: true } });
  await tap(page, "btn_social");
  await waitForTrace(page, (l) => l.ev === "screen" && l.name === "social" && l.state === "appear");
  await sleep(600);
  for (const name of ["btn_facebook", "btn_twitter", "btn_instagram"]) await tap(page, name);
  await tap(page, "btn_socialClose");
  await sleep(600);
  await tap(page, "btn_rateUs");
  await sleep(1500);  // a web fallback would come a second later
  const opened = (await calls(page)).open;
  assert.deepEqual(opened, [
    "https://www.facebook.com/vantrelgame", "https://twitter.com/vantrelgame", "https://www.instagram.com/vantrelgame/",
    "https://play.google.com/store/apps/details?id=com.vantrel.arcade"]);
  await page.browserContext().close();
});

test("haptics: breaks, perfects and the loss are felt with the switch on, nothing with it off", async () => {
  const on = await loseAtFive(undefined, { init: recordOutside, initArg: { share: true } });
  const felt = (await calls(on)).vibrate;
  const kinds = new Set(felt.map((v) => JSON.stringify(v.p)));
  assert.ok(kinds.has("12") || kinds.has("28"), `a break or a perfect is felt: ${[...kinds]}`);
  assert.ok(kinds.has("[60,70,120]"), `the loss is felt, distinctly: ${[...kinds]}`);
  assert.ok(felt.every((v) => !v.hidden));
  await on.browserContext().close();

  const context = await browser.createBrowserContext();
  const menu = await openGame(browser, url, { context, init: recordOutside, initArg: { share: true } });
  await tap(menu, "tgl_vibrate");
  await waitForTrace(menu, (l) => l.ev === "prefs" && l.key === "vibrateOn" && l.value === 0);
  assert.deepEqual((await calls(menu)).vibrate, [], "switching off gives no pulse");
  const seen = menu.trace.length;
  await tap(menu, "tgl_vibrate");
  await waitForTrace(menu, (l) => l.ev === "prefs" && l.key === "vibrateOn" && l.value === 1 && menu.trace.indexOf(l) >= seen);
  assert.deepEqual((await calls(menu)).vibrate.map((v) => v.p), [200], "switching on gives the settings' pulse");
  const again = menu.trace.length;
  await tap(menu, "tgl_vibrate");
  await waitForTrace(menu, (l) => l.ev === "prefs" && l.key === "vibrateOn" && l.value === 0 && menu.trace.indexOf(l) >= again);
  await menu.close();
  const off = await loseAtFive(context, { init: recordOutside, initArg: { share: true } });
  assert.deepEqual((await calls(off)).vibrate, [], "a run with the switch off is not felt");
  await context.close();
});

test("without ?seed each visit plays a stack of its own", async () => {
  const targets = async (query) => {
    const page = await openGame(browser, url, { query });
    await waitForTrace(page, (l) => l.ev === "GameManager.StartGame", 30000);
    // A first run is the tutorial's, whose first five panes stand where they always do: the
    // seed shows from the sixth on, where the ball steers after the fifth break. Counted in
    // breaks, not seconds, so that a slow machine cannot end the look before the bot is there.
    const breaks = () => page.trace.filter((l) => l.ev === "GameManager.GlassBreaked");
    await waitForTrace(page, () => breaks().length >= 8, 90000);
    const from = page.trace.indexOf(breaks()[4]);
    const xs = page.trace.slice(from).filter((l) => l.ev === "control").map((l) => Math.round(l.x * 4) / 4);
    await page.browserContext().close();
    return [...new Set(xs)].slice(0, 6).join(" ");
  };
  const a = await targets("trace=1&autostart=1&autoplay=plain");
  const b = await targets("trace=1&autostart=1&autoplay=plain");
  assert.notEqual(a, "", "the bot steered");
  assert.notEqual(a, b, "two visits, two stacks");
});

// A thumb needs 44 CSS pixels each way. The rectangles are the elements' own, as the game
// hit-tests them (a hit area may be larger than the picture it carries).
test("every button of the start menu and its panels is at least 44 CSS pixels on a 360-wide phone", async () => {
  const page = await openGame(browser, url, { viewport: { ...PHONE, width: 360, height: 800 } });
  await sleep(1200);
  const small = [];
  const measure = async (names) => {
    for (const name of names) {
      const r = await page.evaluate((n) => Module.elementRect(n), name);
      assert.ok(r, `${name} is on the screen`);
      if (r.width < 44 || r.height < 44) small.push(`${name} ${r.width.toFixed(1)}x${r.height.toFixed(1)}`);
    }
  };
  await measure(["btn_play", "btn_settings", "btn_skins", "btn_leaderboard", "btn_social", "btn_rateUs", "tgl_sound", "tgl_vibrate"]);
  await tap(page, "btn_social");
  await sleep(800);
  await measure(["btn_facebook", "btn_twitter", "btn_instagram", "btn_socialClose"]);
  await tap(page, "btn_socialClose");
  await sleep(800);
  await tap(page, "btn_settings");
  await sleep(800);
  await measure(["tgl_soundPanel", "tgl_vibratePanel", "btn_settingsClose"]);
  assert.deepEqual(small, [], "too small for a thumb");
  await page.browserContext().close();
});

// ---- The page's shape: turning, resizing, covers ------------------------------------------

// What a finger at the middle of the viewport reaches: "game" (the canvas) or a cover's id.
const atCentre = (page) => page.evaluate(() => {
  const e = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
  return e?.closest(".cover")?.id || e?.id || "";
});
const canvasSize = (page) => page.evaluate(() => [document.getElementById("game").width, document.getElementById("game").height]);

// The share of pure black (the letterbox's bars) in 6-CSS-pixel bands along each edge of a
// screenshot, sampled in the page that decodes it.
function edgeBars(page, path) {
  return inScreenshot(page, path, (g, width, height) => {
    const band = Math.round(6 * devicePixelRatio);
    const black = (x, y, w, h) => {
      const d = g.getImageData(x, y, w, h).data;
      let n = 0, k = 0;
      for (let i = 0; i < d.length; i += 4 * 7, ++n) k += d[i] + d[i + 1] + d[i + 2] === 0;
      return k / n;
    };
    return { left: black(0, 0, band, height), right: black(width - band, 0, band, height),
             top: black(0, 0, width, band), bottom: black(0, height - band, width, band),
             topMiddle: black(Math.round(width / 3), 0, Math.round(width / 3), band) };
  });
}

// Steps of one visit: the viewport it is given, what a finger then reaches, and where the
// letterbox bars must show ("sides" for a 9:16 column, "none" for a screen filled edge to edge).
async function walk(page, steps) {
  for (const s of steps) {
    const seen = page.trace.length;
    await page.setViewport(s.viewport);
    await sleep(600);
    const what = `${s.name} (${s.viewport.width}x${s.viewport.height})`;
    assert.equal(await atCentre(page), s.sees, `${what}: a finger reaches the ${s.sees}`);
    const shot = join(ROOT, `build-web/screenshot-${s.name}.png`);
    if (s.sees !== "game") {
      await page.screenshot({ path: shot });
      if (s.focus !== undefined) await waitForTrace(page, (l) => l.ev === "focus" && l.value === s.focus && page.trace.indexOf(l) >= seen, 3000);
      continue;
    }
    const dpr = s.viewport.deviceScaleFactor;
    assert.deepEqual(await canvasSize(page), [s.viewport.width * dpr, s.viewport.height * dpr], `${what}: the canvas follows`);
    const bars = await edgeBars(page, shot);
    if (s.bars === "none") {
      assert.ok(Math.max(bars.left, bars.right, bars.top, bars.bottom) < 0.02, `${what}: no bars ${JSON.stringify(bars)}`);
    } else {
      assert.ok(bars.left > 0.99 && bars.right > 0.99, `${what}: bars at the sides ${JSON.stringify(bars)}`);
      assert.ok(bars.topMiddle < 0.5, `${what}: the column reaches the top ${JSON.stringify(bars)}`);
    }
    if (s.focus !== undefined) await waitForTrace(page, (l) => l.ev === "focus" && l.value === s.focus && page.trace.indexOf(l) >= seen, 3000);
    const r = await page.evaluate(() => Module.elementRect("btn_play"));
    if (r) assert.ok(r.x >= 0 && r.y >= 0 && r.x + r.width <= s.viewport.width && r.y + r.height <= s.viewport.height,
                     `${what}: the play button is on the screen ${JSON.stringify(r)}`);
  }
}

const SIDEWAYS = { ...PHONE, width: 844, height: 390, isLandscape: true };
const TABLET = { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true };

test("turning a phone: sideways the turn cover shows and the game pauses; upright and resized it fills the screen", async () => {
  const page = await openGame(browser, url);
  await walk(page, [
    { name: "phone-390", viewport: PHONE, sees: "game", bars: "none" },
    { name: "phone-sideways", viewport: SIDEWAYS, sees: "turn", focus: false },
    { name: "phone-turned-back", viewport: PHONE, sees: "game", bars: "none", focus: true },
    { name: "phone-360", viewport: { ...PHONE, width: 360, height: 800 }, sees: "game", bars: "none" },
  ]);
  await tapPlay(page);
  await waitForTrace(page, (l) => l.ev === "GameManager.StartGame");
  assert.deepEqual(errors(page), []);
  await page.browserContext().close();
});

test("a phone opened sideways shows the turn cover, and turned upright it plays on the whole screen", async () => {
  const page = await openGame(browser, url, { viewport: SIDEWAYS });
  await walk(page, [
    { name: "phone-opened-sideways", viewport: SIDEWAYS, sees: "turn" },
    { name: "phone-opened-sideways-upright", viewport: PHONE, sees: "game", bars: "none", focus: true },
  ]);
  await tapPlay(page);
  await waitForTrace(page, (l) => l.ev === "GameManager.StartGame");
  assert.deepEqual(errors(page), []);
  await page.browserContext().close();
});

test("a tablet either way and a desktop window of any shape show the game, as a column when wide", async () => {
  for (const [first, steps] of [
    [TABLET, [
      { name: "tablet", viewport: TABLET, sees: "game", bars: "sides" },
      { name: "tablet-landscape", viewport: { ...TABLET, width: 1180, height: 820, isLandscape: true }, sees: "game", bars: "sides" },
    ]],
    [DESKTOP, [
      { name: "desktop", viewport: DESKTOP, sees: "game", bars: "sides" },
      { name: "desktop-portrait", viewport: { ...DESKTOP, width: 500, height: 900 }, sees: "game", bars: "none" },
      { name: "desktop-short", viewport: { ...DESKTOP, width: 900, height: 400 }, sees: "game", bars: "sides" },
    ]],
  ]) {
    const page = await openGame(browser, url, { viewport: first });
    await walk(page, steps);
    assert.deepEqual(errors(page), []);
    await page.browserContext().close();
  }
});

test("two tabs: the older tab yields to the newer at once, and its play-here takes the game back with the newer progress", async () => {
  const context = await browser.createBrowserContext();
  const older = await openGame(browser, url, { context });
  await waitForTrace(older, (l) => l.ev === "prefs" && l.key === "launched");
  const busy = await loseAtFive(context);
  // Without a reload: the older tab is covered and paused as soon as the newer one opens.
  await waitForTrace(older, (l) => l.ev === "focus" && l.value === false, 5000);
  assert.equal(await atCentre(older), "elsewhere");
  await older.screenshot({ path: join(ROOT, "build-web/screenshot-other-tab.png") });
  await waitForTrace(busy, (l) => l.ev === "prefs" && l.key === "highScore" && l.value === 5);

  // A touch on the older tab's button: it plays again, with the best made in the other tab.
  await older.bringToFront();
  const b = await older.evaluate(() => {
    const r = document.getElementById("playHere").getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2, width: r.width, height: r.height };
  });
  assert.ok(b.width >= 44 && b.height >= 44, `a thumb's target: ${JSON.stringify(b)}`);
  older.trace = [];
  await Promise.all([older.waitForNavigation({ waitUntil: "load" }), older.touchscreen.tap(b.x, b.y)]);
  await older.waitForFunction(() => window.vtFirstFrameMs !== undefined, { timeout: 60000 });
  const best = await waitForTrace(older, (l) => l.ev === "text" && l.field === "txt_highScore");
  assert.equal(best.text, "5", "the older tab shows the newer progress");
  await sleep(600);
  assert.equal(await atCentre(older), "game");
  await waitForTrace(busy, (l) => l.ev === "focus" && l.value === false && busy.trace.indexOf(l) > 0, 5000);
  assert.equal(await atCentre(busy), "elsewhere", "and the other tab yields in turn");

  await tap(older, "tgl_vibrate");
  await waitForTrace(older, (l) => l.ev === "prefs" && l.key === "vibrateOn" && l.value === 0);
  await busy.close();
  await older.close();
  await bothKept(context);
  await context.close();
});

test("sound: silent while the turn cover shows, heard again once the phone is upright", async () => {
  const page = await openGame(browser, url, { init: audioTap });
  await tapPlay(page);
  await waitForTrace(page, (l) => l.ev === "GameManager.StartGame");
  let heard = { peak: 0 };
  for (let i = 0; i < 10 && heard.peak < AUDIBLE; ++i) heard = await listen(page, 500);
  assert.ok(heard.peak >= AUDIBLE, `heard upright: ${JSON.stringify(heard)}`);
  await page.setViewport(SIDEWAYS);
  await sleep(300);
  const sideways = await listen(page, 1200);
  assert.ok(sideways.callbacks > 0 && sideways.peak < 1e-4, `silent sideways: ${JSON.stringify(sideways)}`);
  await page.setViewport(PHONE);
  let back = { peak: 0 };
  for (let i = 0; i < 6 && back.peak < AUDIBLE; ++i) back = await listen(page, 500);
  assert.ok(back.peak >= AUDIBLE, `heard again upright: ${JSON.stringify(back)}`);
  await page.browserContext().close();
});

// The stored record is written behind, as on the desktop: panes broken in play do not each
// cost a localStorage write on the page's thread, and hiding the page saves what waited.
test("steady play writes the stored record behind, and hiding the page saves what waited", async () => {
  const context = await browser.createBrowserContext();
  const page = await openGame(browser, url, {
    context,
    query: "trace=1&seed=7&autostart=1&autoplay=perfect",
    init: () => {
      window.vtWrites = 0;
      const set = Storage.prototype.setItem;
      Storage.prototype.setItem = function (k, v) {
        if (k === "vantrel.prefs") window.vtWrites += 1;
        return set.call(this, k, v);
      };
    },
  });
  await waitForTrace(page, (l) => l.ev === "prefs" && l.key === "crashed_platforms" && l.value >= 40, 90000);
  const writes = await page.evaluate(() => window.vtWrites);
  // Counters may wait up to three seconds; anything else is saved at the end of its frame.
  const waits = new Set(["challenge_score", "crashed_platforms", "sessions", "color_changed", "perfect_modes", "menuColorIndex"]);
  const lines = page.trace.filter((l) => l.ev === "prefs");
  const counted = lines.filter((l) => l.key === "crashed_platforms").length;
  const shown = lines.filter((l) => !waits.has(l.key)).length;
  const seconds = page.trace.at(-1).t;
  assert.ok(writes < counted && writes <= shown + Math.ceil(seconds / 3) + 1,
            `${writes} writes of the record in ${seconds} s for ${lines.length} stored values (${counted} panes counted)`);
  await setHidden(page, true);
  const last = page.trace.filter((l) => l.ev === "prefs" && l.key === "crashed_platforms").at(-1).value;
  const stored = JSON.parse(await page.evaluate(() => localStorage.getItem("vantrel.prefs")));
  assert.equal(stored.crashed_platforms, last, "hidden, the page has saved every pane it counted");
  assert.deepEqual(errors(page), []);
  await context.close();
});
