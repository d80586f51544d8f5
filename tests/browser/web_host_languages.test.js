// The web host's pages in both languages, in a real browser (Debian's
// Chromium, headless, through playwright-core): an analyst whose browser
// asks for English gets the page's texts, the server's messages and the
// figures in English; one whose browser asks for Spanish gets them in
// Spanish; a user's own choice on "My password and language" wins over the
// browser and stays with the user. Screenshots go to FRTGN_SCREENSHOTS
// (default: build/browser-screenshots) as idioma-*.png.
//
//   FRTGN=build/frtgn node --test tests/browser/web_host_languages.test.js
"use strict";

const { test } = require("node:test");
const assert = require("node:assert/strict");
const { execFileSync } = require("node:child_process");
const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");
const { chromium } = require("playwright-core");
const { browserPath, serve } = require("./support");

const root = path.resolve(__dirname, "..", "..");
const frtgn = process.env.FRTGN || path.join(root, "build", "frtgn");
const shots = process.env.FRTGN_SCREENSHOTS || path.join(root, "build", "browser-screenshots");
const password = "clave-de-la-analista";

// What each language shows: the page's texts, a server message and the run's value.
const languages = [
  { locale: "en-US", user: "ann", shot: "en", signIn: "Sign in", menu: ["Start", "Register", "My password and language"],
    role: "ann (analyst)", wrong: "Wrong user or password.", value: "683,141,909", novelties: "2,871",
    refused: "Your role does not allow this (it takes the role of administrator).", status: "dry run",
    language: "Language of the pages", finished: "Finished: 2,871 novelties to write, value 683,141,909", register: ["Register of runs", "Novelties", "Trace", "April 2024, period 01"] },
  { locale: "es-CO", user: "ana", shot: "es", signIn: "Iniciar sesión", menu: ["Inicio", "Registro", "Mi contraseña e idioma"],
    role: "ana (analista)", wrong: "Usuario o contraseña incorrectos.", value: "683.141.909", novelties: "2.871",
    refused: "Su rol no permite esto (hace falta el rol de administrador).", status: "simulación",
    language: "Idioma de las páginas", finished: "Terminada: 2.871 novedades por escribir, valor 683.141.909", register: ["Registro de ejecuciones", "Novedades", "Traza", "abril de 2024, periodo 01"] },
];

test("an analyst gets the pages, messages and figures in the browser's language, or in the one chosen", async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "frtgn-languages-"));
  fs.mkdirSync(shots, { recursive: true });
  const db = path.join(folder, "company.db");
  execFileSync(frtgn, ["demo", "--db", db], { stdio: "ignore" });
  for (const l of languages)
    execFileSync(frtgn, ["user", "add", l.user, "--role", "analyst", "--db", db], { input: `${password}\n`, stdio: ["pipe", "ignore", "inherit"] });
  const server = await serve(db, folder);
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  const browser = await chromium.launch({ executablePath: browserPath(), headless: true, args });
  try {
    for (const l of languages) {
      await t.test(`${l.locale}: sign-in, menu, a dry run in the register, a refusal`, async () => {
        const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, locale: l.locale });
        const page = await context.newPage();
        const errors = [];
        page.on("pageerror", (e) => errors.push(String(e)));
        await page.goto(server.url);
        await page.locator("#usuario").waitFor();
        await page.getByRole("heading", { name: l.signIn }).waitFor();
        assert.equal(await page.getAttribute("html", "lang"), l.locale.slice(0, 2));
        await page.fill("#usuario", l.user);
        await page.fill("#clave", "not the password");
        await page.press("#clave", "Enter");
        await page.getByText(l.wrong).waitFor();
        await page.screenshot({ path: path.join(shots, `idioma-${l.shot}-entrar.png`) });
        await page.fill("#clave", password);
        await page.press("#clave", "Enter");
        await page.locator("#quien-nombre").getByText(l.role).waitFor();
        for (const item of l.menu) await page.locator("#menu").getByText(item, { exact: true }).waitFor();
        // a dry run of the sample company's RET1, its figures in the register as the language writes them
        const job = await page.evaluate(() => api("POST", "/api/runs",
          { process: "RET1", payrollType: "01", payrollClass: "01", year: "2024", month: "04", period: "01" }));
        await page.goto(`${server.url}#/ejecucion/${job.id}`);
        await page.waitForFunction(async (id) => (await (await fetch(`/api/jobs/${id}`)).json()).state !== "running", job.id,
          { timeout: 120000, polling: 500 });
        await page.getByText(l.finished).waitFor();
        await page.screenshot({ path: path.join(shots, `idioma-${l.shot}-ejecucion.png`) });
        await page.goto(`${server.url}#/registro`);
        const row = page.locator("tr", { hasText: l.value }).first();
        await row.waitFor();
        assert.ok((await row.textContent()).includes(l.novelties), "the count as the language writes it");
        assert.ok((await row.textContent()).includes(l.status), "the run's status in the language");
        for (const text of l.register) assert.ok((await page.locator("main").textContent()).includes(text), text);
        await page.screenshot({ path: path.join(shots, `idioma-${l.shot}-registro.png`), fullPage: true });
        // a message of the server in the same language
        const refused = await page.evaluate(async () => (await (await fetch("/api/users")).json()).error);
        assert.equal(refused, l.refused);
        await page.goto(`${server.url}#/clave`);
        await page.getByRole("heading", { name: l.language }).waitFor();
        await page.screenshot({ path: path.join(shots, `idioma-${l.shot}-clave.png`) });
        assert.deepEqual(errors, []);
        await context.close();
      });
    }

    await t.test("a user's own choice wins over the browser's and stays with the user", async () => {
      const context = await browser.newContext({ viewport: { width: 1366, height: 768 }, locale: "en-US" });
      const page = await context.newPage();
      await page.goto(server.url);
      await page.fill("#usuario", "ana");
      await page.fill("#clave", password);
      await page.press("#clave", "Enter");
      await page.locator("#quien-nombre").getByText("ana (analyst)").waitFor();
      await page.goto(`${server.url}#/clave`);
      await page.selectOption("#idioma", "es");
      await page.click("#cambiar-idioma");
      await page.getByRole("heading", { name: "Idioma de las páginas" }).waitFor();
      await page.locator("#quien-nombre").getByText("ana (analista)").waitFor();
      await page.locator("#menu").getByText("Inicio", { exact: true }).waitFor();
      await page.screenshot({ path: path.join(shots, "idioma-elegido-es.png") });
      // a new session of the user, from the English browser, in Spanish
      await page.click("#salir");
      await page.locator("#usuario").waitFor();
      await page.fill("#usuario", "ana");
      await page.fill("#clave", password);
      await page.press("#clave", "Enter");
      await page.locator("#quien-nombre").getByText("ana (analista)").waitFor();
      await page.reload();
      await page.locator("#menu").getByText("Registro", { exact: true }).waitFor();
      await context.close();
    });
  } finally {
    await browser.close();
    server.child.kill();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
