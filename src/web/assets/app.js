// Novedades de Retroactividad: the pages of the web host. Every text from
// the server reaches the page through textContent, never as markup.
"use strict";

// turno: the number of the latest page shown; a page whose wait for the
// server ends after a newer one began shows nothing.
const estado = { yo: null, vista: null, turno: 0 };

// ---- the page's language ----

// The page's texts in the language of the request (the signed-in user's
// choice, else the browser's): GET /api/texts gives the catalogs' text of
// each English id the page uses; an id it lacks is shown as it is.
const idioma = { codigo: "es", textos: {} };

async function cargarTextos() {
  try {
    const r = await fetch("/api/texts", { credentials: "same-origin" });
    if (r.ok) {
      const d = await r.json();
      idioma.codigo = d.language;
      idioma.textos = d.texts;
    }
  } catch (e) { /* the English ids */ }
  document.documentElement.lang = idioma.codigo;
  for (const el of document.querySelectorAll("[data-t]")) el.textContent = t(el.dataset.t);
  for (const el of document.querySelectorAll("[data-t-aria-label]")) el.setAttribute("aria-label", t(el.dataset.tAriaLabel));
  document.title = t("Retroactive pay novelties");
}

// Marks a text of the page translated where it is shown (the lists below).
function tn(id) { return id; }

// The text of `id` in the page's language, its {names} filled from `valores`.
function t(id, valores) {
  let texto = idioma.textos[id] || id;
  for (const [k, v] of Object.entries(valores || {})) texto = texto.split(`{${k}}`).join(String(v));
  return texto;
}

// ---- small helpers ----

function h(tag, attrs, ...children) {
  const el = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    if (v === false || v === null || v === undefined) continue;
    if (k.startsWith("on")) el.addEventListener(k.slice(2), v);
    else if (k === "text") el.textContent = v;
    else el.setAttribute(k, v === true ? "" : v);
  }
  for (const c of children.flat()) {
    if (c === null || c === undefined || c === false) continue;
    el.append(c instanceof Node ? c : document.createTextNode(String(c)));
  }
  return el;
}

// Numbers for people in the page's language: in Spanish "." groups
// thousands and "," marks decimals (683.141.909; 875.485,46), in English the
// other way round (683,141,909; 875,485.46).
function numero(x, decimales) {
  if (x === null || x === undefined || x === "") return "";
  const d = decimales === undefined ? (Number.isInteger(x) ? 0 : 2) : decimales;
  const [ent, dec] = Math.abs(x).toFixed(d).split(".");
  const [miles, coma] = idioma.codigo === "en" ? [",", "."] : [".", ","];
  const grupos = ent.replace(/\B(?=(\d{3})+(?!\d))/g, miles);
  return (x < 0 && Number(ent + (dec || "")) !== 0 ? "-" : "") + grupos + (dec ? coma + dec : "");
}

// A date (yyyymmdd, yyyy-mm-dd, yyyy-mm-dd hh:mm:ss) as dd/mm/aaaa [hh:mm:ss]
// in Spanish, yyyy-mm-dd [hh:mm:ss] in English.
function fecha(texto) {
  const m = /^(\d{4})-?(\d{2})-?(\d{2})(?:[ T](.*))?$/.exec(texto || "");
  if (!m) return texto || "";
  return (idioma.codigo === "en" ? `${m[1]}-${m[2]}-${m[3]}` : `${m[3]}/${m[2]}/${m[1]}`) + (m[4] ? ` ${m[4]}` : "");
}

const meses = [tn("January"), tn("February"), tn("March"), tn("April"), tn("May"), tn("June"), tn("July"), tn("August"), tn("September"), tn("October"), tn("November"), tn("December")];

// A paying period in words: "abril de 2024, periodo 01", "April 2024, period 01".
function periodo(ano, mes, per) {
  const nombre = meses[Number(mes) - 1];
  return nombre ? t("{month} {year}, period {period}", { month: t(nombre), year: ano, period: per })
    : t("{year}-{month}, period {period}", { month: mes, year: ano, period: per });
}

// The options of a run in words: "simulación, solo 3 empleados".
function opcionesEnPalabras(r) {
  const o = r.options || "";
  const palabras = [];
  if (/(^| )--dry-run( |$)/.test(o)) palabras.push(t("dry run"));
  if (/(^| )--replace( |$)/.test(o)) palabras.push(t("replaces the novelties"));
  if (/(^| )--append( |$)/.test(o)) palabras.push(t("adds to the novelties"));
  if (/(^| )--other-payroll( |$)/.test(o)) palabras.push(t("in another payroll"));
  if (/(^| )--again( |$)/.test(o)) palabras.push(t("pays the range again"));
  if (/(^| )--debug( |$)/.test(o)) palabras.push(t("full trace"));
  if (r.employees === 1) {
    const m = /--employee (\S+)/.exec(o);
    palabras.push(t("only employee {employee}", { employee: m ? m[1].replace(/^'|'$/g, "") : "" }).trim());
  } else if (r.employees > 1) palabras.push(t("only {count} employees", { count: numero(r.employees) }));
  return palabras.join(", ");
}

function duracion(segundos) {
  if (segundos === null || segundos === undefined || segundos < 0) return t("working it out...");
  const s = Math.round(segundos);
  const m = Math.floor(s / 60);
  return m > 0 ? `${m} min ${s % 60} s` : `${s} s`;
}

function mensaje(tipo, texto) {
  return h("div", { class: `mensaje ${tipo}`, role: tipo === "error" ? "alert" : "status" }, texto);
}

// What NVN.OPERACION says of a novelty, in the legend's order.
// (in the page's language once its texts are in: see cargarTextos)
const listaOperaciones = [
  [" ", tn("the concept's novelty")],
  ["2", tn("additional novelty")],
  ["4", tn("valued at the hourly salary")],
  ["5", tn("goes to the accumulating concept")],
];
const operaciones = new Proxy(Object.fromEntries(listaOperaciones), { get: (o, k) => (k in o ? t(o[k]) : undefined) });

const estados = {
  "dry run": tn("dry run"),
  completed: tn("paid (committed)"),
  running: tn("in progress"),
  stopped: tn("stopped"),
  cancelled: tn("cancelled"),
  undone: tn("undone"),
  refused: tn("refused"),
  interrupted: tn("interrupted"),
  failed: tn("failed"),
  replaced: tn("replaced"),
  "explicación": tn("explanation"),
};

function etiquetaEstado(e) {
  return h("span", { class: `estado ${e.replace(/\s+/g, "-")}` }, estados[e] ? t(estados[e]) : e);
}

class ErrorApi extends Error {
  constructor(status, texto, campo) {
    super(texto);
    this.status = status;
    this.field = campo || "";
  }
}

// The answer to a request of a page the user has left: nothing shows it.
class Abandonada extends Error {}

async function api(metodo, ruta, cuerpo) {
  const opciones = { method: metodo, credentials: "same-origin", headers: {} };
  if (metodo !== "GET") {
    opciones.headers["X-CSRF-Token"] = estado.yo ? estado.yo.csrf : "";
    opciones.headers["Content-Type"] = "application/json";
    opciones.body = JSON.stringify(cuerpo || {});
  }
  const yoAlEnviar = estado.yo;
  const turno = estado.turno;
  const r = await fetch(ruta, opciones);
  let datos = null;
  try {
    datos = await r.json();
  } catch (e) {
    datos = null;
  }
  if (r.status === 401 && ruta !== "/api/signin") {
    // A refusal of a request sent before the user signed in again says
    // nothing of the new session; without a session before it, the page in
    // hand draws the sign-in itself (a change of address would draw it twice).
    if (yoAlEnviar && estado.yo === yoAlEnviar) {
      estado.yo = null;
      mostrarMenu();
      location.hash = "#/entrar";
    }
    throw new ErrorApi(401, (datos && datos.error) || t("Sign in."));
  }
  // a late answer never draws over the page the user went to
  if (turno !== estado.turno) throw new Abandonada();
  if (!r.ok) throw new ErrorApi(r.status, (datos && datos.error) || `Error ${r.status}`, datos && datos.field);
  return datos;
}

