// pak serve: the page's behaviour. The server filters, sorts and pages; this
// script asks for the rows in sight and draws only those.
"use strict";

const ROW = 24;          // px; the same as --row in style.css
const BLOCK = 200;       // rows fetched per request
const HEX_PAGE = 4096;   // bytes per page of the hex view
const TEXT_LINES = 20000;

const IMAGE = ["bmp", "png", "jpg", "jpeg", "gif", "webp"];
const AUDIO = ["wav", "ogg", "mp3"];
const TEXT = ["txt", "ini", "csv", "scr", "ks", "s", "json", "xml", "log", "cfg", "def", "lst", "tjs", "htm",
  "html", "md", "lua", "nut", "h", "c", "cpp", "js", "css", "bat", "yml", "yaml", "srt"];

const $ = (id) => document.getElementById(id);

const state = {
  view: { kind: "files" },  // or { kind: "pak", source: n }
  filter: "",
  folder: "",
  sort: { key: "name", desc: false },
  total: 0,
  blocks: new Map(),
  pending: new Set(),
  generation: 0,
  selected: null,           // key "source:index" of the row shown in the preview
  summary: null,
  folderProblems: "",       // the banner's text while nothing else goes wrong
};

function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [key, value] of Object.entries(attrs || {})) {
    if (key === "class") node.className = value;
    else if (key === "text") node.textContent = value;
    else if (key.startsWith("on")) node.addEventListener(key.slice(2), value);
    else node.setAttribute(key, value);
  }
  for (const child of children) if (child != null) node.append(child);
  return node;
}

function banner(message) {
  const box = $("banner");
  box.textContent = message || state.folderProblems;
  box.hidden = !box.textContent;
}

async function api(path, params) {
  const url = path + "?" + new URLSearchParams(params || {}).toString();
  const response = await fetch(url, { credentials: "same-origin" });
  if (!response.ok) {
    let message = response.status + " " + response.statusText;
    try { message = (await response.json()).error || message; } catch (_) { /* not JSON */ }
    throw new Error(message);
  }
  return response.json();
}

function entryUrl(row, as) {
  const params = { source: row.source, index: row.index };
  if (as) params.as = as;
  return "/api/entry?" + new URLSearchParams(params).toString();
}

function extension(name) {
  const base = name.slice(name.lastIndexOf("\\") + 1);
  const dot = base.lastIndexOf(".");
  return dot < 0 ? "" : base.slice(dot + 1).toLowerCase();
}

function kindOf(name) {
  const ext = extension(name);
  if (IMAGE.includes(ext)) return "image";
  if (AUDIO.includes(ext)) return "audio";
  if (TEXT.includes(ext)) return "text";
  return "hex";
}

function bytes(n) {
  return Number(n).toLocaleString("en-US");
}

// ---- Sidebar ----

function sourceLabel(source) {
  if (source.kind === "loose") return null;
  const parts = [];
  if (source.readable) {
    parts.push("v" + source.version, source.entries + " entries");
    if (source.keyText !== undefined) parts.push("key \u201c" + source.keyText + "\u201d");
  } else {
    parts.push("cannot be read");
  }
  return parts.join(" \u00b7 ");
}

function drawSources() {
  const list = $("sources");
  list.replaceChildren();
  const loose = state.summary.sources[0];
  const game = el("li", { "data-view": "files", onclick: () => switchView({ kind: "files" }) },
    "Game view",
    el("span", { class: "sub", text: state.summary.names + " names \u00b7 " + loose.entries + " loose files" }));
  list.append(game);
  for (const source of state.summary.sources.slice(1)) {
    const broken = source.problems.length > 0 || source.brokenEntries > 0;
    const item = el("li", { "data-view": "pak:" + source.source, title: source.problems.join("\n"),
      onclick: () => switchView({ kind: "pak", source: source.source }) },
    el("span", { class: broken ? "bad" : "", text: (broken ? "\u26a0 " : "") + source.name }),
    el("span", { class: "sub", text: sourceLabel(source) }));
    list.append(item);
  }
  markActiveSource();
}

function markActiveSource() {
  const current = state.view.kind === "files" ? "files" : "pak:" + state.view.source;
  for (const item of $("sources").children) item.classList.toggle("active", item.dataset.view === current);
}

