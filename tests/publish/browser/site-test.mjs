// The published site of the test fleet opened in Debian's Chromium (headless) through
// playwright-core: node site-test.mjs SITE_DIR OUT_DIR FIXTURE_JSON
// FIXTURE_JSON names what the site must show: {"machines": [...], "regressed": {"machine", "candidate"},
// "hostile": "..."}. Each check prints a line; a failed one ends the run with exit code 1.
// Screenshots at 1366x768 and at 375 px wide go to OUT_DIR.
import { chromium } from "playwright-core";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

const [siteDir, outDir, fixtureText] = process.argv.slice(2);
const fixture = JSON.parse(fixtureText);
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

let failed = 0;
let passed = 0;
function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log((ok ? "ok   " : "FAIL ") + what);
}

const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "casewright-chromium-"));
const outside = [];
const problems = [];
const context = await chromium.launchPersistentContext(userDataDir, {
  executablePath: chromiumOnPath(),
  headless: true,
  chromiumSandbox: process.getuid() !== 0,
  args: ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync"],
  viewport: { width: 1366, height: 768 },
});
try {
  await context.route("**/*", (route) => {
    const url = route.request().url();
    if (url.startsWith(site)) return route.continue();
    outside.push(url);
    return route.abort();
  });
  context.setDefaultTimeout(5000);
  const page = context.pages()[0] || (await context.newPage());
  page.on("console", (message) => { if (message.type() === "error") problems.push("console: " + message.text()); });
  page.on("pageerror", (error) => problems.push("page error: " + error.message));
  page.on("dialog", (dialog) => { problems.push("dialog: " + dialog.message()); dialog.dismiss(); });
  const open = async (file) => { await page.goto(site + file, { waitUntil: "load" }); };
  const visibleRows = (table) =>
    page.$$eval(table + " tbody tr", (rows) => rows.filter((r) => !r.hidden).map((r) => Array.from(r.cells, (c) => c.textContent)));

  // The overview lists every machine.
  await open("index.html");
  const listed = await page.$$eval("#machines tbody tr td:first-child", (cells) => cells.map((c) => c.textContent));
  check(fixture.machines.every((m) => listed.includes(m)) && listed.length === fixture.machines.length,
        "the overview lists every machine: " + JSON.stringify(listed));
  await page.screenshot({ path: path.join(outDir, "overview-1366x768.png"), fullPage: false });

  // The hostile name shows as text and runs nothing.
  check(listed.includes(fixture.hostile), "the hostile machine tag shows as text");
  check((await page.$$("img")).length === 0, "no image element made of a name");
  check(await page.evaluate(() => window.__pwned === undefined), "no script of the store's texts ran");

  // A filter filters: the fastest table by workload, then by name.
  await page.selectOption("#fastest-filters select[name=workload]", "Bench2");
  let rows = await visibleRows("#fastest");
  check(rows.length > 0 && rows.every((r) => r[1] === "Bench2"), "the workload filter keeps Bench2 only (" + rows.length + " rows)");
  await page.fill("#fastest-filters input[name=name]", "RTL");
  rows = await visibleRows("#fastest");
  check(rows.length > 0 && rows.every((r) => r[2].includes("RTL") && r[1] === "Bench2"), "the name filter narrows them (" + rows.length + " rows)");

  // A click reaches a machine's page and from it a candidate's page.
  await page.click("#machines a:text-is('" + fixture.regressed.machine + "')");
  await page.waitForLoadState("load");
  check((await page.textContent("h1")) === "Machine " + fixture.regressed.machine, "a click reaches the machine's page");
  await page.screenshot({ path: path.join(outDir, "machine-1366x768.png"), fullPage: true });

  // A table sorts, by the keyboard too: its header is a button.
  const timeColumn = 2;
  const times = async () => (await visibleRows("#candidates")).map((r) => parseFloat(r[timeColumn]));
  await page.focus("#candidates thead th:nth-child(3) button");
  await page.keyboard.press("Enter");
  let sorted = await times();
  check(sorted.length > 2 && sorted.every((v, i) => i === 0 || sorted[i - 1] <= v), "the table sorts ascending: " + sorted);
  await page.click("#candidates thead th:nth-child(3) button");
  sorted = await times();
  check(sorted.every((v, i) => i === 0 || sorted[i - 1] >= v), "and descending: " + sorted);

  await page.click("#candidates a:text-is('" + fixture.regressed.candidate + "')");
  await page.waitForLoadState("load");
  check((await page.textContent("h1")) === "Candidate " + fixture.regressed.candidate, "a click reaches the candidate's page");

  // The regressions page lists the fixture's regression and nothing else.
  await open("regressions.html");
  rows = await visibleRows("#regressions");
  check(rows.length === 1 && rows[0][1] === fixture.regressed.machine && rows[0][2] === fixture.regressed.candidate &&
        rows[0][3] === "Bench1" && rows[0][0].startsWith("+"), "the one regression: " + JSON.stringify(rows));
  await page.selectOption("#regressions-filters select[name=direction]", "only faster");
  check((await visibleRows("#regressions")).length === 0, "only faster hides it");
  await page.selectOption("#regressions-filters select[name=direction]", "only slower");
  check((await visibleRows("#regressions")).length === 1, "only slower keeps it");
  await page.screenshot({ path: path.join(outDir, "regressions-1366x768.png"), fullPage: true });

  // At a phone's width no page scrolls sideways; wide tables scroll in their own box.
  await page.setViewportSize({ width: 375, height: 812 });
  const pages = fs.readdirSync(siteDir).filter((f) => f.endsWith(".html")).sort();
  const wide = [];
  for (const file of pages) {
    await open(file);
    const sizes = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    if (sizes[0] > sizes[1]) wide.push(file + " " + sizes.join(" > "));
    if (file === "index.html") await page.screenshot({ path: path.join(outDir, "overview-375.png"), fullPage: true });
    if (file === "regressions.html") await page.screenshot({ path: path.join(outDir, "regressions-375.png"), fullPage: true });
    if (file === "matrix.html") await page.screenshot({ path: path.join(outDir, "matrix-375.png"), fullPage: false });
    if (file.startsWith("machine-") && (await page.textContent("h1")) === "Machine " + fixture.regressed.machine)
      await page.screenshot({ path: path.join(outDir, "machine-375.png"), fullPage: true });
    if (file.startsWith("machine-") && (await page.$("#rank-bench1")))
      await page.screenshot({ path: path.join(outDir, "rank-machine-375.png"), fullPage: true });
  }
  check(wide.length === 0, "no sideways scroll at 375 px on any of " + pages.length + " pages " + JSON.stringify(wide));
  check(await page.evaluate(() => window.__pwned === undefined), "still no script of the store's texts ran");
  check(problems.length === 0, "no console error, page error or dialog " + JSON.stringify(problems));
  check(outside.length === 0, "no request outside the site " + JSON.stringify(outside));
} catch (error) {
  check(false, "the run: " + (error && error.stack ? error.stack : error));
} finally {
  await context.close();
  fs.rmSync(userDataDir, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
