// Runs recorded in the browser: a run played by a finger (puppeteer's touch events) is kept in
// the page's storage, and the desktop build plays that replay to the same score and digest;
// the leaderboard's watch buttons play the kept runs in the page; a damaged kept run is put
// aside with one warning.
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { ROOT, openGame, sharedSite, screenshotPixels, waitForTrace } from "./harness.mjs";

const site = sharedSite();
const native = join(ROOT, "build", "vantrel");
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const errors = (page) => page.logs.filter((l) => l.type === "error");

async function tap(page, name) {
  const r = await page.evaluate((n) => Module.elementRect(n), name);
  assert.ok(r, `${name} has a rectangle on the screen`);
  await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
}

const setHidden = (page, hidden) => page.evaluate((h) => {
  Object.defineProperty(document, "hidden", { configurable: true, get: () => h });
  Object.defineProperty(document, "visibilityState", { configurable: true, get: () => (h ? "hidden" : "visible") });
  document.dispatchEvent(new Event("visibilitychange"));
}, hidden);

const stored = (page, key) => page.evaluate((k) => localStorage.getItem(k), key);

test("a run played by touch in the browser is kept, plays natively to the same end, and is watched in the page",
     { skip: !existsSync(native) && "needs the native build (build/vantrel)" }, async () => {
  const context = await site.browser.createBrowserContext();
  const page = await openGame(site.browser, site.url, { context, query: "trace=1&seed=21" });
  await tap(page, "btn_play");
  await waitForTrace(page, (l) => l.ev === "GameManager.StartGame");
  // A finger sweeps back and forth until the ball falls.
  await page.touchscreen.touchStart(195, 700);
  for (let i = 0; i < 400 && !page.trace.some((l) => l.ev === "GameManager.event_player_dead"); ++i) {
    await page.touchscreen.touchMove(195 + 150 * Math.sin(i / 6), 700 - 40 * Math.cos(i / 9));
    await sleep(40);
  }
  await page.touchscreen.touchEnd();
  await waitForTrace(page, (l) => l.ev === "GameManager.event_player_dead", 60000);
  // The loss waits for a possible continue; a page put away keeps the run as it stands.
  await setHidden(page, true);
  const recorded = await waitForTrace(page, (l) => l.ev === "run_recorded", 5000);
  assert.equal(recorded.result, "lost");
  const b64 = await stored(page, "vantrel.run.best.replay");
  assert.ok(b64, "the best run is in the page's storage");

  // Downloaded from the page and played by the desktop build.
  const dir = mkdtempSync(join(tmpdir(), "vt-web-record-"));
  const file = join(dir, "browser.replay");
  writeFileSync(file, Buffer.from(b64, "base64"));
  const line = JSON.parse(execFileSync(native, ["--headless", "--replay", file]).toString());
  assert.equal(line.result, "lost");
  assert.equal(line.score, recorded.score, "the same score natively");
  assert.equal(line.digest, recorded.digest, "the same end state natively");
  assert.equal(line.frames, recorded.frames);
  if (recorded.score > 0) assert.ok(await stored(page, `vantrel.run.run-${recorded.score}.replay`), "its place's run is kept");
  assert.deepEqual(errors(page), []);
  await page.close();

  // Watched in the page from the leaderboard: the recorded run to its score, under the mark,
  // whatever the finger does; the close button brings back the player's start menu.
  const again = await openGame(site.browser, site.url, { context, query: "trace=1&seed=5" });
  await sleep(1000);  // the start menu comes in
  await tap(again, "btn_leaderboard");
  await waitForTrace(again, (l) => l.ev === "screen" && l.name === "leaderboard" && l.state === "appear");
  if (recorded.score > 0) assert.ok(await again.evaluate(() => Module.elementRect("btn_watchRun_0")), "a watch control on the entry");
  await sleep(500);  // the screen comes in
  await screenshotPixels(again, join(ROOT, "build-web/screenshot-phone-leaderboard.png"));
  await tap(again, "btn_watchBest");
  const start = again.trace.indexOf(await waitForTrace(again, (l) => l.ev === "watch" && l.playing === true));
  await again.touchscreen.tap(300, 500);  // steers nothing
  await waitForTrace(again, (l) => again.trace.indexOf(l) > start && l.ev === "GameManager.event_player_dead", 60000);
  const scores = again.trace.slice(start).filter((l) => l.ev === "GameManager.GlassBreaked").map((l) => l.score);
  assert.equal(scores.length ? Math.max(...scores) : 0, recorded.score, "the watched run reaches the recorded score");
  await screenshotPixels(again, join(ROOT, "build-web/screenshot-phone-watch.png"));
  await tap(again, "btn_replayClose");
  await waitForTrace(again, (l) => l.ev === "watch" && l.playing === false);
  await waitForTrace(again, (l) => again.trace.indexOf(l) > start && l.ev === "screen" && l.name === "start_menu" && l.state === "appear");
  assert.deepEqual(errors(again), []);
  await context.close();
});

test("a damaged kept run is put aside with one warning", async () => {
  const context = await site.browser.createBrowserContext();
  const first = await openGame(site.browser, site.url, { context });
  await first.evaluate(() => localStorage.setItem("vantrel.run.best.replay", "VTRP, but not really!"));
  await first.close();
  const page = await openGame(site.browser, site.url, { context });
  await sleep(300);
  const warnings = page.logs.filter((l) => l.type === "warn" && l.text.startsWith("vantrel:"));
  assert.equal(warnings.length, 1, JSON.stringify(warnings));
  assert.match(warnings[0].text, /best run.*damaged.*kept aside as 'vantrel\.run\.best\.replay\.broken-\d{8}T\d{6}Z'/);
  assert.equal(await stored(page, "vantrel.run.best.replay"), null);
  const aside = await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith("vantrel.run.best.replay.broken-")));
  assert.equal(aside.length, 1);
  assert.equal(await stored(page, aside[0]), "VTRP, but not really!", "kept as it was");
  assert.deepEqual(errors(page), []);
  await context.close();
});