function contenido(...hijos) {
  const main = document.getElementById("contenido");
  main.replaceChildren(...hijos);
  return main;
}

function puede(rol) {
  const orden = { analyst: 1, approver: 2, admin: 3 };
  return estado.yo && orden[estado.yo.role] >= orden[rol];
}

const nombresRol = { analyst: tn("analyst"), approver: tn("approver"), admin: tn("administrator") };

function mostrarMenu() {
  const dentro = !!estado.yo;
  document.getElementById("menu").hidden = !dentro;
  document.getElementById("quien").hidden = !dentro;
  document.getElementById("menu-usuarios").hidden = !puede("admin");
  document.getElementById("menu-auditoria").hidden = !puede("approver");
  if (dentro)
    document.getElementById("quien-nombre").textContent =
      `${estado.yo.user} (${nombresRol[estado.yo.role] ? t(nombresRol[estado.yo.role]) : estado.yo.role})`;
  const actual = location.hash.split("/")[1] || "";
  for (const a of document.querySelectorAll("#menu a")) {
    const destino = a.getAttribute("href").split("/")[1] || "";
    if (destino === actual) a.setAttribute("aria-current", "page");
    else a.removeAttribute("aria-current");
  }
}

function abrirDialogo(titulo, ...cuerpo) {
  const d = document.getElementById("dialogo");
  document.getElementById("dialogo-titulo").textContent = titulo;
  document.getElementById("dialogo-cuerpo").replaceChildren(...cuerpo);
  if (!d.open) d.showModal();
  document.getElementById("dialogo-cerrar").focus();
}

// ---- sign-in ----

function vistaEntrar() {
  const error = h("div");
  const usuario = h("input", { type: "text", id: "usuario", name: "usuario", autocomplete: "username", required: true });
  const clave = h("input", { type: "password", id: "clave", name: "clave", autocomplete: "current-password", required: true });
  const form = h("form", { class: "tarjeta entrada", onsubmit: async (ev) => {
      ev.preventDefault();
      error.replaceChildren();
      try {
        estado.yo = await api("POST", "/api/signin", { user: usuario.value, password: clave.value });
        await cargarTextos();  // the user's own language, when it chose one
        mostrarMenu();
        if (location.hash === "#/") mostrar();
        else location.hash = "#/";
      } catch (e) {
        clave.value = "";
        error.replaceChildren(mensaje("error", e.message));
        clave.focus();
      }
    } },
    h("h2", { text: t("Sign in") }),
    h("label", { for: "usuario", text: t("User") }), usuario,
    h("label", { for: "clave", text: t("Password") }), clave,
    error,
    h("div", { class: "acciones" }, h("button", { type: "submit", text: t("Enter") })));
  contenido(form);
  usuario.focus();
}

// ---- start page ----

async function vistaInicio() {
  const main = contenido(h("h2", { text: t("Retroactive pay processes") }), h("p", { class: "cargando", text: t("Loading the processes...") }));
  const [procesos, trabajos] = await Promise.all([api("GET", "/api/processes"), api("GET", "/api/jobs")]);
  const formulario = h("div");
  const filas = procesos.map((p) => {
    const boton = h("button", { type: "button", class: "secundario", "data-proceso": p.process,
      onclick: () => elegirProceso(p, formulario, tabla) }, t("Choose"));
    return h("tr", { "data-proceso": p.process },
      h("td", {}, boton),
      h("td", {}, h("strong", { text: p.process }), " ", p.description),
      h("td", {}, p.payroll, " ", h("span", { class: "tenue", text: p.payrollDescription })),
      h("td", {}, p.retroConcept ? t("concept {code}", { code: p.retroConcept }) : t("grouping {code}", { code: p.conceptGrouping })),
      h("td", {}, p.occupationGrouping ? `${p.occupationGrouping} / ${p.occupationValue}` : "—"),
      h("td", { class: "rango" }, t("{from} to {to}", { from: p.from, to: p.to })));
  });
  const tabla = h("table", { id: "procesos" },
    h("thead", {}, h("tr", {}, h("th", { text: "" }), h("th", { text: t("Process") }), h("th", { text: t("Payroll") }),
      h("th", { text: t("Concepts") }), h("th", { text: t("Occupational grouping") }), h("th", { text: t("Retroactive range") }))),
    h("tbody", {}, filas));
  const enCurso = trabajos.filter((t) => t.state === "running");
  main.replaceChildren(
    h("h2", { text: t("Retroactive pay processes") }),
    h("div", { class: "tabla" }, tabla),
    formulario,
    enCurso.length ? h("section", {}, h("h2", { text: t("Runs in progress") }),
      h("ul", {}, enCurso.map((t) => h("li", {}, h("a", { href: `#/ejecucion/${t.id}` },
        `${t.process} ${t.payrollType}/${t.payrollClass} ${periodo(t.year, t.month, t.period)} (${t.user}, ${t.percent} %)`))))) : "");
  if (procesos.length === 1) elegirProceso(procesos[0], formulario, tabla);
}

// The run form's control of each field a refusal names.
const controlesEjecucion = {
  process: "proceso", payrollType: "tipo-nomina", payrollClass: "clase-nomina", year: "ano", month: "mes",
  period: "periodo", employees: "empleados", company: "empresa", append: "agregar", otherPayroll: "otra-nomina",
  again: "otra-vez",
};

function campo(id, etiqueta, valor, extra) {
  return h("div", { class: (extra && extra.ancho) ? "ancho" : "" },
    h("label", { for: id, text: etiqueta }),
    h("input", Object.assign({ type: "text", id, name: id, value: valor || "" }, (extra && extra.attrs) || {})));
}

async function elegirProceso(p, formulario, tabla) {
  for (const tr of tabla.querySelectorAll("tbody tr"))
    tr.classList.toggle("elegido", tr.dataset.proceso === p.process);
  formulario.replaceChildren(h("p", { class: "cargando", text: t("Loading the periods...") }));
  const periodos = await api("GET", `/api/periods?process=${encodeURIComponent(p.process)}`);
  const error = h("div");
  const selector = h("select", { id: "periodo-pago", name: "periodo-pago" },
    h("option", { value: "", text: t("- choose a paying period -") }),
    periodos.map((c, i) => h("option", { value: String(i) },
      t("{period} (from {from} to {to}), payroll {type}/{class}", { period: periodo(c.year, c.month, c.period), from: fecha(c.from), to: fecha(c.to), type: c.payrollType, class: c.payrollClass }))));
  const form = h("form", { class: "tarjeta", id: "form-ejecucion", onsubmit: async (ev) => {
      ev.preventDefault();
      error.replaceChildren();
      const v = (id) => form.querySelector(`#${id}`).value.trim();
      const cuerpo = {
        process: v("proceso"), payrollType: v("tipo-nomina"), payrollClass: v("clase-nomina"),
        year: v("ano"), month: v("mes"), period: v("periodo"), company: v("empresa"),
        employees: v("empleados").split(/[\s,;]+/).filter((x) => x),
        debug: form.querySelector("#depurar").checked, append: form.querySelector("#agregar").checked,
        otherPayroll: form.querySelector("#otra-nomina").checked, again: form.querySelector("#otra-vez").checked,
      };
      for (const marcado of form.querySelectorAll("[aria-invalid]")) marcado.removeAttribute("aria-invalid");
      try {
        const t = await api("POST", "/api/runs", cuerpo);
        location.hash = `#/ejecucion/${t.id}`;
      } catch (e) {
        if (e instanceof Abandonada) return;
        error.replaceChildren(mensaje("error", e.message));
        // the control the refusal names, marked and in focus; the form is kept
        const control = form.querySelector(`#${controlesEjecucion[e.field] || "_"}`);
        if (control) {
          control.setAttribute("aria-invalid", "true");
          control.focus();
        }
      }
    } },
    h("h3", {}, t("Dry run of process {process}", { process: p.process })),
    h("p", { class: "tenue", text: t("A dry run makes the whole run and undoes its novelties at the end: they are reviewed before they are approved.") }),
    h("label", { for: "periodo-pago", text: t("Paying period (the payroll's table of periods)") }), selector,
    h("div", { class: "rejilla" },
      campo("proceso", t("Process"), p.process, { attrs: { readonly: true, title: t("Set by the process chosen") } }),
      campo("tipo-nomina", t("Payroll type"), ""),
      campo("clase-nomina", t("Payroll class"), ""),
      campo("ano", t("Year"), "", { attrs: { inputmode: "numeric" } }),
      campo("mes", t("Month"), "", { attrs: { inputmode: "numeric" } }),
      campo("periodo", t("Period"), ""),
      campo("empleados", t("Only these employees (optional)"), "", { ancho: true, attrs: { placeholder: "E00012 E00013" } }),
      campo("empresa", t("Company of the report (optional)"), "", { ancho: true })),
    h("div", { class: "acciones" },
      h("label", { class: "casilla" }, h("input", { type: "checkbox", id: "depurar" }), t("Full trace (debugging)")),
      h("label", { class: "casilla" }, h("input", { type: "checkbox", id: "agregar" }), t("Add to the existing ones")),
      h("label", { class: "casilla" }, h("input", { type: "checkbox", id: "otra-nomina" }), t("Pay in a payroll other than the process's")),
      h("label", { class: "casilla" }, h("input", { type: "checkbox", id: "otra-vez" }), t("Pay even though the range was paid in another period"))),
    error,
    h("div", { class: "acciones" }, h("button", { type: "submit", id: "simular", text: t("Dry run") })));
  selector.addEventListener("change", () => {
    // "— elija un periodo de pago —" chooses none (its value is empty, not 0)
    const c = selector.value === "" ? undefined : periodos[Number(selector.value)];
    if (!c) {
      for (const campoId of ["tipo-nomina", "clase-nomina", "ano", "mes", "periodo"]) form.querySelector(`#${campoId}`).readOnly = false;
      return;
    }
    // the paying period fixes these fields: read-only while it is chosen
    for (const [campoId, valor] of [["tipo-nomina", c.payrollType], ["clase-nomina", c.payrollClass], ["ano", c.year],
      ["mes", c.month], ["periodo", c.period]]) {
      const entrada = form.querySelector(`#${campoId}`);
      entrada.value = valor;
      entrada.readOnly = true;
      entrada.title = "Lo fija el periodo de pago elegido";
    }
  });
  formulario.replaceChildren(form);
  selector.focus();
}

