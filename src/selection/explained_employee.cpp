// explain: the trace lines of one employee as a run of the whole selection
// writes them, processing only the employees they depend on.
//
// An employee's lines read what the employees before it left in the run's
// state (carried_state.h): the change date a vacation moved, the salary
// type of the last salary row read, the last vacation span, the concept
// parameters read only by some calculation types, the record buffers, the
// concepts already checked. The employees before it are walked without being
// processed and the last ones kept; then the explained employee is tried
// after the nearest `count` of them, three times: from the state the run's
// set-up left, and from two states in which everything carried is altered.
// When the three trials give the same lines and novelties, nothing older
// than those `count` employees reaches the explained employee's lines, and
// the run processes those employees (keeping nothing of theirs) and the
// explained one. Otherwise `count` grows; an employee that needs more than
// the kept ones is explained by processing every employee before it.
#include <cstdint>

#include "platform/values.h"
#include "retro/parameter_bounds.h"
#include "selection/carried_state.h"
#include "selection/selection.h"

namespace frtgn {

namespace {

constexpr int64_t kShortestWindow = 16;
constexpr int64_t kLongestWindow = 1024;

// The novelty counters of the run, which explain keeps for the explained
// employee alone.
struct Counters {
    explicit Counters(RunState& s)
        : state(s),
          number(s.w.NroNovedad),
          numero(s.db.GLO.NUMERO),
          valores(s.db.GLO.VALORES),
          horas(s.db.GLO.HORAS),
          failed(s.failedAdds),
          skipped(s.skippedAlreadyPaid.size()) {}
    ~Counters() {
        state.w.NroNovedad = number;
        state.db.GLO.NUMERO = numero;
        state.db.GLO.VALORES = valores;
        state.db.GLO.HORAS = horas;
        state.failedAdds = failed;
        state.skippedAlreadyPaid.resize(skipped);
    }
    RunState& state;
    int32_t number;
    int64_t numero;
    double valores, horas;
    int64_t failed;
    size_t skipped;
};

}  // namespace

void Selection::ExplicarEmpleado() {
    const std::string code = Clip(host.explainEmployee);
    const bool byEmployee = ClipUpper(loc.TPFIL) == "EMPLEADO";
    const CarriedState start = CarriedState::Capture(state, retro.conceptsChecked());
    std::vector<Neighbour> before(static_cast<size_t>(kLongestWindow));
    int64_t held = 0;
    bool explained = false, whole = host.explainWindow < 0;
    if (!whole) {
        RecorrerSeleccion([&] {
            const bool target = Clip(db.EMP.rec.EMPLEADO) == code;
            if (!explained && target) {
                if (!ExplicarConVecinos(start, before, held)) {
                    whole = true;
                    return false;
                }
                explained = true;
                if (byEmployee) return false;  // an employee is selected once
            } else if (explained) {
                // an occupation grouping may list the employee again: from its
                // first time on every employee is processed in turn
                state.replaying = !target;
                retro.ProcesarEmpleado();
                state.replaying = false;
            }
            Neighbour& slot = before[static_cast<size_t>(held % kLongestWindow)];
            slot.rec = db.EMP.rec;
            slot.nulls = db.EMP.nulls;
            ++held;
            return true;
        });
    }
    if (!whole) {
        if (!explained) ExplicarNoSeleccionado();
        return;
    }
    // more than the kept employees reach its lines: every employee of the
    // selection is processed, the others for what they leave only (unless
    // the host asked for a run of the whole selection, whose novelties all
    // count)
    start.Restore(state, retro.conceptsChecked());
    if (host.traceOwner) host.traceOwner({});
    const bool asInARun = host.explainWindow < 0;
    bool met = false;
    RecorrerSeleccion([&] {
        const bool target = Clip(db.EMP.rec.EMPLEADO) == code;
        met = met || target;
        state.replaying = !asInARun && !target;
        retro.ProcesarEmpleado();
        state.replaying = false;
        return true;
    });
    if (!met) ExplicarNoSeleccionado();
}

bool Selection::ExplicarConVecinos(const CarriedState& start, const std::vector<Neighbour>& before, int64_t held) {
    const Neighbour target{db.EMP.rec, db.EMP.nulls};
    auto explain = [&](int64_t count) {
        start.Restore(state, retro.conceptsChecked());
        ReprocesarVecinos(before, held, count);
        db.EMP.rec = target.rec;
        db.EMP.nulls = target.nulls;
        db.ClearError();
        retro.ProcesarEmpleado();
        return true;
    };
    for (int64_t count = host.explainWindow > 0 ? host.explainWindow : kShortestWindow; count <= kLongestWindow;
         count *= 4) {
        if (count >= held) return explain(held);  // every employee before it
        const Trial first = Ensayar(start, target, before, held, count, 0);
        if (first == Ensayar(start, target, before, held, count, 1) &&
            first == Ensayar(start, target, before, held, count, 2))
            return explain(count);
    }
    return held <= kLongestWindow ? explain(held) : false;
}

void Selection::ReprocesarVecinos(const std::vector<Neighbour>& before, int64_t held, int64_t count) {
    struct Replaying {
        bool& flag;
        explicit Replaying(bool& f) : flag(f) { flag = true; }
        ~Replaying() { flag = false; }
    } replaying(state.replaying);
    for (int64_t j = held - count; j < held; ++j) {
        const Neighbour& n = before[static_cast<size_t>(j % kLongestWindow)];
        db.EMP.rec = n.rec;
        db.EMP.nulls = n.nulls;
        db.ClearError();  // as after the read that selected it
        retro.ProcesarEmpleado();
    }
}

Selection::Trial Selection::Ensayar(const CarriedState& start, const Neighbour& target,
                                    const std::vector<Neighbour>& before, int64_t held, int64_t count, int variant) {
    CarriedState from = start;
    if (variant != 0) {
        // the payroll type as hours reads it for this employee
        db.TNM.Clear();
        db.TNM.rec.TIPO_NOM = Pad(target.rec.TIPO_NOM, 4);
        db.TNM.GetByKey();
        from.Alter(
            variant, RTR, [&](std::string_view c) { return ConceptParameterProblems(lib, c).empty(); },
            BufferCopy<TnmRecord>{db.TNM.rec, db.TNM.nulls});
    }
    from.Restore(state, retro.conceptsChecked());
    const Counters counters(state);
    ReprocesarVecinos(before, held, count);

    Trial trial;
    struct Diverted {
        DataLibrary& db;
        RunState& s;
        std::function<bool(std::string_view)> filter;
        ~Diverted() {
            db.traceFilter = std::move(filter);
            s.trialNovelty = nullptr;
        }
    } diverted{db, state, db.traceFilter};
    db.traceFilter = [&](std::string_view line) {
        if (!diverted.filter || diverted.filter(line)) trial.lines.emplace_back(line);
        return false;
    };
    state.trialNovelty = [&](const NvnRecord& n, const RtrLine& l) { trial.novelties.push_back(NoveltyImage(n, l)); };
    db.EMP.rec = target.rec;
    db.EMP.nulls = target.nulls;
    db.ClearError();
    retro.ProcesarEmpleado();
    return trial;
}

}  // namespace frtgn
