/*
 * Holds the look and the behaviour of the pages as two raw string constants. The two meet in the
 * markup: the script sets aria-sort on a header and the style sheet draws the arrow from it; the
 * script builds a bar of class filters and the style sheet lays it out and drops it in print. Both
 * depend on names the page builder writes, such as table.data, data-kind, data-v, data-directions,
 * page-data and the row class slower, so a renamed one has to change on each side. On load the
 * script reads the page data first, then sets up the tables one by one.
 */
#include "publish/SiteAssets.h"

namespace casewright::publish {

// The raw literal hands backslashes on untouched, so \25B2 reaches the browser as a CSS escape for
// the arrow; the text must not contain the literal's closing sequence of parenthesis, CSS and
// quote. Cells do not wrap by default, and td.msg, the more specific rule, lets long messages
// wrap. A heat map keeps its full width and scrolls inside its chart-box, where other charts
// shrink to fit. The print rules come last so that they override equal rules above: paper cannot
// scroll, so boxes show their overflow, headers stop sticking and cells wrap.
const char SiteCss[] = R"CSS(:root { --fg: #1b1f24; --muted: #57606a; --line: #d0d7de; --band: #b6d4f2; --accent: #0b5cad; }
* { box-sizing: border-box; }
html { -webkit-text-size-adjust: 100%; }
body { margin: 0; font: 15px/1.45 system-ui, "DejaVu Sans", sans-serif; color: var(--fg); background: #fff; }
header.site { background: #f3f5f7; border-bottom: 1px solid var(--line); padding: .5rem 1rem; }
header.site nav { display: flex; flex-wrap: wrap; gap: .25rem 1rem; }
header.site a { color: var(--accent); }
main { max-width: 1280px; margin: 0 auto; padding: .5rem 1rem 2rem; }
h1 { font-size: 1.5rem; margin: .75rem 0 .25rem; overflow-wrap: anywhere; }
h2 { font-size: 1.2rem; margin: 1.5rem 0 .5rem; overflow-wrap: anywhere; }
h3 { font-size: 1rem; margin: 1rem 0 .25rem; overflow-wrap: anywhere; }
p, li, dd { overflow-wrap: anywhere; }
a { color: var(--accent); }
a:focus-visible, button:focus-visible, input:focus-visible, select:focus-visible { outline: 3px solid #f0b400; outline-offset: 1px; }
.permalink { font-size: .85rem; color: var(--muted); }
.note { color: var(--muted); font-size: .9rem; }
.table-box { max-width: 100%; overflow-x: auto; border: 1px solid var(--line); margin: .5rem 0 1rem; }
table.data { border-collapse: collapse; width: 100%; font-size: .9rem; }
table.data th, table.data td { padding: .25rem .5rem; border-bottom: 1px solid var(--line); text-align: left; vertical-align: top; }
table.data td { white-space: nowrap; }
table.data td.num { text-align: right; font-variant-numeric: tabular-nums; }
table.data td.msg { white-space: normal; min-width: 16rem; overflow-wrap: anywhere; }
table.data thead th { background: #f3f5f7; position: sticky; top: 0; }
table.data th button.sort { font: inherit; font-weight: 600; background: none; border: 0; padding: 0; cursor: pointer; color: inherit; text-align: left; }
table.data th[aria-sort="ascending"] button.sort::after { content: " \25B2"; }
table.data th[aria-sort="descending"] button.sort::after { content: " \25BC"; }
tr.slower td.change { color: #a40e26; }
tr.faster td.change { color: #116329; }
.filters { display: flex; flex-wrap: wrap; gap: .5rem 1rem; align-items: center; margin: .5rem 0; }
.filters label { display: flex; gap: .35rem; align-items: center; font-size: .9rem; }
.filters input, .filters select { font: inherit; padding: .15rem .3rem; max-width: 14rem; }
.chart-box { max-width: 100%; overflow-x: auto; margin: .5rem 0 1rem; }
svg.chart { max-width: 100%; height: auto; display: block; }
.heat svg.chart { max-width: none; }
svg .caption { font-size: 13px; font-weight: 600; fill: var(--fg); }
svg .tick { font-size: 11px; fill: var(--muted); }
svg .small { font-size: 9px; }
svg .grid { stroke: #e6e9ed; stroke-width: 1; }
svg .band { fill: var(--band); fill-opacity: .7; stroke: none; }
svg .line { fill: none; stroke: var(--accent); stroke-width: 2; }
svg .dot { fill: var(--accent); }
svg .bar { fill: var(--accent); }
dl.facts { display: grid; grid-template-columns: max-content 1fr; gap: .2rem 1rem; }
dl.facts dt { color: var(--muted); }
dl.facts dd { margin: 0; }
.charts { display: grid; grid-template-columns: repeat(auto-fill, minmax(min(100%, 420px), 1fr)); gap: .5rem 1rem; }
footer.site { border-top: 1px solid var(--line); color: var(--muted); font-size: .85rem; padding: .75rem 1rem; overflow-wrap: anywhere; }
@media (max-width: 600px) {
  body { font-size: 14px; }
  main { padding: .25rem .5rem 1.5rem; }
  dl.facts { grid-template-columns: 1fr; }
  dl.facts dd { margin-bottom: .3rem; }
}
@media print {
  header.site nav, .filters, .permalink { display: none; }
  body { font-size: 10pt; }
  main { max-width: none; padding: 0; }
  .table-box, .chart-box { overflow: visible; border: 0; }
  table.data thead th { position: static; }
  table.data td { white-space: normal; }
  table.data th button.sort::after { content: none; }
  a { color: inherit; text-decoration: none; }
  tr, svg { break-inside: avoid; }
  svg.chart { max-width: 100%; }
}
)CSS";

// A cell is compared by data-v where it has one, else by its trimmed text. Two numbers compare as
// numbers; a number comes before text or an empty value, and descending order reverses that too.
// "12 %" is text here, since isFinite refuses the unit, so cells with units carry data-v. Equal
// rows keep their present order through _order. A first click sorts ascending, the next
// descending. apply writes to count, which setUp assigns near its end, so it may run only after
// that. A machine or workload menu needs two distinct values, and pageData.machines gives the
// order of machines.
const char SiteJs[] = R"JS("use strict";
(function () {
  function cellValue(row, column) {
    var cell = row.cells[column];
    if (!cell) return "";
    return cell.hasAttribute("data-v") ? cell.getAttribute("data-v") : cell.textContent.trim();
  }
  function compare(a, b) {
    var x = parseFloat(a), y = parseFloat(b);
    var xn = a !== "" && !isNaN(x) && isFinite(a), yn = b !== "" && !isNaN(y) && isFinite(b);
    if (xn && yn) return x - y;
    if (xn !== yn) return xn ? -1 : 1;
    return a.localeCompare(b);
  }
  function sortTable(table, column, header) {
    var body = table.tBodies[0];
    var ascending = header.getAttribute("aria-sort") !== "ascending";
    var headers = table.tHead.rows[0].cells;
    for (var i = 0; i < headers.length; i++) headers[i].removeAttribute("aria-sort");
    header.setAttribute("aria-sort", ascending ? "ascending" : "descending");
    var rows = Array.prototype.slice.call(body.rows);
    rows.forEach(function (row, index) { row._order = index; });
    rows.sort(function (r1, r2) {
      var c = compare(cellValue(r1, column), cellValue(r2, column));
      return (ascending ? c : -c) || r1._order - r2._order;
    });
    rows.forEach(function (row) { body.appendChild(row); });
  }
  function makeSelect(name, labelText, values, onChange) {
    var label = document.createElement("label");
    label.textContent = labelText + " ";
    var select = document.createElement("select");
    select.name = name;
    var all = document.createElement("option");
    all.value = "";
    all.textContent = "all";
    select.appendChild(all);
    values.forEach(function (v) {
      var option = document.createElement("option");
      option.value = v;
      option.textContent = v;
      select.appendChild(option);
    });
    select.addEventListener("change", onChange);
    label.appendChild(select);
    return { label: label, control: select };
  }
  function setUp(table) {
    var headers = table.tHead.rows[0].cells;
    var kinds = {};
    Array.prototype.forEach.call(headers, function (header, column) {
      var kind = header.getAttribute("data-kind");
      if (kind) kinds[kind] = column;
      var button = header.querySelector("button.sort");
      if (button) button.addEventListener("click", function () { sortTable(table, column, header); });
    });
    var bar = document.createElement("div");
    bar.className = "filters";
    if (table.id) bar.id = table.id + "-filters";
    var controls = [];
    function apply() {
      var shown = 0;
      Array.prototype.forEach.call(table.tBodies[0].rows, function (row) {
        var visible = controls.every(function (c) { return c.test(row); });
        row.hidden = !visible;
        if (visible) shown++;
      });
      count.textContent = shown + " of " + table.tBodies[0].rows.length + " rows";
    }
    function distinct(column) {
      var seen = {};
      Array.prototype.forEach.call(table.tBodies[0].rows, function (row) { seen[cellValue(row, column)] = true; });
      return Object.keys(seen).filter(function (v) { return v !== ""; }).sort();
    }
    if ("name" in kinds) {
      var label = document.createElement("label");
      label.textContent = "Name contains ";
      var input = document.createElement("input");
      input.type = "search";
      input.name = "name";
      input.addEventListener("input", apply);
      label.appendChild(input);
      bar.appendChild(label);
      controls.push({ test: function (row) {
        var text = input.value.trim().toLowerCase();
        return !text || cellValue(row, kinds.name).toLowerCase().indexOf(text) >= 0;
      } });
    }
    ["machine", "workload"].forEach(function (kind) {
      if (!(kind in kinds)) return;
      var values = distinct(kinds[kind]);
      if (kind === "machine" && pageData.machines) {
        values = pageData.machines.filter(function (m) { return values.indexOf(m) >= 0; });
      }
      if (values.length < 2) return;
      var select = makeSelect(kind, kind === "machine" ? "Machine" : "Workload", values, apply);
      bar.appendChild(select.label);
      controls.push({ test: function (row) {
        return !select.control.value || cellValue(row, kinds[kind]) === select.control.value;
      } });
    });
    if (table.hasAttribute("data-directions")) {
      var direction = makeSelect("direction", "Show", ["only slower", "only faster"], apply);
      direction.control.options[0].textContent = "slower and faster";
      bar.appendChild(direction.label);
      controls.push({ test: function (row) {
        var v = direction.control.value;
        return !v || (v === "only slower") === row.classList.contains("slower");
      } });
    }
    var count = document.createElement("span");
    count.className = "note";
    bar.appendChild(count);
    if (controls.length) {
      var box = table.closest(".table-box") || table;
      box.parentNode.insertBefore(bar, box);
      apply();
    }
  }
  var pageData = {};
  document.addEventListener("DOMContentLoaded", function () {
    var data = document.getElementById("page-data");
    if (data) pageData = JSON.parse(data.textContent);
    Array.prototype.forEach.call(document.querySelectorAll("table.data"), setUp);
  });
})();
)JS";

}  // namespace casewright::publish