// ---- a run in progress ----

async function vistaEjecucion(id) {
  const barra = h("progress", { max: "100", value: "0", id: "progreso", "aria-label": t("Progress of the run") });
  const cifras = h("div", { class: "cifras" });
  const resultado = h("div", { "aria-live": "polite" });
  const detener = h("button", { type: "button", class: "peligro", id: "detener", onclick: async () => {
      detener.disabled = true;
      try { await api("POST", `/api/jobs/${id}/stop`); } catch (e) { resultado.replaceChildren(mensaje("error", e.message)); }
    } }, t("Stop"));
  const titulo = h("h2", { text: t("Run #{job}", { job: id }) });
  contenido(titulo, h("div", { class: "tarjeta" }, barra, cifras, h("div", { class: "acciones" }, detener), resultado));
  const pintar = (j) => {
    titulo.textContent = t(j.kind === "approval" ? tn("Approval of {process} - payroll {payroll}, {period}") : tn("Dry run of {process} - payroll {payroll}, {period}"),
      { process: j.process, payroll: `${j.payrollType}/${j.payrollClass}`, period: periodo(j.year, j.month, j.period) });
    // only its starter and approvers may stop a run
    detener.hidden = j.state !== "running" || !(puede("approver") || (estado.yo && j.user === estado.yo.user));
    barra.value = j.percent;
    cifras.replaceChildren(
      h("div", {}, h("span", { text: t("Progress") }), h("strong", { id: "porcentaje", text: `${j.percent} %` })),
      h("div", {}, h("span", { text: t("Employee in hand") }), h("strong", { text: j.employee ? `${j.employee} ${j.name}` : "—" })),
      h("div", {}, h("span", { text: t("Employees of the payroll") }), h("strong", { id: "empleados", text: t("{done} of {total}", { done: numero(j.processed), total: numero(j.total) }) })),
      h("div", {}, h("span", { text: t("Elapsed") }), h("strong", { text: duracion(j.elapsed) })),
      h("div", {}, h("span", { text: t("Remaining") }), h("strong", { text: j.state === "running" ? duracion(j.remaining) : "—" })));
  };
  const terminar = (j) => {
    pintar(j);
    detener.hidden = true;
    const partes = [];
    if (j.state === "refused") partes.push(mensaje("error", t("Refused: {reason}", { reason: j.error })));
    else if (j.exitCode === 0)
      partes.push(mensaje("bien", t(j.kind === "approval" ? tn("Finished: {count} novelties written, value {value}, hours {hours}") : tn("Finished: {count} novelties to write, value {value}, hours {hours}"),
        { count: numero(j.novelties), value: numero(j.value), hours: numero(j.hours, 2) }) +
        (j.failed ? t(", {count} not added", { count: numero(j.failed) }) : "") + "."));
    else partes.push(mensaje("error", j.error || j.summary || t("The run did not finish.")));
    if (j.differences && j.differences.length)
      partes.push(h("h3", { text: t("Differences from what was reviewed (nothing was written)") }),
        h("ul", { class: "diferencias", id: "diferencias" }, j.differences.map((d) => h("li", { text: d }))));
    const acciones = h("div", { class: "acciones" });
    if (j.runId && j.kind !== "approval" && j.exitCode === 0)
      acciones.append(h("a", { class: "boton", id: "revisar", href: `#/revision/${j.runId}` }, t("Review the novelties")));
    if (j.runId) acciones.append(h("a", { class: "boton secundario", href: `#/traza/${j.runId}` }, t("See the trace")));
    acciones.append(h("a", { class: "boton secundario", href: "#/registro" }, t("Go to the register")));
    partes.push(acciones);
    resultado.replaceChildren(...partes);
    const foco = resultado.querySelector("a");
    if (foco) foco.focus();
  };
  const t0 = await api("GET", `/api/jobs/${id}`);
  pintar(t0);
  if (t0.state !== "running") return terminar(t0);
  const fuente = new EventSource(`/api/jobs/${id}/events`);
  estado.fuente = fuente;
  fuente.addEventListener("progress", (ev) => pintar(JSON.parse(ev.data)));
  fuente.addEventListener("finished", (ev) => { fuente.close(); terminar(JSON.parse(ev.data)); });
  fuente.onerror = () => {
    fuente.close();
    const turno = estado.turno;
    api("GET", `/api/jobs/${id}`).then((t) => (t.state === "running"
      ? setTimeout(() => { if (turno === estado.turno) vistaEjecucion(id); }, 1000) : terminar(t)), () => {});
  };
}

// ---- review of a run ----

const columnas = [
  ["employee", tn("Employee"), false], ["name", tn("Name"), false], ["concept", tn("Concept"), false],
  ["description", tn("Description"), null], ["from", tn("From"), null], ["to", tn("To"), null],
  ["hours", tn("Hours"), true], ["paid", tn("Paid"), true], ["total", tn("Total"), true], ["value", tn("Retroactive"), true],
  ["operation", tn("Op."), false],
];

