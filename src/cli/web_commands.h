// The command-line side of the web host: `frtgn serve`, `frtgn user
// add|list|remove|passwd|role` and `frtgn audit`, rows of the command table
// in cli/cli.cpp.
#pragma once

#include <string>

#include "platform/language.h"
#include "web/server.h"

namespace CLI {
class App;
}

namespace frtgn::web {

inline constexpr const char* kServeDescription = N_("the web host: analysts run, review, approve and undo in a browser");
inline constexpr const char* kUserDescription = N_("users of the web host and their roles");
inline constexpr const char* kAuditDescription =
    N_("the web host's audit log: sign-ins, runs, approvals, undos, stops, users");

struct ServeArgs {
    ServeOptions options;
    std::string listen = "127.0.0.1:8080";
    int sessionMinutes = 30;
};

// The options of every `frtgn user` command (one is given a time) and of
// `frtgn audit`.
struct UserArgs {
    std::string db, name, role;
    int wait = 60;  // --wait SECONDS of add and remove
    std::string format = "table";
};

void ServeCommandOptions(CLI::App& cmd, ServeArgs& a);
// Serves until stopped; the exit status. Throws UsageError for bad usage.
int ServeCommand(ServeArgs& a);

// Adds the user commands (add, list, remove) under `cmd`.
void UserCommandOptions(CLI::App& cmd, UserArgs& a);
// Carries out the user command given under `cmd`; the exit status. Throws
// UsageError for bad usage.
int UserCommand(UserArgs& a, CLI::App& cmd);

void AuditCommandOptions(CLI::App& cmd, UserArgs& a);

// A row of the web host's audit log for what a command did on payroll
// database `db` (by cli:LOGIN from "local"): nothing when the database has
// no tables of the web host; a line on stderr when the row could not be
// added.
void AuditCommandLine(const std::string& db, const std::string& action, int64_t run, const std::string& detail);
int AuditCommand(UserArgs& a);

}  // namespace frtgn::web
