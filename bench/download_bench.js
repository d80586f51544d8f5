#!/usr/bin/env node
// The web host's downloads timed: the novelties CSV and the text file of a
// dry run of about 20,000 novelties, fetched by curl (plain and asking for
// compression) and downloaded by Debian's Chromium, headless, through
// playwright-core (tests/browser's, `npm ci` there first). One line per
// download:
//
//   download        bytes  curl s  curl --compressed s  encoding  chromium s
//
// The target: a download takes about as long in Chromium as with curl
// (under a second here); the answer is gzip-compressed or plain, never brotli
// (with it Chromium took 28 s for the CSV and 22 s for the text file).
//
//   node bench/download_bench.js [FRTGN] [EMPLOYEES]
//        FRTGN      the binary (default build/frtgn)
//        EMPLOYEES  size of the synthetic company (default 2200: about
//                   20,000 novelties for RET1, April 2024, period 01)
"use strict";

const { spawn, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const root = path.resolve(__dirname, "..");
const { chromium } = require(require.resolve("playwright-core", { paths: [path.join(root, "tests", "browser")] }));
const frtgn = path.resolve(process.argv[2] || path.join(root, "build", "frtgn"));
const employees = process.argv[3] || "2200";
const password = "prueba-de-descargas-2024";

function serve(db, folder) {
  const child = spawn(frtgn, ["serve", "--db", db, "--listen", "127.0.0.1:0", "--app-path", folder],
    { stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolve, reject) => {
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/(http:\/\/127\.0\.0\.1:\d+)\//);
      if (m) resolve({ child, origin: m[1] });
    });
    child.on("exit", (code) => reject(new Error(`frtgn serve ended (${code})`)));
  });
}

// curl's seconds, bytes and the answer's Content-Encoding.
function curl(url, cookie, compressed) {
  const args = ["-s", "-o", "/dev/null", "-D", "-", "-H", `Cookie: ${cookie}`, "-w", "\n%{time_total} %{size_download}", url];
  if (compressed) args.unshift("--compressed");
  const out = execFileSync("curl", args, { encoding: "utf8" });
  const [seconds, bytes] = out.trim().split("\n").pop().split(" ");
  const encoding = (/^content-encoding:\s*(\S+)/im.exec(out) || [, "none"])[1];
  return { seconds: Number(seconds), bytes: Number(bytes), encoding };
}

async function main() {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "frtgn-download-bench-"));
  const db = path.join(folder, "company.db");
  execFileSync(frtgn, ["demo", "--db", db, "--employees", employees, "--seed", "1"], { stdio: "ignore" });
  execFileSync(frtgn, ["user", "add", "banco", "--role", "approver", "--db", db], { input: `${password}\n`, stdio: ["pipe", "ignore", "inherit"] });
  const server = await serve(db, folder);
  const browser = await chromium.launch({ executablePath: fs.existsSync("/usr/bin/chromium") ? "/usr/bin/chromium" : "chromium",
    headless: true, args: process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [] });
  try {
    const post = (p, body, cookie) => fetch(server.origin + p, { method: "POST", body: JSON.stringify(body),
      headers: Object.assign({ "Content-Type": "application/json", Origin: server.origin }, cookie || {}) });
    const signin = await post("/api/signin", { user: "banco", password });
    const cookie = signin.headers.get("set-cookie").split(";")[0];
    const { csrf } = await signin.json();
    const job = await (await post("/api/runs", { process: "RET1", payrollType: "01", payrollClass: "01", year: "2024", month: "04", period: "01" },
      { Cookie: cookie, "X-CSRF-Token": csrf })).json();
    let done;
    for (;;) {
      done = await (await fetch(`${server.origin}/api/jobs/${job.id}`, { headers: { Cookie: cookie } })).json();
      if (done.state !== "running") break;
      await new Promise((r) => setTimeout(r, 200));
    }
    if (done.exitCode !== 0) throw new Error(`the dry run failed: ${JSON.stringify(done)}`);
    console.log(`dry run ${done.runId}: ${done.novelties} novelties (${employees} employees)`);

    const context = await browser.newContext({ acceptDownloads: true });
    const [name, value] = cookie.split("=");
    await context.addCookies([{ name, value, url: server.origin }]);
    const page = await context.newPage();
    await page.goto(server.origin + "/");
    console.log("download        bytes  curl s  curl --compressed s  encoding  chromium s");
    for (const [label, p] of [["novelties.csv", `/api/runs/${done.runId}/novelties.csv`], ["text file", `/api/runs/${done.runId}/text`]]) {
      const plain = curl(server.origin + p, cookie, false);
      const packed = curl(server.origin + p, cookie, true);
      const start = process.hrtime.bigint();
      const [download] = await Promise.all([page.waitForEvent("download", { timeout: 120000 }), page.evaluate((href) => {
        const a = document.createElement("a");
        a.href = href;
        a.download = "";
        document.body.append(a);
        a.click();
        a.remove();
      }, p)]);
      await download.path();
      const inBrowser = Number(process.hrtime.bigint() - start) / 1e9;
      console.log(`${label.padEnd(14)} ${String(plain.bytes).padStart(8)} ${plain.seconds.toFixed(3).padStart(7)} ` +
        `${packed.seconds.toFixed(3).padStart(20)}  ${packed.encoding.padEnd(8)}  ${inBrowser.toFixed(3).padStart(10)}`);
    }
  } finally {
    await browser.close();
    server.child.kill("SIGTERM");
    await new Promise((r) => server.child.on("exit", r));
    fs.rmSync(folder, { recursive: true, force: true });
  }
}

main().catch((e) => { console.error(`download_bench: ${e.message}`); process.exit(1); });
