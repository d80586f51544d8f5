// The comparison of a run's novelties with the reviewed ones. A large run
// has a million of them: each side is held as one 64-bit digest a row,
// sorted, and only the rows whose digests differ are read again to be named.
#include "web/approval_check.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "backend/backend.h"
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

}  // namespace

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
