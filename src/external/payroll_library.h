// The payroll library: run and concept parameters, the formatting of values
// as statement literals, and the payroll computations the procedure leaves
// to it (current salary row, sums of payments, subject and flexible
// salaries, the commercial calendar, seniority). Its own statements are
// prepared once and bound; parameters are read once per run, since they do
// not change while a run lasts.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "external/data_library.h"

namespace frtgn {

class PayrollLibrary {
public:
    explicit PayrollLibrary(DataLibrary& db) : db_(db) {}
    PayrollLibrary(const PayrollLibrary&) = delete;  // it remembers where its own parameters are
    PayrollLibrary& operator=(const PayrollLibrary&) = delete;

    // Reads VSV and VCP into memory; called when a run starts.
    void LoadParameters();

    // The run parameter `key` (ignoring case), or `defaultValue` when there
    // is none. Writes nothing.
    std::string LEERVSV(std::string_view key, std::string_view description, std::string_view typeWord,
                        std::string_view defaultValue);
    // The parameter `key` of `concept` (ignoring case); blank when none.
    std::string VARCPTGEN(std::string_view conceptCode, std::string_view no1, std::string_view no2,
                          std::string_view key);
    // Whether VSV holds the run parameter `key`, or VCP the parameter `key`
    // of `concept` (ignoring case), for check's notes.
    bool HasRunParameter(std::string_view key);
    bool HasConceptParameter(std::string_view conceptCode, std::string_view key);

    // A value as a literal of the statement language: clipped, each quote
    // doubled, in single quotes.
    static std::string FNSQLFMT(std::string_view text);
    // A date as the literal of eight digits yyyymmdd.
    static std::string FNSQLFMT_DATE(int32_t dayNumber);

    // Fills the HSL buffer with the current salary row of the employee in
    // the EMP buffer: the greatest F_AUMENTO not after EMP.F_ULT_SALAR.
    // 0 when found.
    int O_CNSHSL();
    // Sum of LIQ hours (flag 1) or values (flag 0) of the grouping's
    // concepts for the employee, payroll type and class, paid in
    // [first, last]; 0 when none or when first > last.
    double O_SALPRO(std::string_view grouping, std::string_view employee, std::string_view type, std::string_view klass,
                    int32_t first, int32_t last, int flag);
    double O_SALEMPM(std::string_view employee, std::string_view link, std::string_view type,
                     std::string_view grouping);
    double O_SALEMPC(std::string_view employee, std::string_view link, std::string_view type,
                     std::string_view grouping);
    // `days` days back in a calendar of 30-day months.
    static int32_t O_FCHCOMERCIAL(int32_t date, int64_t days, std::string_view direction);
    static int O_LASTDAY(int32_t date);
    // Seniority in whole years; leaves the TAG row found in the TAG buffer.
    double O_TBTAG(std::string_view table, std::string_view control, int32_t end, int32_t seniority, int32_t fulfilment,
                   int32_t from, int32_t to, std::string_view limit, int byteArg, double daysPerYear, int debug);
    // Loads nothing the procedure reads.
    void O_CARGARACU(int32_t, int32_t, std::string_view, std::string_view) {}

    // Concept lines evaluated since the parameters were loaded: every
    // concept line of a processed employee starts by reading its
    // "Frt:Debug", so those reads count them.
    uint64_t conceptsEvaluated() const { return conceptsEvaluated_; }

private:
    using Params = std::map<std::string, std::string, std::less<>>;  // upper-cased key -> value
    // `key` without trailing blanks and in upper case, in a buffer of the
    // library (no allocation once the buffer is grown).
    std::string_view KeyOf(std::string_view key);
    // The parameters of a concept (none: an empty set); the concept read
    // before is remembered, since a concept's parameters are read in a row.
    const Params* ConceptParams(std::string_view conceptCode);

    DataLibrary& db_;
    Params vsv_;
    std::map<std::string, Params, std::less<>> vcp_;  // concept -> its parameters
    std::string key_;                                 // work buffer of KeyOf
    const Params* lastParams_ = nullptr;              // of lastConcept_
    std::string lastConcept_;
    const Params none_;
    uint64_t conceptsEvaluated_ = 0;
    // Both sums of the last O_SALPRO, and the statement count after it.
    struct SumMemo {
        bool valid = false;
        std::string grouping, employee, type, klass;
        int32_t first = 0, last = 0;
        double hours = 0, value = 0;
        uint64_t stamp = 0;
    } sumMemo_;
    uint64_t StatementsIssued() const;
    // Column maps of the rows O_CNSHSL and O_TBTAG fill the buffers with.
    std::vector<std::string> hslColumns_, tagColumns_;
    std::vector<int> hslMap_, tagMap_;
    // The rows summed by O_SALPRO, O_SALEMPM and O_SALEMPC, each read into
    // a buffer of its table so that a row breaking the data rules is named
    // and left out of the sum, as any other read leaves it out.
    template <class R>
    struct SummedRows {
        R rec;
        std::vector<bool> nulls;
        std::vector<std::string> columns;
        std::vector<int> map;
    };
    SummedRows<LiqRecord> liqRows_;
    SummedRows<EmpmRecord> empmRows_;
    SummedRows<EmpcRecord> empcRows_;
    SummedRows<TnmRecord> tnmRows_;
    // `row` in `rows.rec` when it keeps the data rules; else named and false.
    template <class R>
    bool SoundRow(const std::vector<std::string>& columns, const std::vector<Cell>& row, SummedRows<R>& rows);
    std::vector<std::string> liqMembers_;  // the concepts of O_SALPRO's grouping, clipped
    // The next row of `c` that keeps the data rules, in `rows.rec`; false at the end.
    template <class R>
    bool NextSound(Cursor& c, SummedRows<R>& rows, std::vector<Cell>& row);
};

}  // namespace frtgn
