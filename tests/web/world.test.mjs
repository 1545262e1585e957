// The world board in the browser: the page's fetch against a score server that the test
// stands in for (its requests answered by the browser's own interception), from ?scores=.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launch, openGame, startServer, waitForTrace } from "./harness.mjs";

let browser, server, url;
before(async () => {
  ({ server, url } = await startServer());
  browser = await launch();
});
after(async () => {
  await browser?.close();
  server?.close();
});

const TOKEN = "feedfacefeedfacefeedfacefeedface";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

async function tap(page, name) {
  const r = await page.evaluate((n) => Module.elementRect(n), name);
  assert.ok(r, `${name} has a rectangle on the screen`);
  await page.touchscreen.tap(r.x + r.width / 2, r.y + r.height / 2);
  await sleep(150);
}

test("a name given on the name screen, a ticket fetched with the token, the world tab filled", async () => {
  const scores = new URL(url).origin.replace("127.0.0.1", "localhost");
  const seen = [];
  const json = (req, status, body) =>
    req.respond({ status, contentType: "application/json", headers: { "Access-Control-Allow-Origin": "*",
      "Access-Control-Allow-Headers": "Authorization, Content-Type" }, body: JSON.stringify(body) });
  const prepare = async (page) => {
    await page.setRequestInterception(true);
    page.on("request", (req) => {
      const u = new URL(req.url());
      if (!u.pathname.startsWith("/v1/")) return req.continue();
      if (req.method() === "OPTIONS") return json(req, 204, {});
      seen.push({ method: req.method(), path: u.pathname + u.search, auth: req.headers()["authorization"] || "", body: req.postData() || "" });
      if (u.pathname === "/v1/players") return json(req, 201, { id: 7, token: TOKEN });
      if (u.pathname === "/v1/runs/start")
        return json(req, 200, { ticket: "tk", seed: 99, level: 1, issued_at: Date.now(), expires_at: Date.now() + 7200000 });
      if (u.pathname === "/v1/board")
        return json(req, 200, { top: [{ rank: 1, id: 3, name: "GRACE", score: 900, level: 9, run: 31 }], around: [], players: 1 });
      return json(req, 404, { error: "unknown", message: "no" });
    });
  };
  const context = await browser.createBrowserContext();
  const page = await openGame(browser, url, { context, prepare, query: `trace=1&seed=7&scores=${encodeURIComponent(scores)}` });
  await sleep(1000);
  await tap(page, "btn_leaderboard");
  await tap(page, "btn_tabWorld");
  await waitForTrace(page, (l) => l.ev === "screen" && l.name === "world_name" && l.state === "appear");
  for (const k of ["key_A", "key_D", "key_A", "btn_nameOk"]) await tap(page, k);
  await waitForTrace(page, (l) => l.ev === "world" && l.step === "registered");
  await waitForTrace(page, (l) => l.ev === "world" && l.step === "ticket");
  const name = await waitForTrace(page, (l) => l.ev === "text" && l.field === "txt_worldName_0");
  assert.equal(name.text, "GRACE");

  const players = seen.find((r) => r.path === "/v1/players");
  assert.deepEqual(JSON.parse(players.body), { name: "ADA" });
  assert.equal(players.auth, "");
  const start = seen.find((r) => r.path === "/v1/runs/start");
  assert.equal(start.auth, `Bearer ${TOKEN}`);
  assert.ok(seen.some((r) => r.path === "/v1/board?limit=10&around=7"));
  // Kept for the next visit, and never in the trace or the console.
  await sleep(500);
  const stored = await page.evaluate(() => localStorage.getItem("vantrel.world"));
  assert.ok(stored && stored.includes(TOKEN));
  assert.ok(!page.logs.some((l) => l.text.includes(TOKEN)), "the token reached the console");
  assert.deepEqual(page.logs.filter((l) => l.type === "error"), []);
  await context.close();
});