async function vistaRevision(id) {
  contenido(h("p", { class: "cargando", text: t("Loading the run...") }));
  const totales = await api("GET", `/api/runs/${id}/totals`);
  const run = totales.run;
  const consulta = { page: 1, size: 50, sort: "employee", dir: "asc", q: "", concept: "", operation: "" };
  const cuerpo = h("tbody");
  const paginas = h("div", { class: "paginas" });
  const cabeza = h("tr");
  const cuadro = h("div", { "aria-live": "polite" });

  const coincide = totales.novelties === run.novelties - run.failed && Math.abs(totales.value - run.value) < 0.005;
  const tablaTotales = h("table", { id: "totales" },
    h("thead", {}, h("tr", {}, h("th", { text: t("Concept") }), h("th", { text: t("Description") }),
      h("th", { class: "num", text: t("Novelties") }), h("th", { class: "num", text: t("Hours") }), h("th", { class: "num", text: t("Value") }))),
    h("tbody", {}, totales.concepts.map((c) => h("tr", {}, h("td", { text: c.concept }), h("td", { text: c.description }),
      h("td", { class: "num", text: numero(c.novelties) }), h("td", { class: "num", text: numero(c.hours, 2) }),
      h("td", { class: "num", text: numero(c.value, 2) })))),
    h("tfoot", {}, h("tr", {}, h("td", { text: t("Total") }), h("td", { text: "" }),
      h("td", { class: "num", id: "total-novedades", text: numero(totales.novelties) }),
      h("td", { class: "num", id: "total-horas", text: numero(totales.hours, 2) }),
      h("td", { class: "num", id: "total-valor", text: numero(totales.value, 2) }))));

  const filtroTexto = h("input", { type: "search", id: "filtro-texto", placeholder: t("code or name") });
  const filtroConcepto = h("select", { id: "filtro-concepto" }, h("option", { value: "", text: t("All (concepts)") }),
    totales.concepts.map((c) => h("option", { value: c.concept, text: `${c.concept} ${c.description}` })));
  const filtroOperacion = h("select", { id: "filtro-operacion" }, h("option", { value: "", text: t("All (operations)") }),
    listaOperaciones.map(([codigo, texto]) => h("option", { value: codigo, text: `${codigo.trim() || t("(blank)")}: ${t(texto)}` })));
  const tamano = h("select", { id: "tamano-pagina", "aria-label": "Filas por página",
    onchange: () => { consulta.size = Number(tamano.value); consulta.page = 1; cargar(); } },
    [25, 50, 100, 200].map((n) => h("option", { value: String(n), selected: n === consulta.size, text: `${n} por página` })));
  const saltar = h("input", { type: "number", id: "ir-pagina", min: "1", inputmode: "numeric", "aria-label": "Ir a la página" });
  const buscar = h("input", { type: "search", id: "buscar-empleado", placeholder: "código del empleado", maxlength: "20" });
  const explicarOtro = h("form", { class: "filtros-explicar", role: "search", onsubmit: (ev) => {
      ev.preventDefault();
      if (buscar.value.trim()) explicar(id, buscar.value.trim(), "");
    } },
    h("div", {}, h("label", { for: "buscar-empleado", text: "Explicar un empleado (aunque no tenga novedades)" }), buscar),
    h("div", {}, h("button", { type: "submit", class: "secundario", id: "explicar-empleado", text: "Explicar" })));
  const filtros = h("form", { class: "filtros", role: "search", onsubmit: (ev) => {
      ev.preventDefault();
      consulta.q = filtroTexto.value.trim();
      consulta.concept = filtroConcepto.value;
      consulta.operation = filtroOperacion.value;
      consulta.page = 1;
      cargar();
    } },
    h("div", {}, h("label", { for: "filtro-texto", text: t("Employee") }), filtroTexto),
    h("div", {}, h("label", { for: "filtro-concepto", text: t("Concept") }), filtroConcepto),
    h("div", {}, h("label", { for: "filtro-operacion", text: t("Operation") }), filtroOperacion),
    h("div", {}, h("button", { type: "submit", id: "filtrar", text: t("Filter") })));
  const leyenda = h("p", { class: "tenue leyenda", id: "leyenda-operacion" }, t("Op. (operation): "),
    listaOperaciones.flatMap(([codigo, texto], i) => [i ? "; " : "", h("strong", { text: codigo.trim() || t("blank") }), ` ${t(texto)}`]), ".");

  const pintarCabeza = () => cabeza.replaceChildren(...columnas.map(([clave, id, num]) => {
    const texto = t(id);
    const clase = num ? "num" : "";
    if (num === null) return h("th", { class: clase, text: texto });
    const activo = consulta.sort === clave;
    const orden = activo ? (consulta.dir === "asc" ? "ascending" : "descending") : "none";
    return h("th", { class: clase, "aria-sort": orden },
      h("button", { type: "button", class: "orden", "data-orden": clave, onclick: () => {
          consulta.dir = consulta.sort === clave && consulta.dir === "asc" ? "desc" : "asc";
          consulta.sort = clave;
          consulta.page = 1;
          cargar();
        } }, texto + (activo ? (consulta.dir === "asc" ? " ▲" : " ▼") : "")));
  }));

  const tablaNovedades = h("table", { id: "novedades" }, h("thead", {}, cabeza), cuerpo);
  const cargar = async () => {
    pintarCabeza();
    // the CSV is the view in hand: the same filters
    const filtro = new URLSearchParams(Object.entries({ q: consulta.q, concept: consulta.concept, operation: consulta.operation })
      .filter(([, v]) => v));
    const csv = document.getElementById("descargar-csv");
    if (csv) {
      csv.href = `/api/runs/${id}/novelties.csv${filtro.toString() ? `?${filtro}` : ""}`;
      csv.textContent = filtro.toString() ? t("Download CSV (filtered view)") : t("Download CSV");
    }
    // the same rows for a spreadsheet: byte-order mark, ";" and decimal commas
    const hoja = document.getElementById("descargar-csv-hoja");
    if (hoja) {
      const conHoja = new URLSearchParams(filtro);
      conHoja.set("spreadsheet", "1");
      hoja.href = `/api/runs/${id}/novelties.csv?${conHoja}`;
      hoja.textContent = filtro.toString() ? t("CSV for a spreadsheet (filtered view)") : t("CSV for a spreadsheet");
    }
    tablaNovedades.setAttribute("aria-busy", "true");
    const parametros = new URLSearchParams(consulta);
    let pagina;
    try {
      pagina = await api("GET", `/api/runs/${id}/novelties?${parametros}`);
    } catch (e) {
      cuadro.replaceChildren(mensaje("error", e.message));
      return;
    } finally {
      tablaNovedades.setAttribute("aria-busy", "false");
    }
    cuadro.replaceChildren();
    cuerpo.replaceChildren(...pagina.rows.map((r) => h("tr", {},
      h("td", {}, h("button", { type: "button", class: "enlace", "data-empleado": r.employee,
        title: "Explicar este empleado", onclick: () => explicar(id, r.employee, r.name) }, r.employee)),
      h("td", { text: r.name }), h("td", { text: r.concept }), h("td", { class: "envuelve", text: r.description }),
      h("td", { text: fecha(r.from) }), h("td", { text: fecha(r.to) }),
      h("td", { class: "num", text: numero(r.hours, 2) }), h("td", { class: "num", text: numero(r.paid, 2) }),
      h("td", { class: "num", text: numero(r.total, 2) }), h("td", { class: "num", text: numero(r.value, 2) }),
      h("td", { text: r.operation, title: operaciones[r.operation] || "" }))));
    if (!pagina.rows.length) cuerpo.append(h("tr", {}, h("td", { colspan: "11", class: "tenue", text: t("No novelty with these filters.") })));
    const total = Math.max(1, Math.ceil(pagina.count / consulta.size));
    saltar.max = String(total);
    paginas.replaceChildren(
      h("button", { type: "button", class: "secundario", id: "anterior", disabled: consulta.page <= 1,
        onclick: () => { consulta.page--; cargar(); } }, t("Previous")),
      h("span", { id: "pagina", text: t("Page {page} of {pages} - {count} novelties", { page: numero(consulta.page), pages: numero(total), count: numero(pagina.count) }) }),
      h("button", { type: "button", class: "secundario", id: "siguiente", disabled: consulta.page >= total,
        onclick: () => { consulta.page++; cargar(); } }, "Siguiente"),
      tamano,
      h("form", { class: "saltar", onsubmit: (ev) => {
          ev.preventDefault();
          const n = Number(saltar.value);
          if (Number.isInteger(n) && n >= 1 && n <= total) { consulta.page = n; cargar(); }
        } }, saltar, h("button", { type: "submit", class: "secundario", id: "ir", text: "Ir" })));
  };

  const aprobar = puede("approver") && run.status === "dry run" && !run.explain ? seccionAprobar(run) : "";
  const comparar = await seccionComparar(run);
  const avisos = [];
  if (run.approvedBy)
    avisos.push(mensaje("bien", h("span", {}, "Simulación aprobada en la ejecución ",
      h("a", { href: `#/registro/${run.approvedBy}`, id: "aprobada-en" }, String(run.approvedBy)), ".")));
  if (run.replacedBy)
    avisos.push(mensaje("aviso", h("span", {}, "Sus novedades ya no están en el periodo: las reemplazó la ejecución ",
      h("a", { href: `#/registro/${run.replacedBy}`, id: "reemplazada-por" }, String(run.replacedBy)), ".")));
  if (run.approves)
    avisos.push(mensaje("bien", h("span", {}, "Ejecución que aprueba la simulación ",
      h("a", { href: `#/revision/${run.approves}`, id: "aprueba" }, String(run.approves)), ".")));
  if (run.status === "dry run" && run.alreadyThere > 0)
    avisos.push(mensaje("aviso", `El periodo ya tiene ${numero(run.alreadyThere)} novedades de este origen` +
      (run.approvedBy ? "." : ": al aprobar, elija «Reemplazarlas» o «Agregar a las existentes».")));
  contenido(
    h("h2", {}, `Novedades de la ejecución ${run.id}: ${run.process}, nómina ${run.payrollType}/${run.payrollClass}, ${periodo(run.year, run.month, run.period)}`),
    h("div", { class: "tarjeta" },
      h("div", { class: "cifras" },
        h("div", {}, h("span", { text: "Estado" }), etiquetaEstado(run.replacedBy ? "replaced" : run.status)),
        h("div", {}, h("span", { text: "Usuario" }), h("strong", { text: run.user })),
        h("div", {}, h("span", { text: "Inicio" }), h("strong", { text: fecha(run.started) })),
        h("div", {}, h("span", { text: "Novedades (resumen)" }), h("strong", { id: "resumen-novedades", text: numero(run.novelties) })),
        h("div", {}, h("span", { text: "Valor (resumen)" }), h("strong", { id: "resumen-valor", text: numero(run.value) })),
        h("div", {}, h("span", { text: "Horas (resumen)" }), h("strong", { text: numero(run.hours, 2) }))),
      coincide ? mensaje("bien", "Los totales por concepto suman el resumen de la ejecución.")
        : mensaje("aviso", "Los totales por concepto no suman el resumen de la ejecución."),
      avisos,
      h("div", { class: "acciones" },
        h("a", { class: "boton secundario", id: "descargar-csv", href: `/api/runs/${id}/novelties.csv`, download: `novedades-${id}.csv` }, "Descargar CSV"),
        h("a", { class: "boton secundario", id: "descargar-csv-hoja", href: `/api/runs/${id}/novelties.csv?spreadsheet=1`, download: `novedades-${id}-hoja.csv` }, "CSV para hoja de cálculo"),
        h("a", { class: "boton secundario", id: "descargar-texto", href: `/api/runs/${id}/text` }, "Archivo de texto"),
        h("a", { class: "boton secundario", id: "descargar-pdf", href: `/api/runs/${id}/report.pdf` }, "Informe PDF"),
        h("a", { class: "boton secundario", href: `#/traza/${id}` }, "Traza"))),
    h("h3", { text: "Totales por concepto" }), h("div", { class: "tabla" }, tablaTotales),
    aprobar,
    comparar,
    h("h3", { text: "Novedades" }),
    h("div", { class: "tarjeta" }, filtros, leyenda, explicarOtro),
    cuadro,
    h("div", { class: "tabla desliza", id: "tabla-novedades" }, tablaNovedades),
    h("p", { class: "tenue pista", text: "La tabla se desliza de lado: el código y el nombre quedan fijos." }),
    paginas);
  await cargar();
}

