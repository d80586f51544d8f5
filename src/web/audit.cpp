// Rows of the audit log, added and read.
#include "web/audit.h"

#include <pwd.h>
#include <unistd.h>

#include <fmt/format.h>

#include "app/row_reader.h"
#include "app/run_register.h"
#include "backend/backend.h"
#include "platform/language.h"
#include "web/users.h"

namespace frtgn::web {

namespace {

// The length of the character at `text[i]` when it is one a reader must
// not meet raw (a control character, C1, or a direction or invisible
// format mark such as U+202E that would turn the row's text around); 0
// for any other, and for a byte that is not UTF-8 its length 1 too.
size_t HiddenCharacter(std::string_view text, size_t i) {
    const unsigned char c = text[i];
    if (c < 0x20 || c == 0x7F) return 1;
    if (c < 0x80) return 0;
    // Gives 0 past the end of the text; 0 is not a continuation byte, so a character cut short is
    // not taken for a whole one.
    auto next = [&](size_t k) { return i + k < text.size() ? static_cast<unsigned char>(text[i + k]) : 0; };
    const size_t length = c >= 0xF0 && c < 0xF5 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
    // A stray continuation byte, or a character that the end of the text cuts off, counts as one
    // byte to escape. Audit cuts its texts by bytes, so this can happen there: an ñ (C3 B1) split
    // at the limit leaves C3, written as %C3.
    if (length == 0 || i + length > text.size()) return 1;
    for (size_t k = 1; k < length; ++k)
        if ((next(k) & 0xC0) != 0x80) return 1;
    // From here the sequence is known to be complete, so its bytes can be compared without another
    // length check. C2 85 is a control character; C2 A0 is already past that range.
    if (length == 2 && c == 0xC2 && next(1) < 0xA0) return 2;                                  // C1
    if (length == 2 && c == 0xD8 && next(1) == 0x9C) return 2;                                 // U+061C
    if (length == 3 && c == 0xE2 && next(1) == 0x80 && (next(2) >= 0x8B && next(2) <= 0x8F)) return 3;  // U+200B-F
    if (length == 3 && c == 0xE2 && next(1) == 0x80 && (next(2) >= 0xA8 && next(2) <= 0xAE)) return 3;  // U+2028-E
    if (length == 3 && c == 0xE2 && next(1) == 0x81 && (next(2) >= 0xA0 && next(2) <= 0xAF)) return 3;  // U+2060-F
    if (length == 3 && c == 0xEF && next(1) == 0xBB && next(2) == 0xBF) return 3;                // U+FEFF
    return 0;
}

}  // namespace

std::string AuditText(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const size_t hidden = HiddenCharacter(text, i);
        if (hidden == 0) {
            out += text[i++];
            continue;
        }
        // Moves i together with k, because the outer loop has no step of its own. U+202E (E2 80
        // AE) comes out as %E2%80%AE.
        for (size_t k = 0; k < hidden; ++k, ++i) out += fmt::format("%{:02X}", static_cast<unsigned char>(text[i]));
    }
    return out;
}

std::string AuditActionForPeople(const std::string& action) {
    // Built once for the process, so it holds the untranslated texts; _() translates the matching
    // one at each call, as the language can differ between calls.
    static const std::pair<const char*, const char*> kActions[] = {
        {"sign-in", N_("sign-in")},         {"sign-in failed", N_("failed sign-in")},
        {"dry run", N_("dry run")},         {"approval", N_("approval")},
        {"undo", N_("undo")},               {"stop", N_("stop")},
        {"user add", N_("user added")},     {"user remove", N_("user removed")},
        {"user role", N_("role changed")},  {"user password", N_("password changed")},
        {"undo refused", N_("undo refused")}, {"sign-in throttled", N_("sign-in held back")},
        {"sign-out", N_("sign-out")},       {"run", N_("run")},
        {"import", N_("import")},
    };
    for (const auto& [code, text] : kActions)
        if (action == code) return _(text);
    // A code without a row above is shown as stored. Audit keeps 20 characters of an action, so a
    // longer code would come back cut and could not match here.
    return action;
}

