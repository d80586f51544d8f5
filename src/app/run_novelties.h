// The novelties of each run, kept in the register (table RNV beside RUN):
// what a run wrote to NVN, row for row, with the figures of the concept-list
// line that produced each novelty. A committing run records them in its own
// transaction, so they agree with NVN; a dry run records them after its
// rollback, so what it would have written can be reviewed. `frtgn
// novelties` lists them and `frtgn undo` takes a run's novelties back out.
#pragma once

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/listing.h"

namespace frtgn {

class Backend;
struct NvnRecord;
struct RecordedNovelty;
struct RtrLine;

class RunNoveltyRecorder {
public:
    // `afterRollback`: keep the rows until WriteKept (a dry run);
    // `onlyEmployee`: record only that employee's novelties (explain).
    RunNoveltyRecorder(Backend& backend, bool afterRollback, std::string onlyEmployee = {});
    void SetRun(int64_t runId) { runId_ = runId; }
    // One novelty the database took.
    void Add(const NvnRecord& novelty, const RtrLine& line);
    // The kept rows, in a transaction of their own.
    void WriteKept();

private:
    Backend& be_;
    bool keep_;
    std::string only_;
    int64_t runId_ = 0;
    // a dry run of a large company keeps a million of these: no cells
    struct Kept {
        double consecutive;
        std::string employee;
        char conceptCode[5], operation[2];
        int32_t from, to;
        double hours, value, figures[8];
    };
    std::deque<Kept> kept_;  // grows without copying what it holds
};

// The one layout of a run's novelties, for every front end: the columns
// (CSV header and JSON keys, table headings) and a novelty's row in them.
Listing NoveltyListing();
ListingRow NoveltyRow(const RecordedNovelty& novelty);
// The novelties of run `runId` in number order: employee and name, concept
// and description, dates, hours, value, operation and the line's figures.
// They are read from `backend` as the listing is written.
Listing RunNoveltiesListing(Backend& backend, int64_t runId);
// Totals per concept (novelties, hours, value), their total and the
// register's own totals of run `runId`: a table (the total its last row,
// then the register's line, figures for people), CSV (the concepts' rows,
// then the total as its own last row, "total" in the concept's column) or
// JSON ({"concepts": [...], "total": {...}, "run": {...}}).
void WriteNoveltiesSummary(std::ostream& out, Backend& backend, int64_t runId, ListingFormat format,
                           const CsvStyle& csv = {});

// What changed from run `baseId` to run `runId` (a dry run against the
// previous one, or against the approved run of the period): per employee,
// concept and operation the novelties' value and hours in each, one row per
// pair added, removed or changed, with the differences, in employee and
// concept order.
struct NoveltyChange {
    std::string change;  // "added", "removed", "changed"
    std::string employee, name, conceptCode, description, operation;
    double valueBefore = 0, value = 0, hoursBefore = 0, hours = 0;
};
std::vector<NoveltyChange> CompareRuns(Backend& backend, int64_t runId, int64_t baseId);
Listing RunNoveltiesComparison(Backend& backend, int64_t runId, int64_t baseId);

// Deletes exactly the novelties run `runId` wrote, in one transaction, and
// marks the run "undone". Refused (UsageError) for a run that wrote none it
// still owns: a dry run, an undone, stopped or running run, or novelties
// changed or replaced since.
struct Undone {
    int64_t run = 0;
    int64_t novelties = 0;
    double value = 0, hours = 0;
    // The line the command line prints, the same in every language (it
    // mirrors the run's summary line): "undone: run 5, 2871 novelties
    // deleted, value 683141909, hours 875485.46".
    std::string Line() const;
    // For people, in the current language: "Run 5 undone: 2,871 novelties
    // deleted, value 683,141,909."
    // Line() in the user's language (the command line's answer).
    std::string LineForPeople() const;
    std::string ForPeople() const;
};
Undone UndoRun(Backend& backend, int64_t runId);

}  // namespace frtgn