// Compare with another run of the same process and paying period: the
// previous dry run or the approved run, as the reviewer chooses.
async function seccionComparar(run) {
  const registro = (await api("GET", "/api/register?limit=200")).runs;
  const otras = registro.filter((r) => r.id !== run.id && !r.explain && r.process === run.process &&
    r.payrollType === run.payrollType && r.payrollClass === run.payrollClass && r.year === run.year &&
    r.month === run.month && r.period === run.period && ["dry run", "completed"].includes(r.status));
  if (!otras.length) return "";
  const pagada = otras.find((r) => r.status === "completed");
  const anterior = otras.find((r) => r.id < run.id && r.status === "dry run");
  const elegida = (anterior || pagada || otras[0]).id;
  const selector = h("select", { id: "comparar-con", "aria-label": "Ejecución con la cual comparar" },
    otras.map((r) => h("option", { value: String(r.id), selected: r.id === elegida,
      text: `${r.id}: ${r.status === "completed" ? "pagada" : "simulación"} de ${fecha(r.started)} (${numero(r.novelties)} novedades, ${numero(r.value)})` })));
  const salida = h("div", { id: "comparacion", "aria-live": "polite" });
  const nombres = { added: "agregada", removed: "quitada", changed: "cambiada" };
  const form = h("form", { class: "tarjeta", onsubmit: async (ev) => {
      ev.preventDefault();
      salida.replaceChildren(h("p", { class: "cargando", text: "Comparando…" }));
      try {
        const c = await api("GET", `/api/runs/${run.id}/compare?with=${selector.value}`);
        const resumen = c.count === 0 ? mensaje("bien", `Las ejecuciones ${c.with} y ${c.run} tienen las mismas novedades.`)
          : mensaje("aviso", `De la ejecución ${c.with} a la ${c.run}: ${numero(c.counts.added)} agregadas, ` +
            `${numero(c.counts.removed)} quitadas, ${numero(c.counts.changed)} cambiadas; diferencia de valor ${numero(c.difference)}` +
            (c.rows.length < c.count ? ` (se muestran las primeras ${numero(c.rows.length)})` : "") + ".");
        salida.replaceChildren(resumen, c.rows.length ? h("div", { class: "tabla desliza" }, h("table", { id: "tabla-comparacion" },
          h("thead", {}, h("tr", {}, ["Cambio", "Empleado", "Nombre", "Concepto", "Op."].map((t) => h("th", { text: t })),
            [`Valor en ${c.with}`, `Valor en ${c.run}`, "Diferencia", `Horas en ${c.with}`, `Horas en ${c.run}`].map((t) => h("th", { class: "num", text: t })))),
          h("tbody", {}, c.rows.map((r) => h("tr", { class: `cambio-${r.change}` },
            h("td", { text: nombres[r.change] || r.change }),
            h("td", {}, h("button", { type: "button", class: "enlace", onclick: () => explicar(run.id, r.employee, r.name) }, r.employee)),
            h("td", { text: r.name }), h("td", { text: `${r.concept} ${r.description}` }), h("td", { text: r.operation }),
            h("td", { class: "num", text: numero(r.valueBefore, 2) }), h("td", { class: "num", text: numero(r.value, 2) }),
            h("td", { class: "num", text: numero(r.value - r.valueBefore, 2) }),
            h("td", { class: "num", text: numero(r.hoursBefore, 2) }), h("td", { class: "num", text: numero(r.hours, 2) })))))) : "");
      } catch (e) {
        salida.replaceChildren(mensaje("error", e.message));
      }
    } },
    h("h3", { text: "Comparar con otra ejecución del periodo" }),
    h("div", { class: "filtros-explicar" }, h("div", {}, h("label", { for: "comparar-con", text: "Ejecución" }), selector),
      h("div", {}, h("button", { type: "submit", class: "secundario", id: "comparar", text: "Comparar" }))),
    salida);
  return form;
}

