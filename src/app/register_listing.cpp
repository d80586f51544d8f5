// The register and the trace log as listings.
#include "app/register_listing.h"

#include "app/register_model.h"
#include "app/run_options.h"
#include "app/run_register.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "platform/language.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// The status as stored for CSV and JSON; the table says too when the run's
// files are not in place.
ListingCell StatusCell(const RegisteredRun& r) {
    // The cell's own text stays the bare status; only the shown form gets the longer wording, so a
    // program comparing statuses does not meet the added phrase.
    ListingCell cell = TextCell(r.StatusShown());
    if (r.FilesNotInPlace())
        cell.shown = Say(N_("{status}, its files not in place"), fmt::arg("status", r.StatusShown()));
    return cell;
}

}  // namespace

Listing RunsListing(Backend& be, int64_t only) {
    // Checked first, so an unknown id is an error and not an empty listing; 0 stands for the whole
    // register and skips the check.
    if (only) RequireRun(be, only);
    // keys for CSV and JSON, headings as `frtgn runs` has always shown them
    std::vector<ListingColumn> columns{{"id", N_("id")},
                                       {"process", N_("process")},
                                       {"payroll_type", N_("type")},
                                       {"payroll_class", N_("class")},
                                       {"year", N_("year")},
                                       {"month", N_("month")},
                                       {"period", N_("period")},
                                       {"user", N_("user")},
                                       {"started", N_("started")},
                                       {"ended", N_("ended")},
                                       {"mode", N_("mode")},
                                       {"status", N_("status")},
                                       {"novelties", N_("novelties")},
                                       {"value", N_("value")},
                                       {"hours", N_("hours")},
                                       {"not_added", N_("not added")},
                                       {"origin", N_("origin")},
                                       {"options", N_("options")},
                                       // the options one by one, for CSV and JSON
                                       {"explain", ""},
                                       {"employees", ""}};
    // One column per switch, in the order of RunSwitches(). The rows below walk the same list,
    // which keeps cells and columns aligned; a change to one loop needs the same change in the
    // other.
    for (const RunSwitch& s : RunSwitches()) columns.push_back({std::string(s.listingKey), ""});
    columns.push_back({"files_not_in_place", ""});
    Listing out(std::move(columns));
    // An absent number becomes a blank cell, so a run without totals is not read as one that
    // produced 0.
    const auto whole = [](const std::optional<int64_t>& n) {
        return ListingCell{n ? std::to_string(*n) : "", true, {}, {}};
    };
    const auto real = [](const std::optional<double>& x) { return ListingCell{x ? TraceNumber(*x) : "", true, {}, {}}; };
    for (const RegisteredRun& r : RegisteredRuns(be)) {
        // The filter works on rows already read: asking for one run still reads the register and
        // decides the status of its rows.
        if (only && r.id != only) continue;
        // Cells follow the order of the columns above. These first 18, id to options, are the ones
        // kRunsShownColumns counts, so a new column before the options changes that constant too.
        ListingRow row{whole(r.id),
                       TextCell(r.process),
                       TextCell(r.payrollType),
                       TextCell(r.payrollClass),
                       TextCell(r.year),
                       TextCell(r.month),
                       TextCell(r.period),
                       TextCell(r.user),
                       TextCell(r.started),
                       TextCell(r.ended),
                       TextCell(r.mode),
                       StatusCell(r),
                       whole(r.novelties),
                       real(r.value),
                       real(r.hours),
                       whole(r.notAdded),
                       TextCell(r.origin),
                       TextCell(r.options)};
        const RunOptions o = r.Options();
        std::string codes;
        // The codes are joined by single spaces for text, so 101 and 205 give "101 205"; the JSON
        // value beside it keeps them as an array.
        for (size_t i = 0; i < o.employees.size(); ++i) codes += (i ? " " : "") + o.employees[i];
        row.push_back(FlagCell(o.explain));
        row.push_back({codes, false, nlohmann::json(o.employees), {}});
        for (const RunSwitch& s : RunSwitches()) row.push_back(FlagCell(o.*s.options));
        row.push_back(FlagCell(r.FilesNotInPlace()));
        out.Add(std::move(row));
    }
    return out;
}

// The run found is dropped: the call is made for the exception it throws when there is none.
void RequireRun(Backend& be, int64_t runId) { RegisteredRunOf(be, runId); }

Listing TraceListing(Backend& be, int64_t runId) {
    // Done while the listing is made, so a wrong id fails here and not after output has begun.
    RequireRun(be, runId);
    Listing out({{"line", N_("line")}, {"text", N_("text")}});
    // The lines are read when the source is called, not now. The backend is held by reference and
    // must outlive the listing; the run id is copied. The count starts again at 1 with each call
    // and numbers the lines of this run, not the ids of their rows.
    out.SetSource([&be, runId](const ListingSink& sink) {
        long long n = 0;
        ForEachTraceLine(be, runId, [&](const std::string& line) { sink({IntegerCell(++n), TextCell(line)}); });
    });
    return out;
}

}  // namespace frtgn
