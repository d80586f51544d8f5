// `frtgn serve`, `frtgn user` and `frtgn audit`: their options and what they do.
#include "platform/language.h"
#include "cli/web_commands.h"

#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "app/run_request.h"
#include "app/run_start.h"
#include "cli/wait_option.h"
#include "app/run_types.h"
#include "backend/backend.h"
#include "app/listing.h"
#include "web/audit.h"
#include "web/host_store.h"
#include "web/server.h"
#include "web/users.h"

namespace frtgn::web {

namespace {

// A line from the terminal without echo, or from stdin when it is not one.
std::string ReadPassword(const std::string& prompt) {
    // The terminal test is made once, so the prompt, the hidden echo and the restoring below go
    // together; piped input gets no prompt and no terminal calls.
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        // The prompt goes to stderr, which keeps stdout for the command's result; the flush shows
        // it before the read blocks.
        std::cerr << prompt << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Only the ECHO flag is cleared. The terminal still hands over whole lines, so backspace
        // works while the password is typed.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    // The outcome is kept rather than tested at once: the echo must be switched back on before the
    // throw below, or the shell would be left without it.
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The Enter that ended the password was not echoed, so the line is ended here for what is
        // printed next.
        std::cerr << "\n";
    }
    // Thrown only when the input ended before any character was read. An empty line passes and is
    // returned as an empty password; a last line without a newline counts as a line.
    if (!got) throw UsageError(_("no password given (type it, or give it on standard input)"));
    // Input with CRLF line ends leaves a carriage return behind: "secret\r\n" is read as
    // "secret\r" and returned as "secret".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The web host's tables of payroll database `db` (users, sessions, audit).
std::unique_ptr<Backend> OpenUsers(const std::string& db, DatabaseUse use) {
    OpenDatabase(db, use, {});
    return OpenHostStore(db);
}

// A new password, asked twice at a terminal.
std::string NewPassword(const std::string& name) {
    std::string password = ReadPassword(Say(N_("password for {user}: "), fmt::arg("user", name)));
    // The result is not looked at, so only an exception refuses the password here, and then before
    // it is asked a second time.
    CheckNewPassword(password, name);
    // Piped input holds the password once; asking again there would take the next line or meet the
    // end of input. The terminal test stands first so that the second read is skipped.
    if (isatty(STDIN_FILENO) && ReadPassword(_("again: ")) != password) throw UsageError(_("the two passwords differ"));
    return password;
}

Role RoleOption(const std::string& text) {
    auto role = ParseRole(text);
    if (!role) throw UsageError(Say(N_("--role must be analyst, approver or admin, got '{value}'"), fmt::arg("value", text)));
    return *role;
}

// A row of the audit log for a change made on the command line.
void AuditCommandRow(Backend& store, const std::string& action, const std::string& detail) {
    // Run and reviewed run are 0, which AuditCommand shows as empty cells. The callers come here
    // after their change is made, and an exception from this call reaches them, unlike in
    // AuditCommandLine.
    Audit(store, {0, "", CommandUser(), "local", action, 0, 0, detail});
}

}  // namespace

// The two try blocks keep two cases apart: a store that does not open ends the call silently, a
// row that is not taken is told on stderr. Neither exception reaches the caller, whose own work
// stands.
void AuditCommandLine(const std::string& db, const std::string& action, int64_t run, const std::string& detail) {
    std::unique_ptr<Backend> store;
    try {
        store = OpenHostStore(db);
    } catch (const std::exception&) {
        return;  // no tables of the web host: no audit log to keep
    }
    try {
        Audit(*store, {0, "", CommandUser(), "local", action, run, 0, detail});
    } catch (const std::exception& e) {
        std::cerr << "frtgn: " << Say(N_("the audit log did not take this command: {why}"), fmt::arg("why", e.what()))
                  << "\n";
    }
}

// serve

void ServeCommandOptions(CLI::App& cmd, ServeArgs& a) {
    cmd.add_option("--db", a.options.db, _("SQLite file or postgresql:// URI of the payroll database"))->required();
    cmd.add_option("--listen", a.listen, _("address and port to listen on (default 127.0.0.1:8080; port 0: any)"));
    cmd.add_option("--app-path", a.options.appPath, _("folder of the runs' files (default: the current directory)"));
    cmd.add_option("--tls-cert", a.options.tlsCert, _("certificate (PEM) for HTTPS"));
    cmd.add_option("--tls-key", a.options.tlsKey, _("private key (PEM) of the certificate"));
    cmd.add_option("--session-minutes", a.sessionMinutes, _("a session unused this long ends (default 30)"));
    cmd.add_option("--trusted-proxy", a.options.trustedProxy,
                   _("address of the reverse proxy in front: the client's address and scheme are taken from its "
                   "X-Forwarded-For and X-Forwarded-Proto (from no one else)"));
    cmd.footer(
        _("Example: frtgn serve --db company.db   then open http://127.0.0.1:8080/\n"
        "Users: frtgn user add NAME --role analyst|approver|admin --db company.db"));
}

int ServeCommand(ServeArgs& a) {
    ParseListen(a.listen, a.options);
    if (a.sessionMinutes < 1) throw UsageError(_("--session-minutes must be at least 1"));
    // Runs after the check above, so the idle time handed to the server is at least one minute.
    a.options.idle = std::chrono::minutes(a.sessionMinutes);
    return RunServe(a.options);
}

// user add, list, remove

namespace {

void AddOptions(CLI::App& cmd, UserArgs& a) {
    cmd.add_option("NAME", a.name, _("user name: 1 to 20 letters, digits, '.', '_' or '-'"))->required();
    cmd.add_option("--role", a.role,
                   _("analyst (dry runs, explain, export), approver (also commit and undo) or "
                   "admin (also users)"))
        ->required();
    cmd.add_option("--db", a.db, _("SQLite file or postgresql:// URI"))->required();
    AddWaitOption(cmd, a.wait);
}

int Add(UserArgs& a) {
    // Role and name are checked before the database is opened and the password asked, so a
    // mistyped option costs the user no typing.
    const Role role = RoleOption(a.role);
    if (!ValidUserName(a.name))
        throw UsageError(Say(N_("user name '{user}' is not valid: use 1 to 20 letters, digits, '.', '_' or '-'"),
                             fmt::arg("user", a.name)));
    auto be = OpenUsers(a.db, DatabaseUse::Write);
    // Asked before the wait for the lock starts, so the time spent typing is not part of the
    // --wait seconds.
    const std::string password = NewPassword(a.name);
    WaitingForTheLock(*be, a.db, a.wait, [&] { AddUser(*be, a.name, role, password); });
    // Written only once the user is added, since a refusal throws before; the detail reads like
    // "ana (approver)".
    AuditCommandRow(*be, "user add", a.name + " (" + RoleName(role) + ")");
    std::cout << Say(N_("added user {user} ({role})"), fmt::arg("user", a.name), fmt::arg("role", RoleName(role)))
              << "\n";
    return 0;
}

void ListOptions(CLI::App& cmd, UserArgs& a) {
    cmd.add_option("--db", a.db, _("SQLite file or postgresql:// URI"))->required();
}

int List(UserArgs& a) {
    auto be = OpenUsers(a.db, DatabaseUse::Read);
    std::cout << _("user|role|created") << "\n";
    for (const auto& u : ListUsers(*be)) std::cout << u.name << "|" << RoleName(u.role) << "|" << u.created << "\n";
    return 0;
}

void RemoveOptions(CLI::App& cmd, UserArgs& a) {
    cmd.add_option("NAME", a.name, _("user name"))->required();
    cmd.add_option("--db", a.db, _("SQLite file or postgresql:// URI"))->required();
    AddWaitOption(cmd, a.wait);
}

int Remove(UserArgs& a) {
    auto be = OpenUsers(a.db, DatabaseUse::Write);
    // Set inside the lambda and read after it, which is how the result of RemoveUser gets out of
    // the wait.
    bool removed = false;
    WaitingForTheLock(*be, a.db, a.wait, [&] { removed = RemoveUser(*be, a.name); });
    // Stands before the audit row, so a name nobody has leaves no "user remove" in the log.
    if (!removed) throw UsageError(Say(N_("there is no user '{user}'"), fmt::arg("user", a.name)));
    AuditCommandRow(*be, "user remove", a.name);
    std::cout << Say(N_("removed user {user}"), fmt::arg("user", a.name)) << "\n";
    return 0;
}

void PasswdOptions(CLI::App& cmd, UserArgs& a) {
    RemoveOptions(cmd, a);
    cmd.footer(_("Example: frtgn user passwd ana --db company.db"));
}

int Passwd(UserArgs& a) {
    auto be = OpenUsers(a.db, DatabaseUse::Write);
    // Refuses a malformed name before a password is asked for it. A well-formed name goes on to
    // the prompt, whether or not a user has it.
    if (!ValidUserName(a.name)) throw UsageError(Say(N_("there is no user '{user}'"), fmt::arg("user", a.name)));
    // The argument is evaluated first: when NewPassword throws, SetPassword is not called and the
    // old password stays.
    SetPassword(*be, a.name, NewPassword(a.name));
    // The detail says that a password was set, as in "ana: set", and must not hold the password.
    AuditCommandRow(*be, "user password", a.name + ": set");
    std::cout << Say(N_("set the password of {user} (its sessions ended)"), fmt::arg("user", a.name)) << "\n";
    return 0;
}

void RoleOptions(CLI::App& cmd, UserArgs& a) {
    cmd.add_option("NAME", a.name, _("user name"))->required();
    cmd.add_option("ROLE", a.role, _("analyst, approver or admin"))->required();
    cmd.add_option("--db", a.db, _("SQLite file or postgresql:// URI"))->required();
    cmd.footer(_("Example: frtgn user role ana approver --db company.db"));
}

int ChangeRoleCommand(UserArgs& a) {
    const Role role = RoleOption(a.role);
    auto be = OpenUsers(a.db, DatabaseUse::Write);
    ChangeRole(*be, a.name, role);
    AuditCommandRow(*be, "user role", a.name + " -> " + RoleName(role));
    std::cout << Say(N_("user {user} is now {role} (its sessions ended)"), fmt::arg("user", a.name),
                     fmt::arg("role", RoleName(role)))
              << "\n";
    return 0;
}

// The user commands, in the order --help lists them: name, description,
// the function that adds its options and the one that carries it out.
struct UserAction {
    const char* name;
    const char* description;
    void (*options)(CLI::App& cmd, UserArgs& a);
    int (*run)(UserArgs& a);
};

// Both the options and the dispatch walk this table, so a new command needs one row here.
// Descriptions are only marked for translation and are translated in UserCommandOptions.
const UserAction kUserActions[] = {
    {"add", N_("add a user; the password is read from the terminal (or stdin)"), AddOptions, Add},
    {"list", N_("list the users and their roles"), ListOptions, List},
    {"remove", N_("remove a user"), RemoveOptions, Remove},
    {"passwd", N_("set a user's password (read from the terminal, or stdin); its sessions end"), PasswdOptions, Passwd},
    {"role", N_("change a user's role; its sessions end"), RoleOptions, ChangeRoleCommand},
};

}  // namespace

void UserCommandOptions(CLI::App& cmd, UserArgs& a) {
    // Exactly one user command must be given; `frtgn user` alone is a parse error.
    cmd.require_subcommand(1);
    // Every command binds its options to the same UserArgs, which must outlive the parse; only the
    // command given fills it.
    for (const UserAction& u : kUserActions) u.options(*cmd.add_subcommand(u.name, _(u.description)), a);
}

int UserCommand(UserArgs& a, CLI::App& cmd) {
    // A subcommand tests true when the parsed command line named it.
    for (const UserAction& u : kUserActions)
        if (*cmd.get_subcommand(u.name)) return u.run(a);
    return -1;
}

// audit

void AuditCommandOptions(CLI::App& cmd, UserArgs& a) {
    cmd.add_option("--db", a.db, _("SQLite file or postgresql:// URI"))->required();
    cmd.add_option("--format", a.format, _("table (default), csv or json"));
    cmd.footer(_("Example: frtgn audit --db company.db --format csv > audit.csv"));
}

int AuditCommand(UserArgs& a) {
    const ListingFormat format = ParseListingFormat(a.format);
    auto be = OpenUsers(a.db, DatabaseUse::Read);
    Listing l({{"id", N_("id")},
               {"when", N_("when")},
               {"user", N_("user")},
               {"address", N_("address")},
               {"action", N_("action")},
               {"run", N_("run")},
               {"reviewed", N_("reviewed run")},
               {"detail", N_("detail")}});
    // A run of 0 means the row belongs to no run: empty text, null in JSON. Run 17 gives an
    // integer cell.
    auto number = [](int64_t v) { return v ? IntegerCell(v) : ListingCell{"", true, nlohmann::json(nullptr), {}}; };
    // Reads pages of 1000 until one comes short: 2500 rows take offsets 0, 1000 and 2000, while
    // exactly 2000 rows need a third, empty page to stop. The step, the limit and the test below
    // must stay equal.
    for (int64_t offset = 0;; offset += 1000) {
        auto rows = AuditRows(*be, 1000, offset);
        for (const AuditEntry& e : rows)
            l.Add({IntegerCell(e.id), TextCell(e.when), TextCell(e.user), TextCell(e.address), TextCell(e.action),
                   number(e.run), number(e.reviewed), TextCell(e.detail)});
        if (rows.size() < 1000) break;
    }
    // Output starts after the last page is read, so a failing read leaves no partial listing on
    // stdout.
    l.Write(std::cout, format);
    return 0;
}

}  // namespace frtgn::web