function seccionAprobar(run) {
  const resultado = h("div", { "aria-live": "polite" });
  const modo = (valor, texto, marcado) => h("label", { class: "casilla" },
    h("input", { type: "radio", name: "modo", value: valor, checked: marcado }), texto);
  const form = h("form", { class: "tarjeta", id: "form-aprobar", onsubmit: async (ev) => {
      ev.preventDefault();
      const elegido = form.querySelector("input[name=modo]:checked").value;
      resultado.replaceChildren();
      try {
        const t = await api("POST", `/api/runs/${run.id}/approve`, { mode: elegido,
          again: form.querySelector("#aprobar-otra-vez").checked,
          otherPayroll: form.querySelector("#aprobar-otra-nomina").checked });
        location.hash = `#/ejecucion/${t.id}`;
      } catch (e) {
        resultado.replaceChildren(mensaje("error", e.message));
      }
    } },
    h("h3", { text: "Aprobar y pagar" }),
    h("p", { class: "tenue", text: "Se hace la ejecución real y se comparan sus novedades con las revisadas antes de confirmarlas: si los datos cambiaron, no se escribe nada y se muestran las diferencias." }),
    h("fieldset", {}, h("legend", { text: "Si ya hay novedades de este periodo y origen" }),
      modo("", "Rechazar (como la línea de órdenes)", true),
      modo("replace", "Reemplazarlas", false),
      modo("append", "Agregar a las existentes", false)),
    h("div", { class: "acciones" },
      h("label", { class: "casilla" }, h("input", { type: "checkbox", id: "aprobar-otra-vez" }),
        "Pagar aunque el rango ya se pagó en otro periodo"),
      h("label", { class: "casilla" }, h("input", { type: "checkbox", id: "aprobar-otra-nomina" }),
        "Pagar en una nómina distinta a la del proceso")),
    resultado,
    h("div", { class: "acciones" }, h("button", { type: "submit", id: "aprobar", text: "Aprobar", disabled: !!run.approvedBy }),
      run.approvedBy ? h("span", { class: "tenue", id: "aprobar-motivo", text: `Ya se aprobó en la ejecución ${run.approvedBy}.` }) : ""));
  return form;
}

async function explicar(runId, empleado, nombre) {
  abrirDialogo(t("Explanation of {employee} {name}", { employee: empleado, name: nombre || "" }), h("p", { class: "cargando", text: t("Working it out...") }));
  try {
    const e = await api("GET", `/api/runs/${runId}/explain?employee=${encodeURIComponent(empleado)}`);
    const cuerpo = e.text !== undefined ? e.text : e.lines.join("\n");
    if (e.people) {
      const p = e.people;
      abrirDialogo(t("Explanation of {employee} {name}", { employee: p.employee, name: p.name || nombre || "" }), explicacionParaPersonas(p));
      return;
    }
    abrirDialogo(t("Explanation of {employee} {name}", { employee: empleado, name: nombre || "" }),
      e.selected ? h("pre", { class: "traza", id: "explicacion", tabindex: "0", text: cuerpo })
        : mensaje("aviso", cuerpo || t("The process did not select this employee.")));
  } catch (err) {
    if (err instanceof Abandonada) return;
    abrirDialogo(t("Explanation of {employee} {name}", { employee: empleado, name: "" }), mensaje("error", err.message));
  }
}

// The explanation for people: why nothing, or a summary line per concept,
// then per concept its small table, its facts and, folded, the detail
// under the procedure's names.
function explicacionParaPersonas(p) {
  const nada = p.paidNothing;
  const partes = [nada ? mensaje("aviso", h("span", {}, p.about.flatMap((a, i) => (i ? [h("br"), a] : [a])),
    p.concepts.length ? [h("br"), t("Nothing is owed to this employee.")] : ""))
    : h("p", { class: "tenue" }, p.about.flatMap((a, i) => (i ? [h("br"), a] : [a])))];
  if (p.concepts.length)
    partes.push(h("ul", { class: "resumen-conceptos" }, p.concepts.map((k) =>
      h("li", {}, h("a", { href: `#concepto-${k.code}`, onclick: (ev) => {
          ev.preventDefault();
          document.getElementById(`concepto-${k.code}`).scrollIntoView({ block: "start" });
        } }, `${k.code} ${k.description}`), `: ${k.summary}`))));
  for (const k of p.concepts)
    partes.push(h("section", { class: "concepto", id: `concepto-${k.code}` },
      h("h3", { text: `${k.code} ${k.description}` }),
      h("p", { class: "tenue", text: k.summary }),
      k.table.length ? h("table", { class: "pequena" },
        h("thead", {}, h("tr", {}, p.headers.map((t, i) => h("th", { class: i ? "num" : "", text: t })))),
        h("tbody", {}, k.table.map((fila) => h("tr", {}, fila.map((c, i) => h(i ? "td" : "th", { class: i ? "num" : "", text: c })))))) : "",
      h("dl", { class: "hechos" }, k.facts.flatMap(([et, valor]) => [h("dt", { text: et }), h("dd", { text: valor })])),
      h("details", {}, h("summary", { text: t("detail (the procedure's names)") }),
        h("pre", { class: "traza", text: k.detail }))));
  return h("div", { id: "explicacion", tabindex: "0" }, partes);
}

// ---- register ----

// The register, a page at a time, newest first; explanations are left out
// on the server (counted) unless asked for.
const tamanoRegistro = 50;

async function vistaRegistro(avisoInicial) {
  contenido(h("h2", { text: t("Register of runs") }), h("p", { class: "cargando", text: t("Loading...") }));
  const desde = estado.registroDesde || 0;
  const pagina = await api("GET", `/api/register?limit=${tamanoRegistro}&offset=${desde}&explains=${estado.verExplicaciones ? 1 : 0}`);
  const vistas = pagina.runs;
  const aviso = h("div", { "aria-live": "polite" }, avisoInicial || "");
  const verExplicaciones = h("input", { type: "checkbox", id: "ver-explicaciones", checked: !!estado.verExplicaciones,
    onchange: () => { estado.verExplicaciones = verExplicaciones.checked; estado.registroDesde = 0; vistaRegistro(); } });
  const ocultas = estado.verExplicaciones ? 0 : pagina.explains;
  const estadoDe = (r) => {
    if (r.explain) return etiquetaEstado("explicación");
    if (r.status === "dry run" && r.approvedBy)
      return [etiquetaEstado("dry run"),
        h("a", { class: "vinculo", href: `#/registro/${r.approvedBy}`, "data-aprobada": String(r.approvedBy) }, t("approved in run {run}", { run: r.approvedBy }))];
    const partes = [r.replacedBy ? etiquetaEstado("replaced") : etiquetaEstado(r.status)];
    if (r.replacedBy)
      partes.push(h("a", { class: "vinculo", href: `#/registro/${r.replacedBy}`, "data-reemplazada": String(r.replacedBy) },
        t("by run {run}", { run: r.replacedBy })));
    if (r.approves)
      partes.push(h("a", { class: "vinculo", href: `#/revision/${r.approves}`, "data-aprueba": String(r.approves) }, t("approves dry run {run}", { run: r.approves })));
    return partes;
  };
  // a replaced run's novelties are no longer in the period: what it wrote is said apart
  const cifra = (r, texto) => (r.replacedBy ? h("td", { class: "num tenue", title: t("wrote {figure}; run {run} replaced them", { figure: texto, run: r.replacedBy }), text: "—" })
    : h("td", { class: "num", text: texto }));
  const tabla = h("table", { id: "registro" },
    h("thead", {}, h("tr", {}, [tn("No."), tn("Process"), tn("Payroll"), tn("Period"), tn("User"), tn("Start of the run"), tn("End"), tn("Status"), tn("Options")].map((x) => h("th", { text: t(x) })),
      h("th", { class: "num", text: t("Novelties") }), h("th", { class: "num", text: t("Value") }), h("th", { text: t("Actions") }))),
    h("tbody", {}, vistas.map((r) => h("tr", { "data-run": String(r.id), id: `ejecucion-${r.id}` },
      h("td", { text: String(r.id) }), h("td", { text: r.process }), h("td", { text: `${r.payrollType}/${r.payrollClass}` }),
      h("td", { text: periodo(r.year, r.month, r.period) }), h("td", { text: r.user }), h("td", { text: fecha(r.started) }),
      h("td", { text: r.ended.slice(0, 10) === r.started.slice(0, 10) ? r.ended.slice(11) : fecha(r.ended) }), h("td", { class: "estado-celda" }, estadoDe(r)),
      h("td", { class: "opciones", text: opcionesEnPalabras(r), title: r.options }),
      cifra(r, numero(r.novelties)), cifra(r, numero(r.value)),
      h("td", { class: "acciones-fila" },
        r.explain ? "" : [h("a", { href: `#/revision/${r.id}`, text: t("Novelties") }), " · "],
        h("a", { href: `#/traza/${r.id}`, text: t("Trace") }),
        puede("approver") && r.status === "completed" && !r.replacedBy ? [" · ", h("button", { type: "button", class: "enlace peligro",
          "data-deshacer": String(r.id), onclick: async () => {
            if (!confirm(t("Undo run {run}? The novelties it wrote are deleted.", { run: r.id }))) return;
            try {
              const res = await api("POST", `/api/runs/${r.id}/undo`);
              await vistaRegistro(mensaje("bien", res.message));
            } catch (e) {
              aviso.replaceChildren(mensaje("error", e.message));
            }
          } }, t("Undo"))] : "")))));
  const ir = (nuevo) => { estado.registroDesde = nuevo; vistaRegistro(); };
  const paginas = pagina.count > tamanoRegistro || desde > 0 ? h("div", { class: "paginas", id: "paginas-registro" },
    h("button", { type: "button", class: "secundario", id: "registro-anteriores", disabled: desde === 0,
      onclick: () => ir(Math.max(0, desde - tamanoRegistro)) }, t("More recent")),
    h("span", { id: "registro-pagina", text: t("Runs {first} to {last} of {count}", { first: numero(vistas.length ? desde + 1 : 0), last: numero(desde + vistas.length), count: numero(pagina.count) }) }),
    h("button", { type: "button", class: "secundario", id: "registro-siguientes", disabled: desde + tamanoRegistro >= pagina.count,
      onclick: () => ir(desde + tamanoRegistro) }, t("Older"))) : "";
  contenido(h("h2", { text: t("Register of runs") }), aviso,
    h("div", { class: "acciones" }, h("label", { class: "casilla" }, verExplicaciones, t("Show explanations")),
      ocultas ? h("span", { class: "tenue", id: "explicaciones-ocultas", text: t("({count} explanations hidden)", { count: numero(ocultas) }) }) : ""),
    vistas.length ? h("div", { class: "tabla desliza" }, tabla) : h("p", { class: "tenue", text: t("No runs yet.") }),
    paginas);
  const destacada = document.getElementById(`ejecucion-${estado.destacar}`);
  if (destacada) { destacada.classList.add("elegido"); destacada.scrollIntoView({ block: "center" }); }
  estado.destacar = null;
}