std::string AuditDetailForPeople(const AuditEntry& e) {
    const std::string& d = e.detail;
    auto role = [](const std::string& code) {
        auto r = ParseRole(code);
        return r ? std::string(RoleForPeople(*r)) : code;
    };
    // The detail must be longer than the tail, so the part before the tail is never empty.
    auto ends = [&d](std::string_view tail) { return d.size() > tail.size() && d.ends_with(tail); };
    if (e.action == "user add" && ends(")") && d.find(" (") != std::string::npos) {
        // The last " (" opens the role, so a name that holds one itself stays whole. In "ana
        // (approver)" open is 3 and the size 14: the role is the 14 - 3 - 3 = 8 characters from
        // position 5.
        const size_t open = d.rfind(" (");
        return Say(N_("{user}, with the role of {role}"), fmt::arg("user", d.substr(0, open)),
                   fmt::arg("role", role(d.substr(open + 2, d.size() - open - 3))));
    }
    if (e.action == "user role" && d.find(" -> ") != std::string::npos) {
        // In "ana -> approver" the arrow is at 3, and the role starts 4 characters later, at 7.
        const size_t arrow = d.find(" -> ");
        return Say(N_("{user}, now with the role of {role}"), fmt::arg("user", d.substr(0, arrow)),
                   fmt::arg("role", role(d.substr(arrow + 4))));
    }
    // 7 and 5 are the lengths of the tails: "ana: reset" has 10 characters, which leaves the 3 of
    // "ana". A detail of none of these forms goes on to the checks below.
    if (e.action == "user password") {
        if (d == "own password changed") return _("own password changed");
        if (ends(": reset")) return Say(N_("{user}: password set by an administrator"), fmt::arg("user", d.substr(0, d.size() - 7)));
        if (ends(": set")) return Say(N_("{user}: password set on the command line"), fmt::arg("user", d.substr(0, d.size() - 5)));
    }
    if (e.action == "stop" && d.starts_with("job ") && d.find(" of ") != std::string::npos) {
        // For "job 12 of ana" this is 6: the job is the 2 characters from position 4, and the user
        // starts at 10.
        const size_t of = d.find(" of ");
        return Say(N_("job {job}, started by {user}"), fmt::arg("job", d.substr(4, of - 4)), fmt::arg("user", d.substr(of + 4)));
    }
    if (d == "unknown user") return _("unknown user");
    if (e.action == "sign-in throttled" && d.starts_with("retry after ") && ends(" s"))
        return Say(N_("may try again after {seconds} s"), fmt::arg("seconds", d.substr(12, d.size() - 14)));
    if (d.starts_with("refused: ")) return Say(N_("refused: {reason}"), fmt::arg("reason", d.substr(9)));
    return d;
}

void Audit(Backend& store, AuditEntry e) {
    static const std::vector<std::string> cols{"MOMENTO",   "USUARIO",   "DIRECCION", "ACCION",
                                               "EJECUCION", "REVISADA", "DETALLE"};
    // In the order of cols. Texts are cut before they are escaped, and an escaped byte takes three
    // characters, so 64 bytes can be stored as up to 192 characters and 500 as up to 1500. The
    // entry's own id and when are not used. A run or reviewed of 0 is stored as null, which
    // AuditRows turns back into 0.
    Cell vals[] = {Cell::text(LocalTime()),
                   Cell::text(AuditText(e.user.substr(0, 64))),
                   Cell::text(AuditText(e.address.substr(0, 64))),
                   Cell::text(e.action.substr(0, 20)),
                   e.run ? Cell::integer(e.run) : Cell::null(),
                   e.reviewed ? Cell::integer(e.reviewed) : Cell::null(),
                   Cell::text(AuditText(e.detail.substr(0, 500)))};
    store.insert("AUD", cols, vals);
}

namespace {
// An AUD row's columns and the members they fill.
const ColumnRead<AuditEntry> kAuditReads[] = {
    {"ID", "", [](AuditEntry& e, const Cell& c) { e.id = c.asInteger(); }},
    {"MOMENTO", "", [](AuditEntry& e, const Cell& c) { e.when = c.asText(); }},
    {"USUARIO", "", [](AuditEntry& e, const Cell& c) { e.user = c.asText(); }},
    {"DIRECCION", "", [](AuditEntry& e, const Cell& c) { e.address = c.asText(); }},
    {"ACCION", "", [](AuditEntry& e, const Cell& c) { e.action = c.asText(); }},
    {"EJECUCION", "", [](AuditEntry& e, const Cell& c) { e.run = c.isNull() ? 0 : c.asInteger(); }},
    {"REVISADA", "", [](AuditEntry& e, const Cell& c) { e.reviewed = c.isNull() ? 0 : c.asInteger(); }},
    {"DETALLE", "", [](AuditEntry& e, const Cell& c) { e.detail = c.asText(); }},
};
}  // namespace

std::vector<AuditEntry> AuditRows(Backend& store, int64_t limit, int64_t offset) {
    // In the order of the two "?": limit, then offset. A row added between two calls moves the
    // older ones down, so the last row of one page can come again on the next.
    Cell p[] = {Cell::integer(limit), Cell::integer(offset)};
    auto c = store.query(
        "SELECT " + SelectList<AuditEntry>(kAuditReads) + " FROM AUD ORDER BY ID DESC LIMIT ? OFFSET ?", p);
    std::vector<AuditEntry> out;
    // Uses the same table as the SELECT list above, so a column added to kAuditReads is both asked
    // for and read.
    RowReader<AuditEntry> read(*c, kAuditReads);
    std::vector<Cell> row;
    while (c->next(row)) out.push_back(read(row));
    return out;
}

std::string CommandUser() {
    // The effective user: a command run through sudo is logged under the account it runs as. A
    // user id without a passwd entry is logged as its number.
    const passwd* pw = getpwuid(geteuid());
    return "cli:" + std::string(pw && pw->pw_name ? pw->pw_name : std::to_string(geteuid()));
}

}  // namespace frtgn::web
