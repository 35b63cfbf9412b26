// How long pages of a published site take to load in Debian's Chromium (headless), through
// playwright-core; run by hand, not a test:
//   node load-time.mjs SITE_DIR [COUNT] [REPEATS]
// Opens the COUNT largest pages of SITE_DIR (3 by default) REPEATS times each (5 by default),
// interleaved, each time in a new page, and prints per page its size and the minimum and median
// time from the start of navigation to the end of its load event.
import { chromium } from "playwright-core";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [siteDir, countText = "3", repeatsText = "5"] = process.argv.slice(2);
if (!siteDir) {
  console.error("usage: node load-time.mjs SITE_DIR [COUNT] [REPEATS]");
  process.exit(2);
}
const site = pathToFileURL(path.resolve(siteDir)).href + "/";

function chromiumOnPath() {
  for (const dir of (process.env.PATH || "").split(":")) {
    const candidate = path.join(dir, "chromium");
    try {
      fs.accessSync(candidate, fs.constants.X_OK);
      return candidate;
    } catch {}
  }
  throw new Error("chromium is not on PATH (scripts/install-deps installs it)");
}

const pages = fs.readdirSync(siteDir)
  .filter((name) => name.endsWith(".html"))
  .map((name) => ({ name, bytes: fs.statSync(path.join(siteDir, name)).size }))
  .sort((a, b) => b.bytes - a.bytes)
  .slice(0, Number(countText));
const times = new Map(pages.map((p) => [p.name, []]));

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "casewright-chromium-"));
const context = await chromium.launchPersistentContext(userDataDir, {
  executablePath: chromiumOnPath(),
  headless: true,
  chromiumSandbox: process.getuid() !== 0,
  args: ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
  viewport: { width: 1366, height: 768 },
});
try {
  context.setDefaultTimeout(30000);
  for (let r = 0; r < Number(repeatsText); r++) {
    for (const { name } of pages) {
      const page = await context.newPage();
      await page.goto(site + name, { waitUntil: "load" });
      const ms = await page.evaluate(() => {
        const [entry] = performance.getEntriesByType("navigation");
        return entry.loadEventEnd - entry.startTime;
      });
      times.get(name).push(ms);
      await page.close();
    }
  }
} finally {
  await context.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
for (const { name, bytes } of pages) {
  const list = times.get(name).sort((a, b) => a - b);
  console.log(`${name}  ${(bytes / 1e3).toFixed(0)} KB  load event: min ${list[0].toFixed(0)} ms  ` +
              `median ${list[Math.floor(list.length / 2)].toFixed(0)} ms  (target under 1000 ms)  ${list.length} loads`);
}
