// What the browser tests share: Debian's Chromium, and `frtgn serve` on a free port.
"use strict";

const { spawn, spawnSync } = require("node:child_process");
const fs = require("node:fs");
const path = require("node:path");

const root = path.resolve(__dirname, "..", "..");
const frtgn = process.env.FRTGN || path.join(root, "build", "frtgn");

function browserPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const p of ["/usr/bin/chromium", "/usr/bin/chromium-browser"]) if (fs.existsSync(p)) return p;
  const found = spawnSync("sh", ["-c", "command -v chromium || command -v chromium-browser"], { encoding: "utf8" });
  if (found.status === 0 && found.stdout.trim()) return found.stdout.trim();
  throw new Error("no Chromium found: install Debian's chromium or set CHROMIUM");
}

// Starts `frtgn serve` on a free port; resolves with its address.
function serve(db, folder) {
  const child = spawn(frtgn, ["serve", "--db", db, "--listen", "127.0.0.1:0", "--app-path", folder],
    { stdio: ["ignore", "pipe", "pipe"] });
  let log = "";
  child.stderr.on("data", (d) => { log += d; });
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/(https?:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) resolve({ child, url: m[1], log: () => log });
    });
    child.on("exit", (code) => reject(new Error(`frtgn serve ended (${code}): ${log}`)));
  });
}

module.exports = { browserPath, serve };
