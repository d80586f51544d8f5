// The web host in a real browser (Debian's Chromium, headless, through
// playwright-core): an approver signs in, starts a dry run of the sample
// company's RET1, watches it finish, sorts and filters the review table,
// opens an employee's explain, downloads the CSV, approves the run, finds it
// in the register and undoes it. Each page is saved as a PNG in
// FRTGN_SCREENSHOTS (default: build/browser-screenshots).
//
//   FRTGN=build/frtgn node --test tests/browser/
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { spawn, spawnSync, execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");

const root = path.resolve(__dirname, "..", "..");
const frtgn = process.env.FRTGN || path.join(root, "build", "frtgn");
const shots = process.env.FRTGN_SCREENSHOTS || path.join(root, "build", "browser-screenshots");
const password = "clave-del-aprobador";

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

test("an approver runs, reviews, approves and undoes RET1 in the browser", async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "frtgn-browser-"));
  fs.mkdirSync(shots, { recursive: true });
  const db = path.join(folder, "company.db");
  execFileSync(frtgn, ["demo", "--db", db], { stdio: "ignore" });
  for (const [user, role] of [["pedro", "approver"], ["root", "admin"]])
    execFileSync(frtgn, ["user", "add", user, "--role", role, "--db", db], { input: `${password}\n`, stdio: ["pipe", "ignore", "inherit"] });
  const server = await serve(db, folder);
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  const browser = await chromium.launch({ executablePath: browserPath(), headless: true, args });
  const context = await browser.newContext({ viewport: { width: 1366, height: 900 }, acceptDownloads: true, locale: "es-ES" });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  // a refused sign-in and the first look for a session answer 401 by design
  page.on("console", (m) => { if (m.type() === "error" && !/status of 401/.test(m.text())) errors.push(m.text()); });
  // what the screen shows, and the whole page beside it
  const shot = async (name) => {
    await page.screenshot({ path: path.join(shots, `${name}.png`) });
    await page.screenshot({ path: path.join(shots, `${name}-entera.png`), fullPage: true });
  };

  try {
    await t.test("sign in", async () => {
      await page.goto(server.url);
      await page.locator("#usuario").waitFor();
      await shot("01-entrar");
      await page.fill("#usuario", "pedro");
      await page.fill("#clave", "not the password");
      await page.press("#clave", "Enter");
      await page.getByText("Usuario o contraseña incorrectos.").waitFor();
      await page.fill("#clave", password);
      await page.press("#clave", "Enter");
      await page.locator("#quien-nombre").getByText("pedro").waitFor();
    });

    await t.test("start a dry run of RET1 and watch it finish", async () => {
      await page.locator('tr[data-proceso="RET1"] button').click();
      await page.locator("#periodo-pago").waitFor();
      const april = await page.$$eval("#periodo-pago option", (os) => os.findIndex((o) => o.textContent.startsWith("2024-04 periodo 01")));
      assert.ok(april > 0, "the paying period 2024-04-01 is offered");
      await page.selectOption("#periodo-pago", { index: april });
      assert.equal(await page.inputValue("#ano"), "2024");
      assert.equal(await page.inputValue("#tipo-nomina"), "01");
      await shot("02-inicio");
      await page.click("#simular");
      await page.locator("#progreso").waitFor();
      await page.locator("#revisar").waitFor({ timeout: 120000 });
      assert.equal(await page.textContent("#porcentaje"), "100 %");
      await page.getByText("Terminada: 2,871 novedades por escribir, valor 683,141,909.00").waitFor();
      await shot("03-ejecucion");
    });

    await t.test("review: totals, sort and filter", async () => {
      await page.click("#revisar");
      await page.locator("#novedades tbody tr").first().waitFor();
      assert.equal(await page.textContent("#total-novedades"), "2,871");
      assert.equal(await page.textContent("#total-valor"), "683,141,909.00");
      assert.equal(await page.textContent("#resumen-valor"), "683,141,909.00");
      await page.getByText("Los totales por concepto suman el resumen de la ejecución.").waitFor();
      await shot("04-revision");
      // sort by retroactive value, largest first (second click)
      await page.click('button[data-orden="value"]');
      await page.locator('th[aria-sort="ascending"] button[data-orden="value"]').waitFor();
      await page.locator('#novedades[aria-busy="false"]').waitFor();
      await page.click('button[data-orden="value"]');
      await page.locator('th[aria-sort="descending"] button[data-orden="value"]').waitFor();
      await page.locator('#novedades[aria-busy="false"]').waitFor();
      const values = await page.$$eval("#novedades tbody tr td:nth-child(10)", (tds) =>
        tds.map((td) => Number(td.textContent.replace(/,/g, ""))));
      assert.ok(values.length > 1);
      for (let i = 1; i < values.length; i++) assert.ok(values[i - 1] >= values[i], `sorted at ${i}`);
      await shot("05-orden");
      // filter one employee
      await page.fill("#filtro-texto", "E00012");
      await page.click("#filtrar");
      await page.locator('#novedades[aria-busy="false"]').waitFor();
      await page.locator("#pagina").getByText(/Página 1 de 1/).waitFor();
      const codes = await page.$$eval("#novedades tbody tr td:first-child", (tds) => tds.map((td) => td.textContent));
      assert.ok(codes.length > 0);
      for (const c of codes) assert.equal(c, "E00012");
      await shot("06-filtro");
    });

    await t.test("explain an employee", async () => {
      await page.locator('button[data-empleado="E00012"]').first().click();
      await page.locator("#explicacion").waitFor({ timeout: 60000 });
      assert.match(await page.textContent("#explicacion"), /E00012/);
      await shot("07-explicacion");
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.getElementById("dialogo").open);
    });

    await t.test("download the novelties as CSV", async () => {
      const [download] = await Promise.all([page.waitForEvent("download"), page.click("#descargar-csv")]);
      const file = path.join(folder, "novedades.csv");
      await download.saveAs(file);
      const lines = fs.readFileSync(file, "utf8").trim().split("\r\n");
      assert.equal(lines.length, 2872);
      assert.match(lines[0], /^consecutivo,empleado,nombre,concepto/);
    });

    await t.test("approve the reviewed run", async () => {
      await page.setViewportSize({ width: 820, height: 1180 });
      await shot("08-revision-tableta");
      await page.setViewportSize({ width: 1366, height: 900 });
      await page.click("#aprobar");
      await page.getByText("Terminada: 2,871 novedades escritas").waitFor({ timeout: 120000 });
      await shot("09-aprobacion");
    });

    await t.test("see the run in the register and undo it", async () => {
      page.on("dialog", (d) => d.accept());
      await page.click('#menu a[href="#/registro"]');
      await page.locator("#registro").waitFor();
      const row = page.locator("#registro tbody tr").first();
      await row.getByText("pagada").waitFor();
      await shot("10-registro");
      await row.locator("button[data-deshacer]").click();
      await page.getByText(/undone|deshech|deleted/i).first().waitFor();
      await page.locator("#registro tbody tr").first().getByText("deshecha").waitFor({ timeout: 10000 });
      await shot("11-deshecha");
      const id = await page.locator("#registro tbody tr").first().getAttribute("data-run");
      await page.click(`a[href="#/traza/${id}"]`);
      await page.locator("#traza").waitFor();
      await shot("12-traza");
    });

    await t.test("sign out; an admin adds a user", async () => {
      await page.click("#salir");
      await page.locator("#usuario").waitFor();
      await page.fill("#usuario", "root");
      await page.fill("#clave", password);
      await page.press("#clave", "Enter");
      await page.locator("#menu-usuarios").click();
      await page.locator("#nuevo-usuario").waitFor();
      await page.fill("#nuevo-usuario", "luz");
      await page.fill("#nueva-clave", "una clave larga");
      await page.selectOption("#nuevo-rol", "analyst");
      await page.press("#nueva-clave", "Enter");
      await page.locator("td", { hasText: /^luz$/ }).waitFor();
      await shot("13-usuarios");
    });

    assert.deepEqual(errors, [], "no script errors on the pages");
  } finally {
    await browser.close();
    server.child.kill("SIGTERM");
    await new Promise((r) => server.child.on("exit", r));
    fs.rmSync(folder, { recursive: true, force: true });
  }
  assert.doesNotMatch(server.log(), new RegExp(password), "the password is in no log");
});