async function drawTree() {
  const tree = $("tree");
  tree.replaceChildren();
  if (state.view.kind !== "files") {
    tree.append(el("li", { class: "hint" }, el("span", { text: "(the game view only)" })));
    return;
  }
  let folders;
  try {
    folders = await api("/api/folders");
  } catch (error) {
    tree.append(el("li", { class: "error", text: "Folders: " + error.message }));
    return;
  }
  const root = { children: new Map() };
  for (const folder of folders) {
    let node = root;
    const parts = folder.folder.split("\\");
    parts.forEach((part, i) => {
      if (!node.children.has(part)) {
        node.children.set(part, { path: parts.slice(0, i + 1).join("\\"), name: part, children: new Map(), total: 0 });
      }
      node = node.children.get(part);
    });
    node.total = folder.total;
  }
  const all = el("li", {}, el("span", { "data-folder": "", onclick: () => chooseFolder(""), text: "(all folders)" }));
  tree.append(all);
  const collapse = folders.length > 200;
  const draw = (node, into, depth) => {
    for (const child of node.children.values()) {
      const label = el("span", { "data-folder": child.path, title: child.path,
        onclick: () => chooseFolder(child.path) }, child.name, el("span", { class: "n", text: String(child.total) }));
      const item = el("li", {}, label);
      if (child.children.size > 0 && !(collapse && depth > 0)) {
        const sub = el("ul");
        draw(child, sub, depth + 1);
        item.append(sub);
      }
      into.append(item);
    }
  };
  draw(root, tree, 0);
  markActiveFolder();
}

function markActiveFolder() {
  for (const label of $("tree").querySelectorAll("[data-folder]")) {
    label.classList.toggle("active", label.dataset.folder === state.folder);
  }
}

function chooseFolder(folder) {
  state.folder = folder;
  markActiveFolder();
  reload();
}

// ---- The list ----

function columns() {
  if (state.view.kind === "files") {
    return [{ key: "name", label: "Name" }, { key: "size", label: "Size", num: true },
      { key: "source", label: "Source" }, { label: "Marks" }];
  }
  return [{ key: "index", label: "#", num: true }, { key: "name", label: "Name" },
    { key: "size", label: "Size", num: true }, { label: "Packed" }, { label: "Offset", num: true },
    { label: "Marks" }];
}

function drawColumns() {
  const head = $("columns");
  head.replaceChildren();
  for (const column of columns()) {
    const cell = el("span", { class: column.num ? "num" : "", text: column.label });
    if (column.key) {
      cell.classList.toggle("sorted", state.sort.key === column.key);
      cell.classList.toggle("desc", state.sort.key === column.key && state.sort.desc);
      cell.addEventListener("click", () => {
        state.sort = { key: column.key, desc: state.sort.key === column.key ? !state.sort.desc : false };
        drawColumns();
        reload();
      });
    }
    head.append(cell);
  }
}

function queryParams(offset) {
  const sort = state.sort.key === "index" ? "" : state.sort.key;
  const params = { filter: state.filter, sort: sort, order: state.sort.desc ? "desc" : "asc",
    offset: offset, limit: BLOCK };
  if (state.view.kind === "files") params.folder = state.folder;
  else params.source = state.view.source;
  return params;
}

async function fetchBlock(block) {
  if (state.blocks.has(block) || state.pending.has(block)) return;
  const generation = state.generation;
  state.pending.add(block);
  try {
    const path = state.view.kind === "files" ? "/api/files" : "/api/pak";
    const page = await api(path, queryParams(block * BLOCK));
    if (generation !== state.generation) return;
    state.blocks.set(block, page.rows);
    if (page.total !== state.total) setTotal(page.total);
    if (state.view.kind === "pak" && block === 0) drawPakHeader(page.pak);
    banner("");
    drawRows();
  } catch (error) {
    if (generation === state.generation) banner("The list could not be read: " + error.message);
  } finally {
    if (generation === state.generation) state.pending.delete(block);
  }
}

function setTotal(total) {
  state.total = total;
  $("spacer").style.height = total * ROW + "px";
  const what = state.view.kind === "files" ? "names" : "entries";
  $("count").textContent = bytes(total) + " " + what;
}

function rowAt(i) {
  const block = state.blocks.get(Math.floor(i / BLOCK));
  return block ? block[i % BLOCK] : undefined;
}

function mark(kind, text, title) {
  return el("span", { class: "mark " + kind, text: text, title: title || "" });
}

