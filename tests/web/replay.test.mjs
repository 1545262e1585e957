// The browser build's simulation (the replay verifier compiled to WebAssembly, under node)
// plays the desktop build's replays to the same score, result and digest: runs of every kind
// recorded by the native runner, checked by both (and by the sanitizer build when present).
import { test } from "node:test";
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import { existsSync, mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { ROOT } from "./harness.mjs";

const native = join(ROOT, "build", "vantrel");
const verifier = join(ROOT, "build-web", "vantrel_verify.js");
// The sanitizer build, when it is there (bash scripts/test.sh builds it first), checks them too.
const sanitized = join(ROOT, "build-asan", "vantrel");

const returning = (level, high = 0) => ({
  launched: 1, tutorialComplete: 1, soundOn: 1, vibrateOn: 1, level, highScore: high, attempts: 0,
  menuColorIndex: 8, selectedOrnament: -1,
});

const cases = [
  { name: "perfect bot", prefs: returning(1), args: ["--autoplay", "perfect"] },
  { name: "plain bot", prefs: returning(2), args: ["--autoplay", "plain"] },
  { name: "lose", prefs: returning(3), args: ["--autoplay", "lose"] },
  { name: "a continue", prefs: returning(20, 90), args: ["--autoplay", "lose-at=60", "--continue"] },
  { name: "tutorial", prefs: null, args: ["--autoplay", "lose-at=15"] },
  { name: "level 1000", prefs: returning(1000), args: ["--autoplay", "lose-at=80"] },
  { name: "focus losses", prefs: returning(4), args: ["--autoplay", "lose-at=40"],
    script: [{ t: 4, focus: false }, { t: 6, focus: true }, { t: 12, focus: false }, { t: 12.5, focus: true }] },
];

test("the browser build plays the desktop build's replays to the same end", { skip: !existsSync(verifier) || !existsSync(native) }, () => {
  const dir = mkdtempSync(join(tmpdir(), "vt-web-replay-"));
  for (const [i, c] of cases.entries()) {
    const prefs = join(dir, `p${i}.json`), rec = join(dir, `r${i}.replay`);
    if (c.prefs) writeFileSync(prefs, JSON.stringify(c.prefs));
    const args = ["--headless", "--prefs", prefs, "--seed", String(i + 1), "--autostart", "--duration", "400",
                  "--now", "2026-03-01T10:00:00", "--record", rec, "--trace", "/dev/null", ...c.args];
    if (c.script) {
      const script = join(dir, `s${i}.jsonl`);
      writeFileSync(script, c.script.map((l) => JSON.stringify(l)).join("\n") + "\n");
      args.push("--script", script);
    }
    execFileSync(native, args);
    assert.ok(existsSync(rec), `${c.name}: a replay was recorded`);
    const want = execFileSync(native, ["--headless", "--replay", rec]).toString();
    // Its old fetch-based loader wants a browser: node's fetch is switched off, as for the icons.
    const got = spawnSync("node", ["--no-experimental-fetch", verifier, rec]);
    assert.equal(got.status, 0, `${c.name}: ${got.stderr}`);
    assert.equal(got.stdout.toString(), want, c.name);
    assert.match(want, /"result":"(lost|finished)"/, c.name);
    if (existsSync(sanitized))
      assert.equal(execFileSync(sanitized, ["--headless", "--replay", rec]).toString(), want, `${c.name} (sanitizers)`);
  }
});
