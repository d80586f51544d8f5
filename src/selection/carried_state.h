// What one employee's processing may read that the employees processed
// before it left behind: the fields of loc, frt and w the employee and
// concept routines write (the ones only the run's set-up writes are the
// run's own and stay out), the line buffer, the salary-period queue, the
// statement buffers, the change date and concept buffer of GLO, the record
// buffers of the tables read per employee, and the concepts whose parameters
// were already checked. explain captures it when the run's set-up is done,
// puts it back before each trial, and alters it to see whether the lines of
// the explained employee depend on anything older than the employees it
// replays before it.
//
// Left out on purpose: the novelty counters (w.NroNovedad, GLO:NUMERO, ...),
// which explain keeps apart, and the error state, which every employee
// starts cleared (the read that selected it succeeded).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "state/run_state.h"

namespace frtgn {

template <class R>
struct BufferCopy {
    R rec;
    std::vector<bool> nulls;
};

struct CarriedState {
    Loc loc;
    Frt frt;
    Work w;
    RtrLine rtr;
    std::vector<QempmEntry> QEMPM;
    std::string statement;
    int32_t W_F_CAMBIO = 0;
    std::string FILTRADO, conceptBuffer;
    BufferCopy<HslRecord> HSL;
    BufferCopy<CadRecord> CAD;
    BufferCopy<EmpmRecord> EMPM;
    BufferCopy<EmpcRecord> EMPC;
    BufferCopy<PtudRecord> PTUD;
    BufferCopy<PtlqRecord> PTLQ;
    BufferCopy<VacRecord> VAC;
    BufferCopy<HvaRecord> HVA;
    BufferCopy<EmrRecord> EMR;
    BufferCopy<VldRecord> VLD;
    BufferCopy<TagRecord> TAG;
    BufferCopy<NvnRecord> NVN;
    // read by the run's set-up and again, for an employee of the hours-based
    // salary, by hours (TNM of the employee's payroll type, CPT of each
    // subject)
    BufferCopy<TnmRecord> TNM;
    BufferCopy<CptRecord> CPT;
    EmphRecord EMPH;
    std::map<std::string, bool, std::less<>> conceptInRange;

    // The state of `s` now; `checked` is retro's list of checked concepts.
    static CarriedState Capture(const RunState& s, const std::map<std::string, bool, std::less<>>& checked);
    // Puts this state back into `s` and `checked`.
    void Restore(RunState& s, std::map<std::string, bool, std::less<>>& checked) const;
    // Every field replaced by a value of its kind that no routine of the run
    // produces (variant 1 and 2 differ from each other and from the start of
    // the run), the salary-period queue given bogus entries, and each concept
    // of `concepts` marked checked with its own outcome `inRange(concept)`.
    // The buffers the set-up reads take the other values they can hold: TNM
    // `tnmOfEmployee` (as hours reads it for the explained employee), CPT
    // stays (hours reads it afresh before each use).
    template <class InRange>
    void Alter(int variant, const std::vector<RtrLine>& concepts, InRange inRange,
               const BufferCopy<TnmRecord>& tnmOfEmployee) {
        AlterFields(variant);
        TNM = tnmOfEmployee;
        for (const auto& c : concepts) conceptInRange.emplace(c.CONCEPTO, inRange(c.CONCEPTO));
    }

private:
    void AlterFields(int variant);
};

// A novelty and the figures of the line that produced it as one text, reals
// to the last bit: two trials gave the same novelty when their texts match.
std::string NoveltyImage(const NvnRecord& n, const RtrLine& line);

}  // namespace frtgn