function marksOf(row) {
  const marks = el("span");
  if (row.problem) marks.append(mark("problem", "problem", row.problem));
  if (state.view.kind === "files") {
    if (row.prefix) marks.append(mark("prefix", "prefix", "A request for " + row.request + " is served by " + row.name));
    if (row.shadows) marks.append(mark("shadows", "shadows " + row.shadows.length,
      row.shadows.map((s) => s.sourceName + ": " + s.name).join("\n")));
    if (row.passedOver) marks.append(mark("problem", "passed over " + row.passedOver.length));
  } else if ("servedBy" in row) {
    marks.append(mark("shadowed", "shadowed", row.servedBy ? "The game serves this name from " +
      row.servedBy.sourceName + ": " + row.servedBy.name : "The game serves this name from nowhere"));
  }
  return marks;
}

function cellsOf(row) {
  if (state.view.kind === "files") {
    return [el("span", { class: "name", text: row.request, title: row.request }),
      el("span", { class: "num", text: row.source === null ? "" : bytes(row.size) }),
      el("span", { text: row.source === null ? "(nothing)" : row.sourceName }), marksOf(row)];
  }
  return [el("span", { class: "num", text: String(row.index) }), el("span", { class: "name", text: row.name, title: row.name }),
    el("span", { class: "num", text: bytes(row.size) }), el("span", { text: row.packed ? "packed" : "stored" }),
    el("span", { class: "num", text: String(row.dataStart) }), marksOf(row)];
}

function rowKey(row, i) {
  if (state.view.kind === "pak") return state.view.source + ":" + row.index;
  return row.source === null ? "none:" + i : row.source + ":" + row.index;
}

function drawRows() {
  const list = $("list");
  const spacer = $("spacer");
  const first = Math.floor(list.scrollTop / ROW);
  const count = Math.ceil(list.clientHeight / ROW) + 1;
  const last = Math.min(state.total, first + count);
  const nodes = [];
  for (let i = first; i < last; i++) {
    const row = rowAt(i);
    if (!row) {
      fetchBlock(Math.floor(i / BLOCK));
      const waiting = el("div", { class: "row loading" }, el("span", { text: "\u2026" }));
      waiting.style.top = i * ROW + "px";
      nodes.push(waiting);
      continue;
    }
    const key = rowKey(row, i);
    const line = el("div", { class: "row", "data-key": key, "data-row": String(i),
      onclick: () => select(i) }, ...cellsOf(row));
    line.classList.toggle("selected", key === state.selected);
    line.style.top = i * ROW + "px";
    nodes.push(line);
  }
  spacer.replaceChildren(...nodes);
}

function reload() {
  state.generation++;
  state.blocks.clear();
  state.pending.clear();
  $("list").scrollTop = 0;
  setTotal(0);
  $("count").textContent = "reading\u2026";
  fetchBlock(0);
}

function switchView(view) {
  state.view = view;
  state.sort = { key: view.kind === "files" ? "name" : "index", desc: false };
  state.folder = "";
  $("listing").className = view.kind === "files" ? "view-files" : "view-pak";
  $("pakHeader").hidden = view.kind === "files";
  markActiveSource();
  drawColumns();
  drawTree();
  reload();
}

function select(i) {
  const row = rowAt(i);
  if (!row) return;
  state.selected = rowKey(row, i);
  state.selectedIndex = i;
  drawRows();
  if (state.view.kind === "pak") {
    showPreview(Object.assign({ source: state.view.source, sourceName: sourceName(state.view.source) }, row));
  } else {
    showPreview(row);
  }
}

function sourceName(source) {
  const found = state.summary.sources.find((s) => s.source === source);
  return found ? found.name : "source " + source;
}

// ---- The pak's header ----

function drawPakHeader(pak) {
  const box = $("pakHeader");
  box.replaceChildren();
  const fields = [["Pak", pak.name]];
  if (pak.readable) {
    fields.push(["Version", pak.version], ["Entries", pak.entryCount + (pak.entries !== pak.entryCount
      ? " (" + pak.entries + " readable)" : "")]);
    if (pak.indexSize !== undefined) fields.push(["Index", pak.indexSize + " bytes, packed " + pak.packedIndexSize]);
    if (pak.keyText !== undefined) {
      fields.push(["Key text", "\u201c" + pak.keyText + "\u201d (hex " + (pak.keyTextHex || "none") + ")"],
        ["sizeKey", "0x" + Number(pak.sizeKey).toString(16).toUpperCase().padStart(8, "0")]);
    }
  }
  const list = el("dl");
  for (const [name, value] of fields) list.append(el("dt", { text: name }), el("dd", { text: String(value) }));
  box.append(list);
  const problems = pak.problems.slice();
  if (pak.brokenEntries > 0) problems.push(pak.brokenEntries + " entries cannot be read (marked below)");
  if (problems.length > 0) {
    box.append(el("ul", { class: "problems" }, ...problems.map((p) => el("li", { text: p }))));
  }
}