async function vistaTraza(id) {
  const limite = 500;
  let desde = 0;
  const pre = h("pre", { class: "traza", id: "traza", tabindex: "0" });
  const pie = h("div", { class: "paginas" });
  contenido(h("h2", { text: t("Trace of run {run}", { run: id }) }), pre, pie);
  const cargar = async () => {
    const traza = await api("GET", `/api/runs/${id}/trace?offset=${desde}&limit=${limite}`);
    pre.textContent = traza.lines.join("\n") || t("(no lines)");
    pie.replaceChildren(
      h("button", { type: "button", class: "secundario", disabled: desde === 0, onclick: () => { desde = Math.max(0, desde - limite); cargar(); } }, t("Previous")),
      h("span", { text: t("Lines {first} to {last} of {count}", { first: traza.count ? desde + 1 : 0, last: Math.min(desde + limite, traza.count), count: numero(traza.count) }) }),
      h("button", { type: "button", class: "secundario", disabled: desde + limite >= traza.count, onclick: () => { desde += limite; cargar(); } }, t("Next")),
      h("a", { class: "boton secundario", href: "#/registro" }, t("Back to the register")));
  };
  await cargar();
}

// ---- users ----

async function vistaUsuarios(avisoInicial) {
  const usuarios = await api("GET", "/api/users");
  const aviso = h("div", { "aria-live": "polite" }, avisoInicial || "");
  const nombre = h("input", { type: "text", id: "nuevo-usuario", autocomplete: "off" });
  const clave = h("input", { type: "password", id: "nueva-clave", autocomplete: "new-password" });
  const rol = h("select", { id: "nuevo-rol" }, Object.entries(nombresRol).map(([v, n]) => h("option", { value: v, text: t(n) })));
  const falla = (e) => { if (!(e instanceof Abandonada)) aviso.replaceChildren(mensaje("error", e.message)); };
  const form = h("form", { class: "tarjeta", onsubmit: async (ev) => {
      ev.preventDefault();
      try {
        await api("POST", "/api/users", { user: nombre.value.trim(), password: clave.value, role: rol.value });
        vistaUsuarios(mensaje("bien", t("User {user} created.", { user: nombre.value.trim() })));
      } catch (e) {
        falla(e);
      }
    } },
    h("h3", { text: t("New user") }),
    h("div", { class: "rejilla" },
      h("div", {}, h("label", { for: "nuevo-usuario", text: t("User") }), nombre),
      h("div", {}, h("label", { for: "nueva-clave", text: t("Password (10 characters or more)") }), clave),
      h("div", {}, h("label", { for: "nuevo-rol", text: t("Role") }), rol)),
    h("div", { class: "acciones" }, h("button", { type: "submit", text: t("Create") })));
  // a user's new password, set by the admin (a forgotten one): its sessions end
  const nuevaClave = (u) => {
    const campoClave = h("input", { type: "password", id: "clave-restablecida", autocomplete: "new-password" });
    const error = h("div");
    abrirDialogo(t("New password of {user}", { user: u.user }), h("form", { id: "form-restablecer", onsubmit: async (ev) => {
        ev.preventDefault();
        try {
          await api("POST", `/api/users/${encodeURIComponent(u.user)}/password`, { password: campoClave.value });
          document.getElementById("dialogo").close();
          vistaUsuarios(mensaje("bien", t("Password of {user} changed: their sessions ended.", { user: u.user })));
        } catch (e) {
          if (!(e instanceof Abandonada)) error.replaceChildren(mensaje("error", e.message));
        }
      } },
      h("label", { for: "clave-restablecida", text: t("New password (10 characters or more)") }), campoClave, error,
      h("div", { class: "acciones" }, h("button", { type: "submit", id: "restablecer", text: t("Change the password") }))));
    campoClave.focus();
  };
  const fila = (u) => {
    const propio = u.user === estado.yo.user;
    const cambioRol = h("select", { id: `rol-${u.user}`, "aria-label": t("Role of {user}", { user: u.user }), disabled: propio },
      Object.entries(nombresRol).map(([v, n]) => h("option", { value: v, text: t(n), selected: v === u.role })));
    return h("tr", { "data-usuario": u.user }, h("td", { text: u.user }),
      h("td", {}, cambioRol, propio ? "" : h("button", { type: "button", class: "secundario", "data-cambiar-rol": u.user, onclick: async () => {
          try {
            await api("POST", `/api/users/${encodeURIComponent(u.user)}/role`, { role: cambioRol.value });
            vistaUsuarios(mensaje("bien", t("Role of {user}: {role}; their sessions ended.", { user: u.user, role: t(nombresRol[cambioRol.value]) })));
          } catch (e) { falla(e); }
        } }, t("Change role"))),
      h("td", { text: fecha(u.created) }),
      h("td", { class: "acciones-fila" }, propio ? h("a", { href: "#/clave", text: t("My password") }) : [
        h("button", { type: "button", class: "secundario", "data-restablecer": u.user, onclick: () => nuevaClave(u) }, t("New password")),
        " ",
        h("button", { type: "button", class: "secundario", onclick: async () => {
            if (!confirm(t("Remove the user {user}?", { user: u.user }))) return;
            try { await api("DELETE", `/api/users/${encodeURIComponent(u.user)}`); vistaUsuarios(); }
            catch (e) { falla(e); }
          } }, t("Remove"))]));
  };
  contenido(h("h2", { text: t("Users") }), aviso,
    h("div", { class: "tabla" }, h("table", { id: "usuarios" },
      h("thead", {}, h("tr", {}, h("th", { text: t("User") }), h("th", { text: t("Role") }), h("th", { text: t("Created") }), h("th", { text: t("Actions") }))),
      h("tbody", {}, usuarios.map(fila)))),
    form);
}

// ---- one's own password ----

