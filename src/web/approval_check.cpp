// The comparison of a run's novelties with the reviewed ones. A large run
// has a million of them: each side is held as one 64-bit digest a row,
// sorted, and only the rows whose digests differ are read again to be named.
#include "web/approval_check.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "backend/backend.h"
#include "external/records.h"
#include "platform/values.h"

namespace frtgn::web {

namespace {

// A novelty as the comparison sees it.
std::string Described(const std::vector<Cell>& row) {
    const std::string operation = Clip(row[2].asText());
    return Clip(row[0].asText()) + " " + Clip(row[1].asText()) + " " +
           DateSlashes(static_cast<int32_t>(row[3].asInteger())) + ".." +
           DateSlashes(static_cast<int32_t>(row[4].asInteger())) + " horas " +
           TraceNumber(RoundDecimal(row[5].asReal(), 2)) + " valor " + TraceNumber(RoundDecimal(row[6].asReal(), 2)) +
           (operation.empty() ? "" : " operación " + operation);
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

std::vector<uint64_t> FiguresDigests(Backend& be, int64_t runId);

std::unique_ptr<Cursor> Rows(Backend& be, int64_t runId) {
    Cell p[] = {Cell::integer(runId)};
    return be.query("SELECT EMPLEADO, CONCEPTO, OPERACION, F_INICIAL, F_FINAL, HORAS, VALOR FROM RNV WHERE RUN_ID = ?",
                    p);
}

std::vector<uint64_t> Digests(Backend& be, int64_t runId) {
    std::vector<uint64_t> out;
    auto c = Rows(be, runId);
    std::vector<Cell> row;
    while (c->next(row)) out.push_back(Digest(Described(row)));
    std::sort(out.begin(), out.end());
    return out;
}

// The rows of `runId` whose digests are in `wanted` (as many times as they
// are there), described.
std::vector<std::string> Named(Backend& be, int64_t runId, const std::vector<uint64_t>& wanted, size_t most) {
    std::map<uint64_t, int> left;
    for (uint64_t d : wanted) ++left[d];
    std::vector<std::string> out;
    auto c = Rows(be, runId);
    std::vector<Cell> row;
    while (out.size() < most && c->next(row)) {
        std::string text = Described(row);
        auto it = left.find(Digest(text));
        if (it == left.end() || it->second == 0) continue;
        --it->second;
        out.push_back(std::move(text));
    }
    return out;
}

std::vector<uint64_t> FiguresDigests(Backend& be, int64_t runId) {
    std::vector<uint64_t> out;
    auto c = Rows(be, runId);
    std::vector<Cell> r;
    while (c->next(r))
        out.push_back(FiguresDigest(r[0].asText(), r[1].asText(), r[2].asText(), r[3].asInteger(), r[4].asInteger(),
                                    r[5].asReal(), r[6].asReal()));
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
    for (auto& text : Named(be, reviewed, gone, shown)) lines.push_back("revisada, ya no resulta: " + text);
    for (auto& text : Named(be, current, added, shown - lines.size()))
        lines.push_back("resulta ahora, no revisada: " + text);
    const size_t all = gone.size() + added.size();
    if (all > lines.size()) lines.push_back("... y " + std::to_string(all - lines.size()) + " diferencias más");
    return lines;
}

}  // namespace frtgn::web
