// `frtgn serve` and `frtgn user`.
#include "cli/web_commands.h"

#include <termios.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>

#include "app/run_types.h"
#include "backend/backend.h"
#include "web/server.h"
#include "web/users.h"

namespace frtgn::web {

struct WebCommands::Options {
    CLI::App* serve = nullptr;
    CLI::App* user = nullptr;
    CLI::App *add = nullptr, *list = nullptr, *remove = nullptr;
    ServeOptions serveOptions;
    std::string listen = "127.0.0.1:8080";
    int sessionMinutes = 30;
    std::string db, name, role;
};

namespace {

// A line from the terminal without echo, or from stdin when it is not one.
std::string ReadPassword(const std::string& prompt) {
    const bool tty = isatty(STDIN_FILENO);
    termios saved{};
    if (tty) {
        std::cerr << prompt << std::flush;
        tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool got = static_cast<bool>(std::getline(std::cin, line));
    if (tty) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        std::cerr << "\n";
    }
    if (!got) throw UsageError("no password given (type it, or give it on standard input)");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

std::unique_ptr<Backend> OpenUsers(const std::string& db) {
    const bool isUri = db.rfind("postgres", 0) == 0;
    if (!isUri && !std::filesystem::is_regular_file(db)) throw UsageError("database '" + db + "' does not exist");
    auto be = openBackend(db, true);
    if (!be->hasTable("USR"))
        throw UsageError("database '" + shownTarget(db) + "' has no table USR: run frtgn init --db " + shownTarget(db));
    return be;
}

}  // namespace

WebCommands::WebCommands(CLI::App& app) : o_(std::make_unique<Options>()) {
    Options& o = *o_;
    o.serve = app.add_subcommand("serve", "the web host: analysts run, review, approve and undo in a browser");
    o.serve->add_option("--db", o.serveOptions.db, "SQLite file or postgresql:// URI of the payroll database")
        ->required();
    o.serve->add_option("--listen", o.listen, "address and port to listen on (default 127.0.0.1:8080; port 0: any)");
    o.serve->add_option("--app-path", o.serveOptions.appPath,
                        "folder of the runs' files (default: the current directory)");
    o.serve->add_option("--tls-cert", o.serveOptions.tlsCert, "certificate (PEM) for HTTPS");
    o.serve->add_option("--tls-key", o.serveOptions.tlsKey, "private key (PEM) of the certificate");
    o.serve->add_option("--session-minutes", o.sessionMinutes, "a session unused this long ends (default 30)");
    o.serve->footer(
        "Example: frtgn serve --db company.db   then open http://127.0.0.1:8080/\n"
        "Users: frtgn user add NAME --role analyst|approver|admin --db company.db");

    o.user = app.add_subcommand("user", "users of the web host and their roles");
    o.user->require_subcommand(1);
    o.add = o.user->add_subcommand("add", "add a user; the password is read from the terminal (or stdin)");
    o.add->add_option("NAME", o.name, "user name: 1 to 20 letters, digits, '.', '_' or '-'")->required();
    o.add
        ->add_option("--role", o.role,
                     "analyst (dry runs, explain, export), approver (also commit and undo) or "
                     "admin (also users)")
        ->required();
    o.add->add_option("--db", o.db, "SQLite file or postgresql:// URI")->required();
    o.list = o.user->add_subcommand("list", "list the users and their roles");
    o.list->add_option("--db", o.db, "SQLite file or postgresql:// URI")->required();
    o.remove = o.user->add_subcommand("remove", "remove a user");
    o.remove->add_option("NAME", o.name, "user name")->required();
    o.remove->add_option("--db", o.db, "SQLite file or postgresql:// URI")->required();
}

WebCommands::~WebCommands() = default;

int WebCommands::Run() {
    Options& o = *o_;
    if (*o.serve) {
        ParseListen(o.listen, o.serveOptions);
        if (o.sessionMinutes < 1) throw UsageError("--session-minutes must be at least 1");
        o.serveOptions.idle = std::chrono::minutes(o.sessionMinutes);
        return RunServe(o.serveOptions);
    }
    if (*o.add) {
        auto role = ParseRole(o.role);
        if (!role) throw UsageError("--role must be analyst, approver or admin, got '" + o.role + "'");
        if (!ValidUserName(o.name))
            throw UsageError("user name '" + o.name + "' is not valid: use 1 to 20 letters, digits, '.', '_' or '-'");
        auto be = OpenUsers(o.db);
        std::string password = ReadPassword("password for " + o.name + ": ");
        CheckNewPassword(password);
        if (isatty(STDIN_FILENO) && ReadPassword("again: ") != password) throw UsageError("the two passwords differ");
        AddUser(*be, o.name, *role, password);
        std::cout << "added user " << o.name << " (" << RoleName(*role) << ")\n";
        return 0;
    }
    if (*o.list) {
        auto be = OpenUsers(o.db);
        std::cout << "user|role|created\n";
        for (const auto& u : ListUsers(*be)) std::cout << u.name << "|" << RoleName(u.role) << "|" << u.created << "\n";
        return 0;
    }
    if (*o.remove) {
        auto be = OpenUsers(o.db);
        if (!RemoveUser(*be, o.name)) throw UsageError("there is no user '" + o.name + "'");
        std::cout << "removed user " << o.name << "\n";
        return 0;
    }
    return -1;
}

}  // namespace frtgn::web