function vistaClave() {
  const aviso = h("div", { "aria-live": "polite" });
  const actual = h("input", { type: "password", id: "clave-actual", autocomplete: "current-password", required: true });
  const nueva = h("input", { type: "password", id: "clave-nueva", autocomplete: "new-password", required: true });
  const otraVez = h("input", { type: "password", id: "clave-nueva-otra-vez", autocomplete: "new-password", required: true });
  const form = h("form", { class: "tarjeta entrada", id: "form-clave", onsubmit: async (ev) => {
      ev.preventDefault();
      if (nueva.value !== otraVez.value) {
        aviso.replaceChildren(mensaje("error", t("The two new passwords differ.")));
        otraVez.focus();
        return;
      }
      try {
        // the other sessions of the user end; this one goes on under a new cookie
        estado.yo = await api("POST", "/api/me/password", { old: actual.value, password: nueva.value });
        for (const c of [actual, nueva, otraVez]) c.value = "";
        aviso.replaceChildren(mensaje("bien", t("Password changed. Your other sessions ended.")));
      } catch (e) {
        if (e instanceof Abandonada) return;
        aviso.replaceChildren(mensaje("error", e.message));
      }
    } },
    h("h2", { text: t("My password") }),
    h("label", { for: "clave-actual", text: t("Present password") }), actual,
    h("label", { for: "clave-nueva", text: t("New password (10 characters or more)") }), nueva,
    h("label", { for: "clave-nueva-otra-vez", text: t("New password again") }), otraVez,
    aviso,
    h("div", { class: "acciones" }, h("button", { type: "submit", id: "cambiar-clave", text: t("Change the password") })));
  contenido(form, formularioIdioma());
  actual.focus();
}

// The user's language for the pages, kept on the user: Spanish, English, or
// the browser's. The page is drawn again in it.
function formularioIdioma() {
  const aviso = h("div", { "aria-live": "polite" });
  const elegido = estado.yo && estado.yo.language ? estado.yo.language : "";
  const lista = h("select", { id: "idioma" },
    [["", t("The browser's")], ["es", "Español"], ["en", "English"]].map(([codigo, nombre]) =>
      h("option", { value: codigo, selected: codigo === elegido, text: nombre })));
  return h("form", { class: "tarjeta entrada", id: "form-idioma", onsubmit: async (ev) => {
      ev.preventDefault();
      try {
        estado.yo = await api("POST", "/api/me/language", { language: lista.value });
        await cargarTextos();
        mostrarMenu();
        vistaClave();
      } catch (e) {
        if (e instanceof Abandonada) return;
        aviso.replaceChildren(mensaje("error", e.message));
      }
    } },
    h("h2", { text: t("Language of the pages") }),
    h("label", { for: "idioma", text: t("Language") }), lista,
    aviso,
    h("div", { class: "acciones" }, h("button", { type: "submit", id: "cambiar-idioma", text: t("Change the language") })));
}

// ---- audit log ----

const tamanoAuditoria = 100;
// the actions as the log keeps them (the command line's and others read them) and in words
const accionesAuditoria = {
  "sign-in": "inicio de sesión", "sign-in failed": "inicio de sesión fallido", "sign-in throttled": "inicio de sesión frenado",
  "sign-out": "cierre de sesión", "dry run": "simulación", approval: "aprobación", undo: "deshacer",
  "undo refused": "deshacer rechazado", stop: "detener", run: "ejecución", import: "importación",
  "user add": "usuario creado", "user remove": "usuario eliminado", "user role": "rol cambiado",
  "user password": "contraseña cambiada",
};

async function vistaAuditoria() {
  const desde = estado.auditoriaDesde || 0;
  const filas = await api("GET", `/api/audit?limit=${tamanoAuditoria + 1}&offset=${desde}`);
  const hayMas = filas.length > tamanoAuditoria;
  const vistas = filas.slice(0, tamanoAuditoria);
  const ir = (nuevo) => { estado.auditoriaDesde = nuevo; vistaAuditoria(); };
  contenido(h("h2", { text: t("Audit") }),
    h("p", { class: "tenue", text: t("Every sign-in, dry run, approval, undo, stop and change of a user, newest first. Nobody can change or delete its rows.") }),
    vistas.length ? h("div", { class: "tabla desliza" }, h("table", { id: "auditoria" },
      h("thead", {}, h("tr", {}, [tn("No."), tn("Date"), tn("User"), tn("Address"), tn("Action"), tn("Run"), tn("Detail")].map((x) => h("th", { text: t(x) })))),
      h("tbody", {}, vistas.map((a) => h("tr", { "data-auditoria": String(a.id) },
        h("td", { text: String(a.id) }), h("td", { text: fecha(a.when) }), h("td", { text: a.user }),
        h("td", { text: a.address }), h("td", { text: a.actionForPeople || accionesAuditoria[a.action] || a.action }),
        h("td", {}, a.run ? h("a", { href: `#/registro/${a.run}`, text: String(a.run) }) : "",
          a.reviewed ? t(" (dry run {run})", { run: a.reviewed }) : ""),
        h("td", { class: "detalle", text: a.detailForPeople !== undefined ? a.detailForPeople : a.detail })))))) : h("p", { class: "tenue", text: t("The audit log is empty.") }),
    desde > 0 || hayMas ? h("div", { class: "paginas" },
      h("button", { type: "button", class: "secundario", id: "auditoria-recientes", disabled: desde === 0,
        onclick: () => ir(Math.max(0, desde - tamanoAuditoria)) }, t("More recent")),
      h("span", { id: "auditoria-pagina", text: t("Rows {first} to {last}", { first: numero(vistas.length ? desde + 1 : 0), last: numero(desde + vistas.length) }) }),
      h("button", { type: "button", class: "secundario", id: "auditoria-antiguas", disabled: !hayMas,
        onclick: () => ir(desde + tamanoAuditoria) }, t("Older"))) : "");
}

// ---- routing ----

async function mostrar() {
  if (estado.fuente) { estado.fuente.close(); estado.fuente = null; }
  const partes = location.hash.replace(/^#\/?/, "").split("/");
  const turno = ++estado.turno;
  if (!estado.yo) {
    let yo = null;
    // without a session the answer is {user: null}, not a refusal
    try { yo = await api("GET", "/api/session"); } catch (e) { yo = null; }
    if (yo && !yo.user) yo = null;
    if (turno !== estado.turno) return;
    if (!estado.yo) estado.yo = yo;
  }
  mostrarMenu();
  if (!estado.yo) return vistaEntrar();
  const numeroDe = (t) => (/^\d{1,18}$/.test(t || "") ? t : null);
  try {
    switch (partes[0]) {
      case "ejecucion": if (numeroDe(partes[1])) return await vistaEjecucion(partes[1]); break;
      case "revision": if (numeroDe(partes[1])) return await vistaRevision(partes[1]); break;
      case "traza": if (numeroDe(partes[1])) return await vistaTraza(partes[1]); break;
      case "registro":
        estado.destacar = numeroDe(partes[1]);
        estado.registroDesde = 0;
        return await vistaRegistro();
      case "usuarios": return await vistaUsuarios();
      case "clave": return vistaClave();
      case "auditoria":
        estado.auditoriaDesde = 0;
        return await vistaAuditoria();
      case "entrar": location.hash = "#/"; return;
      default: break;
    }
    await vistaInicio();
  } catch (e) {
    if (e instanceof Abandonada || turno !== estado.turno) return;
    if (e.status !== 401) contenido(mensaje("error", e.message));
  }
}

// what a page the user left asked for is dropped quietly
window.addEventListener("unhandledrejection", (ev) => { if (ev.reason instanceof Abandonada) ev.preventDefault(); });

document.addEventListener("DOMContentLoaded", () => {
  document.getElementById("salir").addEventListener("click", async () => {
    try { await api("POST", "/api/signout"); } catch (e) { /* signed out anyway */ }
    estado.yo = null;
    await cargarTextos();  // the browser's language again
    // The change of address shows the sign-in page; shown once only, so
    // that nothing replaces the form while the next user types in it.
    if (location.hash === "#/entrar") mostrar();
    else location.hash = "#/entrar";
  });
  document.getElementById("dialogo-cerrar").addEventListener("click", () => document.getElementById("dialogo").close());
  window.addEventListener("hashchange", mostrar);
  cargarTextos().then(mostrar);
});
