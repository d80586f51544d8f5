// The web host in a real browser (Debian's Chromium, headless, through
// playwright-core), in Spanish: an approver signs in, starts a dry run of the
// sample company's RET1 (a refused field named as the page names it), watches
// it finish, sorts, filters and pages the review table, opens an employee's
// explain and the explain of one with no novelty, downloads the CSV, approves
// the run, sees the dry run marked approved and a new dry run warned, finds
// them in the register and undoes the approval. Each page is saved as a PNG
// at 1366x768 and at 820x1180 (a tablet) in FRTGN_SCREENSHOTS (default:
// build/browser-screenshots).
//
//   FRTGN=build/frtgn node --test tests/browser/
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
const password = "clave-del-aprobador";

test("an approver runs, reviews, approves and undoes RET1 in the browser", async (t) => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "frtgn-browser-"));
  fs.mkdirSync(shots, { recursive: true });
  const db = path.join(folder, "company.db");
  execFileSync(frtgn, ["demo", "--db", db], { stdio: "ignore" });
  for (const [user, role] of [["pedro", "approver"], ["root", "admin"]])
    execFileSync(frtgn, ["user", "add", user, "--role", role, "--db", db], { input: `${password}\n`, stdio: ["pipe", "ignore", "inherit"] });
  // an employee the selection leaves out (retired): the run pays it nothing
  const unpaid = execFileSync("sqlite3", [db, "SELECT EMPLEADO FROM EMP WHERE ESTADO <> '' ORDER BY EMPLEADO LIMIT 1"],
    { encoding: "utf8" }).trim();
  // a name as Spanish writes it, found however it is typed
  execFileSync("sqlite3", [db, "UPDATE EMP SET APELLIDO = 'Peña Núñez', NOMBRE = 'Ángela' WHERE EMPLEADO = 'E00013'"]);
  const server = await serve(db, folder);
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  const browser = await chromium.launch({ executablePath: browserPath(), headless: true, args });
  const laptop = { width: 1366, height: 768 }, tablet = { width: 820, height: 1180 };
  const context = await browser.newContext({ viewport: laptop, acceptDownloads: true, locale: "es-CO" });
  const page = await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  // the refusals the test asks for are errors in the console by design (a
  // wrong sign-in 401, a refused run field or new password 400, a wrong
  // present password 403); nothing else, the look for a session at every
  // load included
  const refusals = [[401, /\/api\/signin$/], [400, /\/api\/runs$/], [400, /\/api\/users\/[^/]+\/password$/], [403, /\/api\/me\/password$/]];
  page.on("console", (m) => {
    if (m.type() !== "error") return;
    const url = m.location().url || "";
    if (refusals.some(([status, path]) => m.text().includes(`status of ${status}`) && path.test(url))) return;
    errors.push(`${m.text()} (${url})`);
  });
  // what the screen shows on a laptop and on a tablet, and the whole page beside it
  const shot = async (name) => {
    await page.screenshot({ path: path.join(shots, `${name}.png`) });
    await page.screenshot({ path: path.join(shots, `${name}-entera.png`), fullPage: true });
    await page.setViewportSize(tablet);
    await page.screenshot({ path: path.join(shots, `${name}-tableta.png`) });
    await page.setViewportSize(laptop);
  };

  try {
    await t.test("sign in", async () => {
      let drawn = 0;
      await page.exposeFunction("contarEntrada", () => { drawn++; });
      await page.addInitScript(() => {
        new MutationObserver((changes) => {
          for (const c of changes) for (const n of c.addedNodes)
            if (n.querySelector && n.querySelector("#usuario")) window.contarEntrada();
        }).observe(document, { childList: true, subtree: true });
      });
      await page.goto(server.url);
      await page.locator("#usuario").waitFor();
      // a quick fill is kept: the form is drawn once
      await page.fill("#usuario", "pedro");
      await page.waitForTimeout(400);
      assert.equal(await page.inputValue("#usuario"), "pedro");
      assert.equal(drawn, 1, "the sign-in form is drawn once");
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
      // the process fixes its field
      assert.equal(await page.getAttribute("#proceso", "readonly"), "");
      // a field refused in the page's words, naming the page's control
      await page.fill("#tipo-nomina", "01");
      await page.fill("#clase-nomina", "01");
      await page.fill("#ano", "20x4");
      await page.fill("#mes", "4");
      await page.fill("#periodo", "1");
      await page.click("#simular");
      await page.getByText("\"Año\" debe tener 4 cifras; se recibió '20x4'").waitFor();
      await shot("02-rechazo");
      const april = await page.$$eval("#periodo-pago option", (os) => os.findIndex((o) => o.textContent.startsWith("abril de 2024, periodo 01 (del 01/04/2024 al 30/04/2024)")));
      assert.ok(april > 0, "the paying period April 2024, 01 is offered in words");
      // refusals the database decides keep the form, naming the control
      for (const [id, value, said, marked] of [["#ano", "2031", "la nómina 01/01 no tiene el periodo 01 de abril de 2031: revise \"Año\", \"Mes\" y \"Periodo\"; no se escribió nada", "#periodo"],
        ["#empleados", "E00012 E99999", "\"Solo estos empleados\": no existe el empleado 'E99999'", "#empleados"]]) {
        await page.fill("#ano", "2024");
        await page.fill(id, value);
        await page.click("#simular");
        await page.getByText(said).waitFor();
        assert.equal(await page.getAttribute(marked, "aria-invalid"), "true", marked);
        assert.equal(await page.evaluate(() => document.activeElement.id), marked.slice(1));
        assert.ok(!(await page.evaluate(() => location.hash)).startsWith("#/ejecucion"), "the form stays");
        if (id === "#empleados") await shot("02-rechazo-empleado");
        await page.fill(id, "");
      }
      await page.selectOption("#periodo-pago", { index: april });
      assert.equal(await page.inputValue("#ano"), "2024");
      assert.equal(await page.inputValue("#tipo-nomina"), "01");
      // "— elija un periodo de pago —" chooses none: January is not filled in
      await page.selectOption("#periodo-pago", { index: 0 });
      assert.equal(await page.inputValue("#mes"), "04");
      assert.equal(await page.getAttribute("#mes", "readonly"), null);
      await page.selectOption("#periodo-pago", { index: april });
      // the paying period fixes its fields
      for (const id of ["#tipo-nomina", "#clase-nomina", "#ano", "#mes", "#periodo"])
        assert.equal(await page.getAttribute(id, "readonly"), "", id);
      await shot("02-inicio");
      // on a tablet the processes' table fits: "Rango retroactivo" is not cut
      await page.setViewportSize(tablet);
      assert.ok(await page.$eval("#procesos", (t) => t.parentElement.scrollWidth <= t.parentElement.clientWidth + 1), "the processes fit a tablet");
      await page.setViewportSize(laptop);
      await page.click("#simular");
      await page.locator("#progreso").waitFor();
      await page.locator("#revisar").waitFor({ timeout: 120000 });
      assert.equal(await page.textContent("#porcentaje"), "100 %");
      // counted one way: the payroll's employees done of its total
      const [done, total] = (await page.textContent("#empleados")).split(" de ");
      assert.equal(done, total);
      await page.getByText("Terminada: 2.871 novedades por escribir, valor 683.141.909").waitFor();
      assert.ok(await page.locator("#detener").isHidden());
      await shot("03-ejecucion");
    });

    await t.test("review: totals, sort and filter", async () => {
      await page.click("#revisar");
      await page.locator("#novedades tbody tr").first().waitFor();
      assert.equal(await page.textContent("#total-novedades"), "2.871");
      assert.equal(await page.textContent("#total-valor"), "683.141.909,00");
      assert.equal(await page.textContent("#resumen-valor"), "683.141.909");
      assert.match(await page.textContent("#leyenda-operacion"), /5 va al concepto acumulador/);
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
        tds.map((td) => Number(td.textContent.replace(/\./g, "").replace(",", "."))));
      assert.ok(values.length > 1);
      for (let i = 1; i < values.length; i++) assert.ok(values[i - 1] >= values[i], `sorted at ${i}`);
      await shot("05-orden");
      // page size and jump to a page
      await page.selectOption("#tamano-pagina", "25");
      await page.locator("#pagina").getByText(/Página 1 de 115 — 2\.871 novedades/).waitFor();
      await page.fill("#ir-pagina", "100");
      await page.click("#ir");
      await page.locator("#pagina").getByText(/Página 100 de 115/).waitFor();
      // operation 5 only
      await page.selectOption("#filtro-operacion", "5");
      await page.click("#filtrar");
      await page.locator('#novedades[aria-busy="false"]').waitFor();
      const ops = await page.$$eval("#novedades tbody tr td:last-child", (tds) => tds.map((td) => td.textContent));
      assert.ok(ops.length > 0);
      for (const o of ops) assert.equal(o, "5");
      // the blank operation: found and counted
      await page.selectOption("#filtro-operacion", " ");
      await page.click("#filtrar");
      await page.locator('#novedades[aria-busy="false"]').waitFor();
      const blank = await page.$$eval("#novedades tbody tr td:last-child", (tds) => tds.map((td) => td.textContent));
      assert.ok(blank.length > 0);
      for (const o of blank) assert.equal(o.trim(), "");
      assert.match(await page.textContent("#pagina"), /^Página 1 de \d+ — 2\.\d{3} novedades$/);
      assert.doesNotMatch(await page.textContent("#pagina"), /— 0 novedades/);
      await page.selectOption("#filtro-operacion", "");
      // a name typed without its accents and in any case
      for (const typed of ["pena nunez", "PEÑA", "ángela"]) {
        await page.fill("#filtro-texto", typed);
        await page.click("#filtrar");
        await page.locator('#novedades[aria-busy="false"]').waitFor();
        await page.locator("#pagina").getByText(/Página 1 de 1 — \d+ novedades/).waitFor();
        const names = await page.$$eval("#novedades tbody tr td:nth-child(2)", (tds) => tds.map((td) => td.textContent));
        assert.ok(names.length > 0, typed);
        for (const n of names) assert.equal(n, "Peña Núñez Ángela", typed);
      }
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

    await t.test("explain an employee, and one with no novelty", async () => {
      await page.locator('button[data-empleado="E00012"]').first().click();
      await page.locator("#explicacion").waitFor({ timeout: 60000 });
      // for people: a summary line per concept, a table per concept, the variable names folded away
      await page.locator("#explicacion ul.resumen-conceptos").getByText("0100 Sueldo basico: debido 300.000, descontado por lo pagado 0, novedad 300.000").waitFor();
      assert.match(await page.textContent("#concepto-0140"), /Factor de días15 de los 30 días del periodo: 455\.000 × 0,50 = 227\.500/);
      assert.ok(await page.locator("#concepto-0100 table").isVisible());
      assert.ok(!(await page.locator("#concepto-0100 details pre").isVisible()), "the detail is folded");
      assert.doesNotMatch(await page.locator("#explicacion").innerText(), /SlrDiaAnt|w_DD|HorPgdCpt/);
      await shot("07-explicacion");
      await page.locator("#concepto-0110 details summary").click();
      assert.match(await page.locator("#concepto-0110 details pre").innerText(), /SlrDiaAct × VlrPgdCpt \/ SlrDiaAnt × Factor/);
      await page.locator("#concepto-0110").scrollIntoViewIfNeeded();
      await shot("07-explicacion-detalle");
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.getElementById("dialogo").open);
      // an employee the run paid nothing is explained from the search box
      assert.ok(unpaid, "the sample company has a retired employee");
      await page.fill("#buscar-empleado", unpaid);
      await page.click("#explicar-empleado");
      await page.locator("#dialogo-cuerpo #explicacion").waitFor({ timeout: 60000 });
      assert.match(await page.textContent("#dialogo-cuerpo"), /El proceso RET1 no seleccionó a este empleado:retirado \(estado R\)/);
      await shot("07-explicacion-sin-novedad");
      await page.keyboard.press("Escape");
      await page.waitForFunction(() => !document.getElementById("dialogo").open);
    });

    await t.test("download the novelties as CSV", async () => {
      const [download] = await Promise.all([page.waitForEvent("download"), page.click("#descargar-csv")]);
      const file = path.join(folder, "novedades.csv");
      await download.saveAs(file);
      // the filtered view: E00012's 11 novelties
      const lines = fs.readFileSync(file, "utf8").trim().split("\r\n");
      assert.equal(await page.textContent("#descargar-csv"), "Descargar CSV (vista filtrada)");
      assert.equal(lines.length, 12);
      assert.match(lines[0], /^consecutive,employee,name,concept/);
      for (const l of lines.slice(1)) assert.equal(l.split(",")[1], "E00012");
      // the same view for a Spanish spreadsheet: byte-order mark, ";" and decimal commas
      assert.equal(await page.textContent("#descargar-csv-hoja"), "CSV para hoja de cálculo (vista filtrada)");
      const [forSheet] = await Promise.all([page.waitForEvent("download"), page.click("#descargar-csv-hoja")]);
      const sheetFile = path.join(folder, "novedades-hoja.csv");
      await forSheet.saveAs(sheetFile);
      const sheet = fs.readFileSync(sheetFile, "utf8");
      assert.ok(sheet.startsWith("\uFEFFconsecutive;employee;name;concept"), sheet.slice(0, 60));
      const sheetLines = sheet.trim().split("\r\n");
      assert.equal(sheetLines.length, 12);
      for (const l of sheetLines.slice(1)) assert.equal(l.split(";")[1], "E00012");
      assert.ok(sheetLines.slice(1).some((l) => /;\d+,\d+(;|$)/.test(l)), "decimal commas");
    });

    await t.test("on a tablet the money columns are read beside the code and name", async () => {
      await page.setViewportSize(tablet);
      const scroller = page.locator("#tabla-novedades");
      assert.ok(await page.locator(".pista").isVisible(), "the page says the table scrolls");
      await scroller.scrollIntoViewIfNeeded();
      await scroller.evaluate((el) => { el.scrollLeft = el.scrollWidth; });
      const box = await scroller.boundingBox();
      for (const sel of ["#novedades tbody tr:first-child td:nth-child(1)", "#novedades tbody tr:first-child td:nth-child(10)"]) {
        const cell = await page.locator(sel).boundingBox();
        assert.ok(cell.x >= box.x - 1 && cell.x + cell.width <= box.x + box.width + 1, `${sel} is on screen`);
      }
      await page.screenshot({ path: path.join(shots, "08-revision-tableta-deslizada.png") });
      await scroller.evaluate((el) => { el.scrollLeft = 0; });
      await page.setViewportSize(laptop);
    });

    let reviewed, replacedRun, replacing;
    await t.test("approve the reviewed run; the dry run is marked approved", async () => {
      reviewed = (await page.evaluate(() => location.hash)).split("/")[2];
      await page.click("#aprobar");
      await page.getByText("Terminada: 2.871 novedades escritas").waitFor({ timeout: 120000 });
      await shot("09-aprobacion");
      await page.goto(`${server.url}#/revision/${reviewed}`);
      await page.locator("#aprobada-en").waitFor();
      assert.ok(await page.locator("#aprobar").isDisabled());
      assert.match(await page.textContent("#aprobar-motivo"), /Ya se aprobó en la ejecución \d+/);
      await shot("09-simulacion-aprobada");
      // a new dry run of the period says the period holds novelties
      await page.click('#menu a[href="#/"]');
      await page.locator('tr[data-proceso="RET1"] button').click();
      await page.locator("#periodo-pago").waitFor();
      const april = await page.$$eval("#periodo-pago option", (os) => os.findIndex((o) => o.textContent.startsWith("abril de 2024, periodo 01")));
      await page.selectOption("#periodo-pago", { index: april });
      await page.click("#simular");
      await page.locator("#revisar").waitFor({ timeout: 120000 });
      await page.click("#revisar");
      await page.getByText("El periodo ya tiene 2.871 novedades de este origen: al aprobar, elija «Reemplazarlas» o «Agregar a las existentes».").waitFor();
      // compared with the approved dry run: the same novelties
      assert.equal(await page.inputValue("#comparar-con"), reviewed);
      await page.click("#comparar");
      await page.getByText(new RegExp(`Las ejecuciones ${reviewed} y \\d+ tienen las mismas novedades\\.`)).waitFor();
      await shot("09-simulacion-con-novedades");
      // approved replacing the paid novelties: the first approval is replaced
      replacedRun = await page.evaluate(() => location.hash.split("/")[2]);
      await page.check('#form-aprobar input[name=modo][value="replace"]');
      await page.click("#aprobar");
      await page.getByText("Terminada: 2.871 novedades escritas").waitFor({ timeout: 120000 });
      replacing = await page.$eval('a[href^="#/traza/"]', (a) => a.getAttribute("href").split("/")[2]);
    });

    await t.test("see the run in the register and undo it", async () => {
      page.on("dialog", (d) => d.accept());
      await page.click('#menu a[href="#/registro"]');
      await page.locator("#registro").waitFor();
      // explanations are kept apart, options read in words, approvals link both ways
      assert.match(await page.textContent("#explicaciones-ocultas"), /2 explicaciones ocultas/);
      assert.equal(await page.locator("#registro tbody tr", { hasText: "explicación" }).count(), 0);
      const dry = page.locator(`#registro tbody tr[data-run="${reviewed}"]`);
      await dry.locator("[data-aprobada]").waitFor();
      assert.match(await dry.textContent(), /aprobada en la ejecución \d+/);
      assert.match(await dry.locator("td.opciones").textContent(), /^simulación$/);
      const paidId = await dry.locator("[data-aprobada]").getAttribute("data-aprobada");
      const row = page.locator(`#registro tbody tr[data-run="${paidId}"]`);
      // replaced by the later approval: said so, without novelties it no longer has nor an undo
      const replaced = async () => {
        await row.locator(`[data-reemplazada="${replacing}"]`).waitFor();
        assert.match(await row.locator("td.estado-celda").textContent(), new RegExp(`^reemplazadapor la ejecución ${replacing}aprueba la simulación ${reviewed}$`));
        assert.equal(await row.locator("td.num").first().textContent(), "—");
        assert.equal(await row.locator("button[data-deshacer]").count(), 0);
      };
      await replaced();
      const second = page.locator(`#registro tbody tr[data-run="${replacing}"]`);
      await second.getByText("pagada").waitFor();
      assert.match(await second.textContent(), new RegExp(`aprueba la simulación ${replacedRun}`));
      // at 1366 px the register fits whole, its Acciones column included
      assert.ok(await page.$eval("#registro", (t) => t.parentElement.scrollWidth <= t.parentElement.clientWidth + 1), "the register fits a laptop");
      await shot("10-registro");
      await page.check("#ver-explicaciones");
      await page.locator("#registro tbody tr", { hasText: "explicación" }).first().waitFor();
      assert.match(await page.locator("#registro tbody tr", { hasText: "explicación" }).first().locator("td.opciones").textContent(), /^solo el empleado E\d+$/);
      await shot("10-registro-con-explicaciones");
      await page.uncheck("#ver-explicaciones");
      await page.locator(`#registro tbody tr[data-run="${replacing}"] button[data-deshacer]`).click();
      await page.getByText(new RegExp(`Ejecución ${replacing} deshecha: 2\\.871 novedades borradas, valor 683\\.141\\.909\\.`)).waitFor();
      await page.locator(`#registro tbody tr[data-run="${replacing}"]`).getByText("deshecha").waitFor({ timeout: 10000 });
      // the period holds nothing now: the first approval still says it was replaced
      await replaced();
      await page.goto(`${server.url}#/revision/${paidId}`);
      await page.locator("#reemplazada-por").getByText(replacing).waitFor();
      await page.goto(`${server.url}#/registro`);
      await page.locator("#registro").waitFor();
      await shot("11-deshecha");
      const id = replacing;
      await page.click(`a[href="#/traza/${id}"]`);
      await page.locator("#traza").waitFor();
      await shot("12-traza");
    });

    await t.test("a long register is paged and explains push no run off it", async () => {
      // 200 explains and 60 more dry runs, as a busy month leaves them
      const cols = "PROCESO, TIPO_NOM, CLASE_NOM, ANO, MES, PERIODO, USUARIO, INICIO, FIN, MODO, ESTADO, NOVEDADES, VALOR, HORAS, FALLIDAS, ORIGEN, OPCIONES, EQUIPO, PID";
      const copies = (n, options) => `WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < ${n}) ` +
        `INSERT INTO RUN (${cols}) SELECT ${cols.replace("OPCIONES", options)} FROM RUN, N WHERE RUN.ID = ${reviewed}`;
      execFileSync("sqlite3", [db, `${copies(60, "OPCIONES")}; ${copies(200, "'explain --employee E00012'")};`]);
      const runs = Number(execFileSync("sqlite3", [db, "SELECT COUNT(*) FROM RUN WHERE OPCIONES NOT LIKE 'explain%'"], { encoding: "utf8" }));
      await page.goto(`${server.url}#/`);
      await page.click('#menu a[href="#/registro"]');
      await page.locator("#registro").waitFor();
      assert.equal(await page.locator("#registro tbody tr").count(), 50);
      assert.equal(await page.locator("#registro tbody tr", { hasText: "explicación" }).count(), 0);
      assert.match(await page.textContent("#explicaciones-ocultas"), /202 explicaciones ocultas/);
      assert.equal(await page.textContent("#registro-pagina"), `Ejecuciones 1 a 50 de ${runs}`);
      assert.ok(await page.locator("#registro-anteriores").isDisabled());
      await shot("10-registro-paginado");
      await page.click("#registro-siguientes");
      await page.locator("#registro-pagina").getByText(`Ejecuciones 51 a ${runs} de ${runs}`).waitFor();
      await page.locator(`#registro tbody tr[data-run="${reviewed}"]`).waitFor();
      assert.ok(await page.locator("#registro-siguientes").isDisabled());
      await page.click("#registro-anteriores");
      await page.locator("#registro-pagina").getByText("Ejecuciones 1 a 50").waitFor();
    });

    await t.test("a late answer does not draw over the page the user went to", async () => {
      // the review's totals held back for a second and a half while the user goes to the register
      await page.route("**/api/runs/*/totals", async (route) => {
        await new Promise((r) => setTimeout(r, 1500));
        await route.continue();
      });
      await page.goto(`${server.url}#/revision/${reviewed}`);
      await page.click('#menu a[href="#/registro"]');
      await page.locator("#registro").waitFor();
      await page.waitForTimeout(2500);
      assert.equal(await page.evaluate(() => location.hash), "#/registro");
      assert.ok(await page.locator("#registro").isVisible(), "the register stays");
      assert.equal(await page.locator("#totales").count(), 0, "the review is not drawn");
      await page.unroute("**/api/runs/*/totals");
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
      assert.equal(await page.textContent('label[for="nueva-clave"]'), "Contraseña (10 caracteres o más)");
      await shot("13-usuarios");
    });

    await t.test("the admin changes a role and sets a password; the audit log shows both", async () => {
      await page.selectOption("#rol-luz", "approver");
      await page.click('button[data-cambiar-rol="luz"]');
      await page.getByText("Rol de luz: aprobador; sus sesiones terminaron.").waitFor();
      assert.equal(await page.inputValue("#rol-luz"), "approver");
      await page.click('button[data-restablecer="luz"]');
      await page.locator("#clave-restablecida").waitFor();
      await page.fill("#clave-restablecida", "corta");
      await page.click("#restablecer");
      await page.locator("#dialogo-cuerpo .mensaje.error").waitFor();
      await shot("14-nueva-contrasena");
      await page.fill("#clave-restablecida", "otra clave de luz");
      await page.click("#restablecer");
      await page.getByText("Contraseña de luz cambiada: sus sesiones terminaron.").waitFor();
      await page.click("#menu-auditoria");
      await page.locator("#auditoria").waitFor();
      const actions = await page.$$eval("#auditoria tbody tr td:nth-child(5)", (tds) => tds.map((td) => td.textContent));
      assert.deepEqual(actions.slice(0, 3), ["contraseña cambiada", "rol cambiado", "usuario creado"]);
      assert.ok(actions.includes("aprobación") && actions.includes("deshacer"), "runs are in the log");
      assert.match(await page.locator("#auditoria tbody tr").nth(1).textContent(), /luz/);
      await shot("15-auditoria");
    });

    await t.test("a user changes their own password", async () => {
      await page.click("#salir");
      await page.fill("#usuario", "luz");
      await page.fill("#clave", "otra clave de luz");
      await page.press("#clave", "Enter");
      await page.locator("#quien-nombre").getByText("luz (aprobador)").waitFor();
      assert.ok(await page.locator("#menu-auditoria").isVisible(), "an approver reads the audit log");
      assert.ok(await page.locator("#menu-usuarios").isHidden());
      await page.click("#menu-clave");
      await page.locator("#clave-actual").waitFor();
      await page.fill("#clave-actual", "no es la actual");
      await page.fill("#clave-nueva", "la tercera clave de luz");
      await page.fill("#clave-nueva-otra-vez", "la tercera clave de luz");
      await page.click("#cambiar-clave");
      await page.getByText("La contraseña actual no es esa.").waitFor();
      await page.fill("#clave-actual", "otra clave de luz");
      await page.click("#cambiar-clave");
      await page.getByText("Contraseña cambiada. Sus otras sesiones terminaron.").waitFor();
      await shot("16-mi-contrasena");
      // the session goes on under its new cookie; the new password signs in
      await page.click('#menu a[href="#/registro"]');
      await page.locator("#registro").waitFor();
      await page.click("#salir");
      await page.fill("#usuario", "luz");
      await page.fill("#clave", "la tercera clave de luz");
      await page.press("#clave", "Enter");
      await page.locator("#quien-nombre").getByText("luz (aprobador)").waitFor();
    });

    assert.deepEqual(errors, [], "no script errors on the pages");
  } finally {
    if (process.env.FRTGN_SERVE_LOG) fs.writeFileSync(process.env.FRTGN_SERVE_LOG, server.log());
    await browser.close();
    server.child.kill("SIGTERM");
    await new Promise((r) => server.child.on("exit", r));
    fs.rmSync(folder, { recursive: true, force: true });
  }
  assert.doesNotMatch(server.log(), new RegExp(password), "the password is in no log");
});
