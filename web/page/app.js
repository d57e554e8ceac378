"use strict";
// The live page: reads updates from the WebSocket and shows them. It sends
// only requests for a plotted field's history; it changes nothing.
(() => {
  const $ = id => document.getElementById(id);
  const MAX_LOG_LINES = 1000, MAX_HELD_LINES = 5000;
  let rows = [], busNow = 0, sortKey = "c", sortUp = true;
  let logLines = [], held = [], paused = false, lastLine = 0;
  const plot = { series: "", span: 600, points: [] };
  let socket = null, retry = 1000;

  // --- night mode, remembered on this device
  // "?night" in the address (a bookmark for the helm) starts in night mode.
  const asked = new URLSearchParams(location.search);
  const night = asked.has("night") ? asked.get("night") !== "0"
                                   : localStorage.getItem("skerrow-night") === "1";
  document.body.classList.toggle("night", night);
  $("night").setAttribute("aria-pressed", String(night));
  $("night").addEventListener("click", () => {
    const on = document.body.classList.toggle("night");
    $("night").setAttribute("aria-pressed", String(on));
    localStorage.setItem("skerrow-night", on ? "1" : "0");
    drawPlot();
  });

  function hex2(n) { return n.toString(16).toUpperCase().padStart(2, "0"); }
  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function cell(label, cls, text) {
    const td = el("td", cls, text);
    td.setAttribute("data-label", label);
    return td;
  }

  // --- overview
  function sortValue(row, key) {
    if (key === "bytes") return row.bytes;
    if (key === "fields") return row.fields.map(f => f.v).join(" ");
    return row[key];
  }
  function sortRows() {
    rows.sort((a, b) => {
      const x = sortValue(a, sortKey), y = sortValue(b, sortKey);
      const order = typeof x === "string" ? x.localeCompare(y) : x - y;
      return (sortUp ? order : -order) || a.c - b.c;
    });
  }
  function renderOverview() {
    sortRows();
    const body = $("overview").tBodies[0];
    const fresh = document.createDocumentFragment();
    for (const row of rows) {
      const tr = el("tr");
      tr.dataset.command = "0x" + hex2(row.c);
      if (row.stale) tr.className = "stale";
      else if (row.staleAfter > 0) {
        const fade = Math.floor(Math.min(Math.max(row.staleness, 0), 1) * 4);
        if (fade > 0) tr.className = "f" + fade;
      }
      tr.append(cell("Byte", "hex", "0x" + hex2(row.c)), cell("Name", "", row.name),
                cell("Count", "num", String(row.count)), cell("Rate/s", "num", row.rate.toFixed(2)),
                cell("Age/s", "num", row.age.toFixed(1)));
      const bytes = cell("Last bytes", "hex");
      const changed = new Set(row.changed);
      row.bytes.split(" ").forEach((b, i) => {
        if (i > 0) bytes.append(" ");
        bytes.append(el("span", changed.has(i) ? "changed" : "", b));
      });
      tr.append(bytes);
      const fields = cell("Fields", "fields");
      if (row.damaged) fields.append(el("span", "damaged", "damaged: " + row.damaged));
      for (const f of row.fields) {
        const span = el("span", "field");
        span.title = f.l;
        span.append(f.k + "=" + f.v);
        if (f.u) span.append(" ", el("span", "unit", f.u));
        fields.append(span);
      }
      tr.append(fields);
      fresh.append(tr);
    }
    body.replaceChildren(fresh);
    $("empty").hidden = rows.length > 0;
    for (const th of document.querySelectorAll("#overview th")) {
      th.classList.toggle("up", th.dataset.key === sortKey && sortUp);
      th.classList.toggle("down", th.dataset.key === sortKey && !sortUp);
    }
  }
  for (const th of document.querySelectorAll("#overview th")) {
    th.addEventListener("click", () => {
      sortUp = th.dataset.key === sortKey ? !sortUp : true;
      sortKey = th.dataset.key;
      $("sort").value = sortKey;
      renderOverview();
    });
  }
  $("sort").addEventListener("change", () => {
    sortKey = $("sort").value;
    sortUp = sortKey === "c" || sortKey === "name";
    renderOverview();
  });

  function renderList(list, lines) {
    list.replaceChildren(...lines.map(line => el("li", "", line)));
  }

  // --- log
  function filterTest() {
    const text = $("filter").value.trim();
    const byte = /^(0x)?([0-9a-f]{2})$/i.exec(text);
    if (byte) {
      const prefix = byte[2].toUpperCase();
      return line => line.startsWith(prefix + " ") || line.startsWith(prefix + "f");
    }
    const lower = text.toLowerCase();
    return lower ? line => line.toLowerCase().includes(lower) : () => true;
  }
  function renderLog() {
    const log = $("log");
    const test = filterTest();
    log.textContent = logLines.filter(test).join("\n");
    if ($("follow").checked) log.scrollTop = log.scrollHeight;
  }
  function addLog(lines) {
    if (lines.length === 0) return;
    if (paused) {
      held.push(...lines);
      if (held.length > MAX_HELD_LINES) held.splice(0, held.length - MAX_HELD_LINES);
      $("held").textContent = held.length + " new lines held";
      return;
    }
    logLines.push(...lines);
    if (logLines.length > MAX_LOG_LINES) logLines.splice(0, logLines.length - MAX_LOG_LINES);
    renderLog();
  }
  $("pause").addEventListener("click", () => {
    paused = !paused;
    $("pause").textContent = paused ? "Resume" : "Pause";
    if (!paused) {
      const lines = held;
      held = [];
      $("held").textContent = "";
      addLog(lines);
    }
  });
  $("filter").addEventListener("input", renderLog);
  $("follow").addEventListener("change", renderLog);

  // --- plot
  function cssColour(name) {
    return getComputedStyle(document.body).getPropertyValue(name).trim();
  }
  function drawPlot() {
    drawChart($("plot"), plot.points, plot.span, busNow, {
      fg: cssColour("--fg"), grid: cssColour("--grid"), line: cssColour("--plot"),
      empty: plot.series ? "no values yet" : "choose a field to plot",
    });
  }
  function askHistory() {
    plot.points = [];
    drawPlot();
    if (plot.series && socket && socket.readyState === WebSocket.OPEN) {
      socket.send(JSON.stringify({ history: plot.series, span: plot.span }));
    }
  }
  $("series").addEventListener("change", () => { plot.series = $("series").value; askHistory(); });
  $("span").addEventListener("change", () => { plot.span = Number($("span").value); askHistory(); });
  function updateSeriesList(names) {
    const select = $("series");
    if (select.options.length - 1 === names.length) return;
    const current = select.value;
    select.replaceChildren(el("option", "", "choose a field"));
    select.options[0].value = "";
    for (const name of names) {
      const option = el("option", "", name);
      option.value = name;
      select.append(option);
    }
    select.value = current;
    // "?plot=0x00 depth" in the address opens with that field plotted.
    const wanted = asked.get("plot");
    if (!plot.series && wanted && names.includes(wanted)) {
      select.value = plot.series = wanted;
      askHistory();
    }
  }
  window.addEventListener("resize", drawPlot);

  // --- the connection
  function onUpdate(m) {
    busNow = m.t;
    rows = m.rows;
    $("clock").textContent = "bus " + Math.floor(m.t / 60) + ":" +
      String(Math.floor(m.t % 60)).padStart(2, "0");
    renderOverview();
    renderList($("health"), m.health);
    $("wire").hidden = $("wire-title").hidden = m.wire.length === 0;
    renderList($("wire"), m.wire);
    // A page that reconnects gets the recent lines again: only new ones go
    // on, unless the numbers started over (a new run).
    if (m.log.length && m.log[m.log.length - 1][0] < lastLine) lastLine = 0;
    const fresh = m.log.filter(l => l[0] > lastLine);
    if (fresh.length) lastLine = fresh[fresh.length - 1][0];
    addLog(fresh.map(l => l[1]));
    updateSeriesList(m.series);
    for (const p of m.points) if (p[0] === plot.series) plot.points.push([p[1], p[2]]);
    const from = busNow - plot.span;
    while (plot.points.length && plot.points[0][0] < from) plot.points.shift();
    drawPlot();
  }
  function connect() {
    const scheme = location.protocol === "https:" ? "wss://" : "ws://";
    socket = new WebSocket(scheme + location.host + "/live");
    socket.onopen = () => {
      retry = 1000;
      $("state").textContent = "live";
      $("state").className = "state live";
      if (plot.series) askHistory();
    };
    socket.onmessage = event => {
      const m = JSON.parse(event.data);
      if (m.type === "update") onUpdate(m);
      else if (m.type === "history" && m.series === plot.series && m.span === plot.span) {
        plot.points = m.points;
        drawPlot();
      }
    };
    socket.onclose = () => {
      $("state").textContent = "reconnecting…";
      $("state").className = "state";
      setTimeout(connect, retry);
      retry = Math.min(retry * 2, 10000);
    };
  }
  renderOverview();
  drawPlot();
  connect();
})();