// ---- Previews ----

function sourceLine(source) {
  return el("li", {}, el("a", { href: "#", onclick: (event) => { event.preventDefault(); showPreview(source); },
    text: source.sourceName + ": " + source.name }), " (" + bytes(source.size) + " bytes)" +
    (source.problem ? " \u2014 " + source.problem : ""));
}

function showPreview(row) {
  const box = $("preview");
  box.replaceChildren();
  if (row.source === null || row.source === undefined) {
    box.append(el("h3", { text: row.request || row.name }), el("p", { class: "error", text: row.problem || "" }));
    if (row.passedOver) box.append(el("p", { text: "Passed over:" }), el("ul", { class: "shadow-list" },
      ...row.passedOver.map(sourceLine)));
    return;
  }
  const kind = kindOf(row.name);
  box.append(el("h3", { text: row.name }));
  box.append(el("div", { class: "meta", text: bytes(row.size) + " bytes \u00b7 " + (row.sourceName || "") +
    (row.source === 0 ? "" : " \u00b7 entry " + row.index) }));
  if (row.prefix) {
    box.append(el("p", { class: "mark prefix", text: "Prefix match: a request for " + row.request +
      " is served by this entry" }));
  }
  if (row.servedBy !== undefined) {
    box.append(el("p", { class: "mark shadowed", text: row.servedBy ? "Shadowed: the game serves this name from " +
      row.servedBy.sourceName + ": " + row.servedBy.name : "The game serves this name from nowhere" }));
  }
  if (row.shadows) {
    box.append(el("div", { text: "Shadows:" }), el("ul", { class: "shadow-list" }, ...row.shadows.map(sourceLine)));
  }
  if (row.passedOver) {
    box.append(el("div", { class: "error", text: "Passed over (the game leaves their pak):" }),
      el("ul", { class: "shadow-list" }, ...row.passedOver.map(sourceLine)));
  }
  if (row.problem) {
    box.append(el("p", { class: "error", text: "This entry cannot be read: " + row.problem }));
    return;
  }
  const body = el("div", { class: "body" });
  const actions = el("div", { class: "actions" },
    el("a", { href: entryUrl(row, "download"), download: "", text: "Download" }));
  if (kind === "text") actions.append(el("a", { href: entryUrl(row, "utf8"), download: "", text: "Download as UTF-8" }));
  const views = [["image", "Image"], ["audio", "Play"], ["text", "Text"], ["hex", "Hex"]];
  for (const [view, label] of views) {
    if ((view === "image" || view === "audio") && view !== kind) continue;
    actions.append(el("button", { type: "button", onclick: () => showBody(row, view, body), text: label }));
  }
  box.append(actions, body);
  showBody(row, kind, body);
}

function showBody(row, kind, body) {
  body.replaceChildren();
  if (kind === "image") return showImage(row, body);
  if (kind === "audio") return showAudio(row, body);
  if (kind === "text") return showText(row, body);
  return showHex(row, body, 0);
}

function showImage(row, body) {
  const info = el("div", { class: "meta", text: "loading\u2026" });
  const image = el("img", { alt: row.name });
  image.addEventListener("load", () => { info.textContent = image.naturalWidth + " \u00d7 " + image.naturalHeight + " pixels"; });
  image.addEventListener("error", () => {
    body.replaceChildren(el("p", { class: "error", text: "The browser cannot show this image; its bytes follow." }));
    showHex(row, body, 0, true);
  });
  image.src = entryUrl(row);
  body.append(info, el("div", { class: "image" }, image));
}

function showAudio(row, body) {
  const audio = el("audio", { controls: "", preload: "metadata" });
  audio.addEventListener("error", () => body.append(el("p", { class: "error", text: "The browser cannot play this sound." })));
  audio.src = entryUrl(row);
  body.append(audio);
}

