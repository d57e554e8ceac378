"use strict";
// A small line chart on a canvas: one series of [seconds, value] points over
// the last `span` seconds before `now`, with a few labelled grid lines.
function drawChart(canvas, points, span, now, colours) {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.clientWidth, height = canvas.clientHeight;
  if (canvas.width !== Math.round(width * ratio)) canvas.width = Math.round(width * ratio);
  if (canvas.height !== Math.round(height * ratio)) canvas.height = Math.round(height * ratio);
  const g = canvas.getContext("2d");
  g.setTransform(ratio, 0, 0, ratio, 0, 0);
  g.clearRect(0, 0, width, height);
  g.font = "11px DejaVu Sans, sans-serif";
  g.fillStyle = colours.fg;
  const shown = points.filter(p => p[0] >= now - span && p[0] <= now);
  if (shown.length === 0) {
    g.fillText(colours.empty, 8, 18);
    return;
  }
  let low = Infinity, high = -Infinity;
  for (const p of shown) { low = Math.min(low, p[1]); high = Math.max(high, p[1]); }
  if (high === low) { high += 1; low -= 1; }
  const pad = (high - low) * 0.08;
  low -= pad; high += pad;
  const left = 46, right = width - 8, top = 8, bottom = height - 20;
  const x = t => left + (t - (now - span)) / span * (right - left);
  const y = v => bottom - (v - low) / (high - low) * (bottom - top);
  // Grid: five values, and a line each tenth of the span.
  g.strokeStyle = colours.grid;
  g.lineWidth = 1;
  g.beginPath();
  for (let i = 0; i <= 4; ++i) {
    const v = low + (high - low) * i / 4, py = Math.round(y(v)) + 0.5;
    g.moveTo(left, py); g.lineTo(right, py);
    g.fillText(niceNumber(v), 2, py + 4);
  }
  for (let i = 0; i <= 10; i += 2) {
    const t = now - span + span * i / 10, px = Math.round(x(t)) + 0.5;
    g.moveTo(px, top); g.lineTo(px, bottom);
    g.textAlign = i === 10 ? "right" : i === 0 ? "left" : "center";
    g.fillText(i === 10 ? "now" : "-" + Math.round((now - t) / 60) + " min", px, height - 5);
  }
  g.stroke();
  g.textAlign = "left";
  g.strokeStyle = colours.line;
  g.lineWidth = 1.5;
  g.beginPath();
  shown.forEach((p, i) => i === 0 ? g.moveTo(x(p[0]), y(p[1])) : g.lineTo(x(p[0]), y(p[1])));
  g.stroke();
  if (shown.length === 1) g.fillRect(x(shown[0][0]) - 2, y(shown[0][1]) - 2, 4, 4);
}

function niceNumber(v) {
  const a = Math.abs(v);
  return a >= 100 ? v.toFixed(0) : a >= 10 ? v.toFixed(1) : v.toFixed(2);
}
