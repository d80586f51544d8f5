// The comparison of a run's novelties with the reviewed ones. A large run
// has a million of them: each side is held as one 64-bit digest a row,
// sorted, and only the rows whose digests differ are read again to be named.
#include "app/approval_check.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>

#include "app/row_reader.h"
#include "backend/backend.h"
#include "external/records.h"
#include "platform/language.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// A novelty as the comparison sees it, read by name.
struct Compared {
    std::string employee, conceptCode, operation;
    int64_t from = 0, to = 0;
    double hours = 0, value = 0;
};
const ColumnRead<Compared> kComparedReads[] = {
    {"EMPLEADO", "", [](Compared& n, const Cell& c) { n.employee = c.asText(); }},
    {"CONCEPTO", "", [](Compared& n, const Cell& c) { n.conceptCode = c.asText(); }},
    {"OPERACION", "", [](Compared& n, const Cell& c) { n.operation = c.asText(); }},
    {"F_INICIAL", "", [](Compared& n, const Cell& c) { n.from = c.asInteger(); }},
    {"F_FINAL", "", [](Compared& n, const Cell& c) { n.to = c.asInteger(); }},
    {"HORAS", "", [](Compared& n, const Cell& c) { n.hours = c.asReal(); }},
    {"VALOR", "", [](Compared& n, const Cell& c) { n.value = c.asReal(); }},
};

// A novelty as a difference names it: "employee E1, concept 0100, from
// 2024-04-01 to 2024-04-30: hours 8, value 1,000", in the current language
// and its figures and dates. Its digest is taken of this text: the language
// is the same for both runs.
std::string Described(const Compared& n) {
    const std::string operation = Clip(n.operation);
    const Language l = CurrentLanguage();
    const auto figures = [&](const char* text) {
        return Say(text, fmt::arg("employee", Clip(n.employee)), fmt::arg("concept", Clip(n.conceptCode)),
                   fmt::arg("from", DateForPeople(DateIso(static_cast<int32_t>(n.from)), l)),
                   fmt::arg("to", DateForPeople(DateIso(static_cast<int32_t>(n.to)), l)),
                   fmt::arg("hours", FigureForPeople(n.hours, l)), fmt::arg("value", FigureForPeople(n.value, l)),
                   fmt::arg("operation", operation));
    };
    return operation.empty()
               ? figures(N_("employee {employee}, concept {concept}, from {from} to {to}: hours {hours}, value {value}"))
               : figures(N_("employee {employee}, concept {concept}, from {from} to {to}: hours {hours}, value {value}, "
                            "operation {operation}"));
}

uint64_t Digest(const std::string& text) {  // FNV-1a
    uint64_t h = 14695981039346656037ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

// A novelty's figures as one number: rows whose described texts differ
// have different figures, so equal sets of these mean equal sets of texts
// (the converse need not hold: then the texts are compared).
uint64_t FiguresDigest(std::string_view employee, std::string_view conceptCode, std::string_view operation,
                       int64_t from, int64_t to, double hours, double value) {
    uint64_t h = 14695981039346656037ull;
    const auto mix = [&h](const void* data, size_t n) {
        for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(data)[i]) * 1099511628211ull;
    };
    for (std::string_view t : {employee, conceptCode, operation}) {
        const std::string clipped = Clip(t);
        mix(clipped.data(), clipped.size() + 1);  // with its terminating zero
    }
    for (int64_t d : {from, to}) mix(&d, sizeof d);
    for (double x : {hours, value}) {
        x = RoundDecimal(x, 2) + 0.0;  // -0 as 0
        mix(&x, sizeof x);
    }
    return h;
}

// The novelties of run `runId`, each given to `row` as it is read.
void ForEachCompared(Backend& be, int64_t runId, const std::function<bool(const Compared&)>& row) {
    Cell p[] = {Cell::integer(runId)};
    auto c = be.query("SELECT " + SelectList<Compared>(kComparedReads) + " FROM RNV WHERE RUN_ID = ?", p);
    RowReader<Compared> read(*c, kComparedReads);
    std::vector<Cell> cells;
    Compared n;
    while (c->next(cells)) {
        read(cells, n);
        if (!row(n)) return;
    }
}

std::vector<uint64_t> Digests(Backend& be, int64_t runId) {
    std::vector<uint64_t> out;
    ForEachCompared(be, runId, [&out](const Compared& n) {
        out.push_back(Digest(Described(n)));
        return true;
    });
    std::sort(out.begin(), out.end());
    return out;
}

// The rows of `runId` whose digests are in `wanted` (as many times as they
// are there), described.
std::vector<std::string> Named(Backend& be, int64_t runId, const std::vector<uint64_t>& wanted, size_t most) {
    std::map<uint64_t, int> left;
    for (uint64_t d : wanted) ++left[d];
    std::vector<std::string> out;
    if (most == 0) return out;
    ForEachCompared(be, runId, [&](const Compared& n) {
        std::string text = Described(n);
        auto it = left.find(Digest(text));
        if (it != left.end() && it->second > 0) {
            --it->second;
            out.push_back(std::move(text));
        }
        return out.size() < most;
    });
    return out;
}

std::vector<uint64_t> FiguresDigests(Backend& be, int64_t runId) {
    std::vector<uint64_t> out;
    ForEachCompared(be, runId, [&out](const Compared& n) {
        out.push_back(FiguresDigest(n.employee, n.conceptCode, n.operation, n.from, n.to, n.hours, n.value));
        return true;
    });
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void WrittenNovelties::Add(const NvnRecord& n) {
    digests_.push_back(FiguresDigest(n.EMPLEADO, n.CONCEPTO, n.OPERACION, n.F_INICIAL, n.F_FINAL, n.HORAS, n.VALOR));
}

std::vector<std::string> WrittenNovelties::Differences(Backend& be, int64_t reviewed, int64_t current, size_t shown) {
    std::sort(digests_.begin(), digests_.end());
    if (FiguresDigests(be, reviewed) == digests_) return {};
    return CompareRunNovelties(be, reviewed, current, shown);
}

std::vector<std::string> CompareRunNovelties(Backend& be, int64_t reviewed, int64_t current, size_t shown) {
    const auto before = Digests(be, reviewed), now = Digests(be, current);
    std::vector<uint64_t> gone, added;
    std::set_difference(before.begin(), before.end(), now.begin(), now.end(), std::back_inserter(gone));
    std::set_difference(now.begin(), now.end(), before.begin(), before.end(), std::back_inserter(added));
    std::vector<std::string> lines;
    for (auto& text : Named(be, reviewed, gone, shown))
        lines.push_back(Say(N_("reviewed, no longer results: {novelty}"), fmt::arg("novelty", text)));
    for (auto& text : Named(be, current, added, shown - lines.size()))
        lines.push_back(Say(N_("results now, not reviewed: {novelty}"), fmt::arg("novelty", text)));
    const size_t all = gone.size() + added.size();
    if (all > lines.size())
        lines.push_back(Say(N_("... and {count} more differences"), fmt::arg("count", all - lines.size())));
    return lines;
}

}  // namespace frtgn
