// The audit log of the web host (table AUD of its store, host_store.h): one
// row per sign-in, failed sign-in, dry run, approval (naming the dry run and
// the run it wrote), undo, stop and change of a user, with who, from where
// and when. Rows are only ever added: triggers refuse to change or delete
// them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frtgn {
class Backend;
}

namespace frtgn::web {

struct AuditEntry {
    int64_t id = 0;
    std::string when;     // local time, "2024-04-30 17:05:00"
    std::string user;     // the web user, or "cli:LOGIN" for a command
    std::string address;  // the client's address ("local" for a command)
    std::string action;   // sign-in, sign-in failed, dry run, approval, undo, stop, user add, user remove, ...
    int64_t run = 0;      // the run it wrote or acted on (0: none)
    int64_t reviewed = 0;  // an approval: the dry run it committed
    std::string detail;
};

// The row's action and detail for people, in the current language: the
// log keeps what frtgn wrote ("user role", "ana -> approver"), the page
// shows "cambio de rol", "ana: ahora aprobador". A detail of another form
// (a run's summary line, a refusal already said in its user's language) is
// shown as it is.
std::string AuditActionForPeople(const std::string& action);
std::string AuditDetailForPeople(const AuditEntry& entry);

// `text` as the audit log keeps it: control characters, bytes that are not
// UTF-8 and the marks that change the direction of a text or hide (U+202E,
// U+200B ...) as %XX escapes of their bytes, so that a row reads as written.
std::string AuditText(std::string_view text);
// Adds `entry` (its id and time are the store's; its texts as AuditText).
void Audit(Backend& store, AuditEntry entry);
// The rows newest first.
std::vector<AuditEntry> AuditRows(Backend& store, int64_t limit, int64_t offset);
// Who runs a command: "cli:" and the login name.
std::string CommandUser();

}  // namespace frtgn::web
