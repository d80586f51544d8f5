// The state carried from one employee to the next: captured, put back and
// altered for explain's trials.
#include "selection/carried_state.h"

#include <cstring>

namespace frtgn {

namespace {

// The null flags sit beside the record in the table, so both are taken together; the record alone
// would not tell a NULL column from an empty or zero one.
template <class R>
BufferCopy<R> CopyOf(const Table<R>& t) {
    return {t.rec, t.nulls};
}

// Counterpart of CopyOf. It assigns the record and its flags and leaves the table's statement
// alone, so a buffer can be put back without reading a row.
template <class R>
void PutBack(Table<R>& t, const BufferCopy<R>& c) {
    t.rec = c.rec;
    t.nulls = c.nulls;
}

// Values no routine of the run produces, one set per variant.
struct Odd {
    char text;
    double real;
    int32_t integer;
};
// A variant other than 1 gets the second set. In ASCII '~' sorts above letters and digits and '!'
// below them, and the numbers likewise differ in sign, so a comparison against a leftover value
// can turn out differently in the two trials.
Odd OddValues(int variant) { return variant == 1 ? Odd{'~', 54321.75, 54321} : Odd{'!', -4321.5, -4321}; }

// Keeps the length, so a padded four-character code becomes "~~~~" and still has its width; an
// empty text gets one character, as otherwise it would stay unchanged.
void Alter(std::string& s, const Odd& o) { s.assign(s.empty() ? 1 : s.size(), o.text); }
void Alter(double& v, const Odd& o) { v = o.real; }
void Alter(int32_t& v, const Odd& o) { v = o.integer; }
// The mask keeps the low seven bits so the value fits the byte: 54321 gives 49 and -4321 gives 31,
// which are non-zero and distinct.
void Alter(uint8_t& v, const Odd& o) { v = static_cast<uint8_t>(o.integer & 0x7f); }

// The fold calls the Alter overload of each field's type, from left to right. A field of a type
// without an overload does not compile, so a new kind of field needs its own Alter first.
template <class... F>
void AlterAll(const Odd& o, F&... fields) {
    (Alter(fields, o), ...);
}

template <class R>
void AlterBuffer(BufferCopy<R>& b, const Odd& o) {
    for (const auto& fd : R::fields()) {
        // A descriptor is read by whichever member pointer is set, text first, then real; with
        // neither set the column is taken as an integer.
        if (fd.text)
            Alter(b.rec.*(fd.text), o);
        else if (fd.real)
            Alter(b.rec.*(fd.real), o);
        else
            Alter(b.rec.*(fd.integer), o);
    }
    // Variant 1 marks every column NULL and variant 2 none, so a dependence on a leftover null
    // flag shows as well as one on a value.
    b.nulls.assign(R::fields().size(), o.text == '~');
}

template <class R>
void AppendImage(std::string& out, const R& rec) {
    for (const auto& fd : R::fields()) {
        if (fd.text) {
            out += rec.*(fd.text);
        } else if (fd.real) {
            // The raw bytes are appended rather than a formatted number, so two reals that would
            // print alike but differ in the last bit give different images.
            char bits[sizeof(double)];
            std::memcpy(bits, &(rec.*(fd.real)), sizeof bits);
            out.append(bits, sizeof bits);
        } else {
            out += std::to_string(rec.*(fd.integer));
        }
        // The separator keeps neighbouring columns apart: "ab","c" and "a","bc" would otherwise
        // give the same image.
        out += '\x1f';
    }
}

}  // namespace

CarriedState CarriedState::Capture(const RunState& s, const std::map<std::string, bool, std::less<>>& checked) {
    const DataLibrary& db = s.db;
    CarriedState c;
    c.loc = s.loc;
    c.frt = s.frt;
    c.w = s.w;
    c.rtr = s.rtr;
    c.QEMPM = s.QEMPM;
    c.statement = s.statement;
    c.W_F_CAMBIO = db.GLO.W_F_CAMBIO;
    c.FILTRADO = db.GLO.FILTRADO;
    c.conceptBuffer = db.GLO.TAB_C.Concepto;
    c.HSL = CopyOf(db.HSL);
    c.CAD = CopyOf(db.CAD);
    c.EMPM = CopyOf(db.EMPM);
    c.EMPC = CopyOf(db.EMPC);
    c.PTUD = CopyOf(db.PTUD);
    c.PTLQ = CopyOf(db.PTLQ);
    c.VAC = CopyOf(db.VAC);
    c.HVA = CopyOf(db.HVA);
    c.EMR = CopyOf(db.EMR);
    c.VLD = CopyOf(db.VLD);
    c.TAG = CopyOf(db.TAG);
    c.NVN = CopyOf(db.NVN);
    c.TNM = CopyOf(db.TNM);
    c.CPT = CopyOf(db.CPT);
    c.EMPH = db.EMPH;
    c.conceptInRange = checked;
    return c;
}

// Being const, this can start each trial from the same captured state, whatever the previous trial
// changed in the run.
void CarriedState::Restore(RunState& s, std::map<std::string, bool, std::less<>>& checked) const {
    DataLibrary& db = s.db;
    // the novelty counter is the run's, not the employee's
    const int32_t counter = s.w.NroNovedad;
    s.loc = loc;
    s.frt = frt;
    s.w = w;
    // The assignment of w above also overwrites the counter, hence the copy taken before it: with
    // 0 captured and 7 reached since, the run goes on from 7.
    s.w.NroNovedad = counter;
    s.rtr = rtr;
    s.QEMPM = QEMPM;
    s.statement = statement;
    db.GLO.W_F_CAMBIO = W_F_CAMBIO;
    db.GLO.FILTRADO = FILTRADO;
    db.GLO.TAB_C.Concepto = conceptBuffer;
    PutBack(db.HSL, HSL);
    PutBack(db.CAD, CAD);
    PutBack(db.EMPM, EMPM);
    PutBack(db.EMPC, EMPC);
    PutBack(db.PTUD, PTUD);
    PutBack(db.PTLQ, PTLQ);
    PutBack(db.VAC, VAC);
    PutBack(db.HVA, HVA);
    PutBack(db.EMR, EMR);
    PutBack(db.VLD, VLD);
    PutBack(db.TAG, TAG);
    PutBack(db.NVN, NVN);
    PutBack(db.TNM, TNM);
    PutBack(db.CPT, CPT);
    db.EMPH = EMPH;
    // Replaces the whole map, so concepts first checked during a trial are forgotten again.
    checked = conceptInRange;
}

// Changes this copy alone; the run sees the values after Restore. A carried field that is not
// altered here has the same value in all three trials, so their agreement says nothing about it: a
// new field that employee processing writes belongs in these lists as well as in Capture and
// Restore.
void CarriedState::AlterFields(int variant) {
    const Odd o = OddValues(variant);
    // loc: what the employee and concept routines write (TIPOLIQ, TITINF,
    // TPFIL, ORDEN and VALORFLEX are the run's own: nothing per employee
    // writes them)
    Loc& l = loc;
    AlterAll(o, l.APENMB, l.FILTER, l.OPERACION, l.CPTO, l.HRSRETCPT, l.SLRHORANT, l.SLRHORACT, l.SlrHorAntOrg,
             l.SlrHorActOrg, l.TOTHRSRET, l.ANOACU, l.MESACU, l.PERACU, l.TPSALARIO, l.CNSEMD, l.CNSEMPB, l.F_AUMENTO,
             l.cprdesde, l.cprhasta, l.FINICIAL, l.FFINAL, l.VALORLIQ, l.FchUltSlr, l.TIPOS, l.CNSEMPHANT, l.CNSEMPHACT,
             l.CNSEMPH, l.HORARPRD, l.FECHASIG, l.HRSDIA, l.FECHA_, l.MANUAL);
    // frt: every concept parameter (REVSALPOST is a run parameter)
    Frt& f = frt;
    AlterAll(o, f.NPAG, f.TIPCLD, f.PROMEDIO, f.AGRPROMEDIO, f.FACTOR, f.DIASPROMEDIO, f.FFINPROMEDIO, f.AGRPAGO,
             f.DIASPAGO, f.FFINPAGO, f.FINIRTR, f.FFINRTR, f.TPRTR, f.NVADICIONAL, f.FACTDIASPAG, f.FACTDIASPER,
             f.DEBUG, f.AFECACU, f.ANOACU, f.MESACU, f.PERACU, f.CPTACU, f.FACTORPGD, f.TABLAANTG, f.FCTINT, f.TIPO_CTL,
             f.DIASANO, f.VEREMR, f.TPLIMITE, f.TIPCLDEMR, f.AGROBASE, f.FCORTEANTES, f.DIASANTES, f.DIVANTES,
             f.FCORTEDESPUES, f.DIASDESPUES, f.DIVDESPUES, f.FPAGOCPR, f.VALFVAC, f.VERFSALR, f.VERFECHVA, f.BUSCAREMPM,
             f.AGRUPEMPM, f.AGRUPFLEX, f.PAGADIASFEB, f.AGRHRSPAGO, f.TIPSLRFLEX);
    // w: every work variable but the novelty counter and wPagVac, which
    // nothing writes
    Work& v = w;
    AlterAll(o, v.ChgSal, v.w_DA, v.w_DD, v.Promedio, v.SlrDiaAnt, v.SlrDiaAct, v.HrsPago, v.VlrPago, v.w_TAnt,
             v.CNSHSL, v.W_SAL_BH, v.FactDias, v.Rtr_VlrPgdCpt, v.f_ini, v.f_fin, v.fvac, v.fsv, v.FchSalVac,
             v.FchRegVac, v.DIASFEB, v.FechaFeb, v.f_ctrlFbrero, v.DayF, v.divisor, v.DIASPER, v.ValorAntes,
             v.ValorDespues, v.ValorObase, v.LON, v.IX, v.HORASNVN, v.w_Valor, v.FECHA, v.HORASENT, v.MINUTOS,
             v.SALARIOM, v.SALARIOH, v.DIASRETIROS, v.FANTIG, v.F_CUMPLE, v.F_IniAntg, v.F_FinAntg);
    RtrLine& r = rtr;
    AlterAll(o, r.CONCEPTO, r.DESCRIPCION, r.FCTBSC, r.HORANTCPT, r.HORACTCPT, r.HORPGDCPT, r.VLRPGDCPT, r.VLRTTLCPT,
             r.VLRRETCPT, r.SLRANT, r.SLRACT);
    // The queue's length varies too: one entry in variant 1, two in variant 2, replacing those
    // captured.
    QEMPM.assign(static_cast<size_t>(variant), QempmEntry{std::string(20, o.text), o.integer, o.integer,
                                                          std::string(1, o.text), std::string(12, o.text)});
    // VLD is left as it is: its one row fills the buffer before every read
    // of it, and an empty table leaves the buffer of the run's start
    AlterAll(o, statement, W_F_CAMBIO, FILTRADO, conceptBuffer, EMPH.CNSEMPH, EMPH.EMPLEADO);
    AlterBuffer(HSL, o);
    AlterBuffer(CAD, o);
    AlterBuffer(EMPM, o);
    AlterBuffer(EMPC, o);
    AlterBuffer(PTUD, o);
    AlterBuffer(PTLQ, o);
    AlterBuffer(VAC, o);
    AlterBuffer(HVA, o);
    AlterBuffer(EMR, o);
    AlterBuffer(TAG, o);
    AlterBuffer(NVN, o);
}

std::string NoveltyImage(const NvnRecord& n, const RtrLine& line) {
    std::string out;
    AppendImage(out, n);
    // These reals need no separator, as each takes the same number of bytes. The order is part of
    // the image, since Ensayar's trials are compared as whole texts.
    for (double f : {line.HORANTCPT, line.HORACTCPT, line.HORPGDCPT, line.VLRPGDCPT, line.VLRTTLCPT, line.VLRRETCPT,
                     line.SLRANT, line.SLRACT}) {
        char bits[sizeof(double)];
        std::memcpy(bits, &f, sizeof bits);
        out.append(bits, sizeof bits);
    }
    return out;
}

}  // namespace frtgn
