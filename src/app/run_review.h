// What a review of runs reads, for the web host's pages: the processes and
// paying periods to start a run with, a run's novelties (RNV) paged, sorted
// and filtered in the database with bound values, its totals per concept and
// operation, and its novelties as CSV in the one layout of the novelties'
// listing (run_novelties.h), plain or for a spreadsheet.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/listing.h"
#include "app/register_model.h"

namespace frtgn {

class Backend;
class Cursor;

// A process of PRT with its payroll's description (NOM).
struct ProcessChoice {
    std::string process, description, payroll, payrollDescription;
    std::string conceptGrouping, retroConcept, occupationGrouping, occupationValue;
    std::string yearFrom, monthFrom, periodFrom, yearTo, monthTo, periodTo;
    std::string origin;
};
std::vector<ProcessChoice> ProcessesToRun(Backend& backend);
// Process `code` of PRT; nullopt when there is none.
std::optional<ProcessChoice> ProcessNamed(Backend& backend, const std::string& code);

// A paying period of CPR.
struct PayingPeriodChoice {
    std::string payrollType, payrollClass, year, month, period, periodType;
    int32_t from = 0, to = 0;  // day numbers; 0: no date
};
// The paying periods of the payroll of `process` (empty when unknown).
std::vector<PayingPeriodChoice> PayingPeriodsOf(Backend& backend, const std::string& process);

// Which of a run's novelties a review shows.
struct NoveltyFilter {
    std::string text;         // part of the employee's code or name
    std::string conceptCode;  // a concept code
    std::string operation;    // an operation code; " " the novelties of none (blank)
};
struct NoveltyQuery : NoveltyFilter {
    int64_t page = 1, size = 50;
    std::string sort = "employee";  // employee, name, concept, hours, paid, total, value, operation
    bool descending = false;
};
struct NoveltyPageRows {
    int64_t count = 0;  // of the whole filtered view
    std::vector<RecordedNovelty> rows;
};
// Throws UsageError for a sort key, page or size that is not allowed.
// `knownCount`: the count of the query when the caller knows it.
NoveltyPageRows ReviewNovelties(Backend& backend, int64_t runId, const NoveltyQuery& query,
                                std::optional<int64_t> knownCount = std::nullopt);

// Per concept: novelties (also per operation), hours and value; and their
// sum over the run, the hours and values rounded to hundredths.
struct ConceptTotal {
    std::string conceptCode, description;
    int64_t novelties = 0;
    std::vector<std::pair<std::string, int64_t>> operations;  // operation, novelties
    double hours = 0, value = 0;
};
struct RunConceptTotals {
    std::vector<ConceptTotal> concepts;
    int64_t novelties = 0;
    double hours = 0, value = 0;
};
RunConceptTotals ConceptTotalsOf(Backend& backend, int64_t runId);

// Every novelty of a run that `filter` keeps, in number order, as the CSV
// of the novelties' listing (`frtgn novelties --format csv`, with `style`
// as --spreadsheet gives it), a piece at a time: a large run's file is never
// held whole.
class NoveltyCsvStream {
public:
    NoveltyCsvStream(Backend& backend, int64_t runId, const NoveltyFilter& filter, CsvStyle style = {});
    ~NoveltyCsvStream();
    // Appends the header (first time) and up to `rows` rows; false at the end.
    bool Next(std::string& out, size_t rows);

private:
    struct Rows;
    std::unique_ptr<Rows> rows_;
};

}  // namespace frtgn