async function showText(row, body) {
  body.append(el("div", { class: "meta", text: "reading\u2026" }));
  let text;
  try {
    text = await api("/api/entry", { source: row.source, index: row.index, as: "text" });
  } catch (error) {
    body.replaceChildren(el("p", { class: "error", text: error.message }));
    return;
  }
  const lines = text.text.split(/\r\n|\n|\r/);
  const shown = lines.slice(0, TEXT_LINES);
  const names = { cp932: "code page 932", "utf-8": "UTF-8 (byte order mark)", "utf-16le": "UTF-16 LE (byte order mark)",
    "utf-16be": "UTF-16 BE (byte order mark)" };
  let note = (names[text.encoding] || text.encoding) + " \u00b7 " + bytes(lines.length) + " lines";
  if (text.truncated || shown.length < lines.length) note += " \u00b7 the beginning only; download it for the rest";
  const view = el("div", { class: "text" });
  shown.forEach((line, i) => view.append(el("div", { class: "line" }, el("span", { class: "ln", text: String(i + 1) }),
    el("span", { class: "tx", text: line }))));
  body.replaceChildren(el("div", { class: "meta", text: note }), view);
}

function hexLines(data, offset) {
  const out = [];
  for (let at = 0; at < data.length; at += 16) {
    const slice = data.subarray(at, at + 16);
    let hex = "";
    let ascii = "";
    for (let i = 0; i < 16; i++) {
      hex += i < slice.length ? slice[i].toString(16).padStart(2, "0") + " " : "   ";
      if (i === 7) hex += " ";
      if (i < slice.length) ascii += slice[i] >= 0x20 && slice[i] < 0x7f ? String.fromCharCode(slice[i]) : ".";
    }
    out.push((offset + at).toString(16).padStart(8, "0") + "  " + hex + " |" + ascii + "|");
  }
  return out.join("\n");
}

async function showHex(row, body, offset, keep) {
  if (!keep) body.replaceChildren();
  const holder = el("div");
  body.append(holder);
  if (row.size === 0) {
    holder.append(el("p", { class: "hint", text: "The entry is empty." }));
    return;
  }
  const end = Math.min(row.size, offset + HEX_PAGE) - 1;
  let data;
  try {
    const response = await fetch(entryUrl(row), { credentials: "same-origin", headers: { Range: "bytes=" + offset + "-" + end } });
    if (!response.ok) throw new Error((await response.json().catch(() => ({}))).error || String(response.status));
    data = new Uint8Array(await response.arrayBuffer());
  } catch (error) {
    holder.append(el("p", { class: "error", text: "The bytes could not be read: " + error.message }));
    return;
  }
  const pages = Math.ceil(row.size / HEX_PAGE);
  const page = Math.floor(offset / HEX_PAGE);
  const pager = el("div", { class: "pager" },
    el("button", { type: "button", text: "\u25c0", onclick: () => { holder.remove(); showHex(row, body, Math.max(0, offset - HEX_PAGE), true); } }),
    el("span", { text: "page " + (page + 1) + " of " + pages }),
    el("button", { type: "button", text: "\u25b6", onclick: () => { holder.remove(); showHex(row, body, Math.min((pages - 1) * HEX_PAGE, offset + HEX_PAGE), true); } }));
  holder.append(pager, el("div", { class: "hex", text: hexLines(data, offset) }));
}

// ---- Start ----

function keys(event) {
  if (event.key !== "ArrowDown" && event.key !== "ArrowUp") return;
  event.preventDefault();
  const next = (state.selectedIndex ?? -1) + (event.key === "ArrowDown" ? 1 : -1);
  if (next < 0 || next >= state.total) return;
  const list = $("list");
  if (next * ROW < list.scrollTop) list.scrollTop = next * ROW;
  if ((next + 1) * ROW > list.scrollTop + list.clientHeight) list.scrollTop = (next + 1) * ROW - list.clientHeight;
  if (rowAt(next)) select(next);
}

async function start() {
  try {
    state.summary = await api("/api/summary");
  } catch (error) {
    banner("The folder could not be read: " + error.message);
    return;
  }
  $("folder").textContent = state.summary.folder;
  const broken = state.summary.sources.filter((s) => s.problems && s.problems.length > 0);
  state.folderProblems = broken.map((s) => s.name + ": " + s.problems.join("; ")).join(" \u2014 ");
  banner("");
  drawSources();
  let timer = 0;
  $("filter").addEventListener("input", () => {
    clearTimeout(timer);
    timer = setTimeout(() => { state.filter = $("filter").value; reload(); }, 150);
  });
  let frame = 0;
  $("list").addEventListener("scroll", () => {
    cancelAnimationFrame(frame);
    frame = requestAnimationFrame(drawRows);
  });
  window.addEventListener("resize", drawRows);
  $("list").addEventListener("keydown", keys);
  switchView({ kind: "files" });
}

document.addEventListener("DOMContentLoaded", start);
