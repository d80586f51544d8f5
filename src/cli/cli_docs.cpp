// Help footers, bash completion and the man page of the command line.
#include "cli/cli_docs.h"

#include "app/table_import.h"
#include "backend/table_layout.h"
#include "platform/language.h"

#include <CLI/CLI.hpp>
#include <map>
#include <vector>

namespace frtgn {

namespace {

// Kept outside the map because the footer of the program shows it as well as the footer of run.
const char* const kRunExample =
    "frtgn run --db company.db --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 04 "
    "--period 01 --headless";

// One example per command: what a payroll administrator types first.
const std::map<std::string, std::vector<std::string>>& Examples() {
    // The keys are names as typed after "frtgn". AddHelpFooters looks up the commands directly
    // under the program, while ManPage looks up full names such as "user add"; a name without an
    // entry just gets no example. The examples are commands to type, so they are not translated.
    static const std::map<std::string, std::vector<std::string>> examples{
        {"init", {"frtgn init --db company.db"}},
        {"demo", {"frtgn demo --db sample.db"}},
        {"run",
         {kRunExample,
          "frtgn run --db company.db --process RET1 --payroll-type 01 --payroll-class 01 "
          "--year 2024 --month 04 --period 01 --destination Disco --file retro.pdf --dry-run"}},
        {"explain",
         {"frtgn explain --db company.db --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 "
          "--month 04 --period 01 --employee E00012"}},
        {"runs", {"frtgn runs --db company.db --format json"}},
        {"trace", {"frtgn trace --db company.db --run 3"}},
        {"novelties",
         {"frtgn novelties --db company.db --run 3 --summary",
          "frtgn novelties --db company.db --run 3 --format csv > run3.csv"}},
        {"undo", {"frtgn undo --db company.db --run 3"}},
        {"check", {"frtgn check --db company.db", "frtgn check --db company.db --process RET1"}},
        {"help", {"frtgn help run"}},
        {"serve", {"frtgn serve --db company.db"}},
        {"user", {"frtgn user add ana --role analyst --db company.db"}},
        {"import",
         {"frtgn import --db company.db --table hsl salaries.csv",
          "frtgn import --db company.db --table emp employees.csv --replace"}},
        {"export", {"frtgn export --db company.db --table liq > payments.csv"}},
        {"completion", {"frtgn completion bash > ~/.local/share/bash-completion/completions/frtgn"}},
        {"manpage", {"frtgn manpage > frtgn.1 && man ./frtgn.1"}},
    };
    return examples;
}

// The exit statuses, as every command keeps them.
std::vector<std::pair<std::string, std::string>> ExitStatuses() {
    // Made anew at each call and not kept static, so the meanings follow the language in force.
    // 130 and 143 are the shell's convention of 128 plus the signal number: 2 for SIGINT, 15 for
    // SIGTERM.
    return {
        {"0", _("done: a run completed (its novelties, register row and files are written)")},
        {"1",
         _("a failure during the work: a run stopped by a refused statement or another error (its novelties "
         "rolled back), the database lost or full midway; check: problems found")},
        {"2",
         _("bad usage or bad input, or a database that cannot be used as given (a missing file, a folder, not a "
         "database, read-only, locked after --wait, a PostgreSQL server not running, unreachable or refusing "
         "the login): the message names it; nothing was written")},
        {"3", _("the run was cancelled")},
        {"130",
         _("the run was stopped by SIGINT (Ctrl-C) at the next employee: its novelties rolled back, the "
         "register says \"stopped\", no partial file left")},
        {"143", _("the same for SIGTERM")},
    };
}

// Values an option takes, for completion.
const std::map<std::string, std::string>& OptionWords() {
    // The keys carry their dashes and hold for every command that has the option. The words are
    // separated by spaces because bash and fish both split the list there.
    static const std::map<std::string, std::string> words{
        {"--destination", "Pantalla Impresora Disco Archivo MetaFile"},
        {"--format", "table csv json"},
        {"--role", "analyst approver admin"},
    };
    return words;
}

// The tables a command takes: import those it loads (never one frtgn
// writes itself), export every table.
std::string TableWords(bool import) {
    // `why` is filled by the two functions when they refuse a table; a refusal here only leaves
    // the name out, so the reason is dropped.
    std::string names, why;
    for (const TableDef& t : schemaTables())
        if (import ? ImportableTable(t.name, why) != nullptr : ExportableTable(t.name, why) != nullptr)
            names += (names.empty() ? "" : " ") + t.name;
    return names;
}

// Lists the visible commands whether or not they were given on this command line, which is why a
// filter is passed. An empty group marks a hidden command, and it is kept out of the completions
// and the man page.
std::vector<const CLI::App*> Commands(const CLI::App& app) {
    return app.get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); });
}

// The commands and the commands under them ("user add"), with their names.
std::vector<std::pair<std::string, const CLI::App*>> AllCommands(const CLI::App& app, const std::string& prefix = "") {
    std::vector<std::pair<std::string, const CLI::App*>> all;
    for (const CLI::App* c : Commands(app)) {
        all.emplace_back(prefix + c->get_name(), c);
        // Each command comes directly before those under it, and the prefix grows on the way down:
        // "user" is followed by "user add". ManPage prints its sections in this order.
        for (auto& sub : AllCommands(*c, prefix + c->get_name() + " ")) all.push_back(std::move(sub));
    }
    return all;
}

// What may follow a command: the commands under it, then its options.
std::vector<std::string> LongNames(const CLI::App& cmd) {
    std::vector<std::string> names;
    for (const CLI::App* c : Commands(cmd)) names.push_back(c->get_name());
    for (const CLI::Option* o : cmd.get_options())
        for (const auto& n : o->get_lnames()) names.push_back("--" + n);
    return names;
}

std::string Join(const std::vector<std::string>& words, const std::string& sep = " ") {
    std::string s;
    for (const auto& w : words) s += (s.empty() ? "" : sep) + w;
    return s;
}

// A text as roff prints it: backslashes and dashes escaped, no line taken
// for a request.
std::string Roff(const std::string& text) {
    std::string out;
    // Starts true so that the first character is guarded like one after a newline. A dot or quote
    // there would make roff take the line for a request and drop it; \& prints nothing but moves
    // the character off the line's start, so ".x" becomes "\&.x".
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        // Each character of the input is looked at once, so the backslashes added here are not
        // escaped again: "--db" becomes "\-\-db" and a single backslash becomes "\e".
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// Changes the usage line alone; the rest of the help is laid out by CLI11's own formatter.
class Formatter : public CLI::Formatter {
public:
    // A command has a parent and gets the program's name put before its own, as in "frtgn undo".
    // The program itself has none and keeps the name it was passed.
    std::string make_usage(const CLI::App* app, std::string name) const override {
        if (app->get_parent() != nullptr) name = "frtgn " + app->get_name();
        return CLI::Formatter::make_usage(app, name);
    }
};

}  // namespace

void NameInHelp(CLI::App& app) {
    // Without a name set here, CLI11 would take argv[0] and the help would show the path the
    // program was started by.
    app.name("frtgn");
    app.formatter(std::make_shared<Formatter>());
}

void AddHelpFooters(CLI::App& app) {
    // what each option's value is, in the usage's words
    static const std::map<std::string, std::string> values{
        {"db", "DB"},     {"process", "CODE"},   {"payroll-type", "TYPE"}, {"payroll-class", "CLASS"},
        {"year", "YYYY"}, {"month", "MM"},       {"period", "PP"},         {"app-path", "DIR"},
        {"user", "NAME"}, {"company", "NAME"},   {"destination", "NAME"},  {"file", "PATH"},
        {"copies", "N"},  {"font", "FACE,SIZE"}, {"employee", "CODE"},     {"employees", "N"},
        {"seed", "N"},    {"run", "N"},          {"format", "FORMAT"},
    };
    // First pass: the word shown for each option's value. Only the first long name is looked up,
    // so an option has to be listed in `values` under that one. Positional arguments have no long
    // name and are skipped, as operator[] on their empty list would be out of range.
    for (CLI::App* cmd : app.get_subcommands([](CLI::App*) { return true; }))
        for (CLI::Option* o : cmd->get_options([](CLI::Option*) { return true; }))
            if (!o->get_lnames().empty())
                if (auto v = values.find(o->get_lnames()[0]); v != values.end()) o->type_name(v->second);
    for (CLI::App* cmd : app.get_subcommands([](CLI::App*) { return true; })) {
        auto it = Examples().find(cmd->get_name());
        if (it == Examples().end() || !cmd->get_footer().empty()) continue;  // a command may bring its own
        std::string footer = std::string(it->second.size() > 1 ? _("Examples:") : _("Example:")) + "\n";
        for (const auto& e : it->second) footer += "  " + e + "\n";
        cmd->footer(footer);
    }
    // The program's own footer is joined from an example, two hints and the exit statuses; the
    // last are the same list the man page prints.
    std::string footer = std::string(_("Example:")) + "\n  " + kRunExample + "\n\n" +
                         _("`frtgn help COMMAND` (or `frtgn COMMAND --help`) describes a command.") + "\n\n" +
                         _("FRTGN_DB gives --db to every command that does not name it.") + "\n\n" +
                         _("Exit status:") + "\n";
    for (const auto& [code, meaning] : ExitStatuses())
        footer += "  " + code + std::string(5 - code.size(), ' ') + meaning + "\n";
    app.footer(footer);
}

std::string BashCompletion(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* c : Commands(app)) names.push_back(c->get_name());
    // The script first finds the command, the first word without a leading dash, and leaves its
    // position in `i`. It then completes the value of an option if the word before the cursor is
    // one, and returns. Otherwise it offers what may follow the command. An option whose value
    // needs its own completion therefore belongs in the first case, before the one on $cmd.
    std::string s =
        "# bash completion for frtgn (made by `frtgn completion bash`)\n"
        "_frtgn() {\n"
        "    local cur prev cmd i\n"
        "    cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
        "    prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "    cmd=\"\"\n"
        "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
        "        case \"${COMP_WORDS[i]}\" in -*) ;; *) cmd=\"${COMP_WORDS[i]}\"; break ;; esac\n"
        "    done\n"
        "    case \"$prev\" in\n"
        // the web host's companion file beside an SQLite database is not one
        "        --db) COMPREPLY=($(compgen -f -- \"$cur\" | grep -v -- '-web$')); return ;;\n"
        "        --file | --app-path) COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n"
        "        --table)\n"
        "            if [ \"$cmd\" = import ]; then COMPREPLY=($(compgen -W \"" +
        TableWords(true) +
        "\" -- \"$cur\"))\n"
        "            else COMPREPLY=($(compgen -W \"" +
        TableWords(false) +
        "\" -- \"$cur\")); fi\n"
        "            return ;;\n";
    // The words are placed between double quotes without escaping, so an entry of OptionWords must
    // hold no quote, dollar sign or backquote.
    for (const auto& [option, words] : OptionWords())
        s += "        " + option + ") COMPREPLY=($(compgen -W \"" + words + "\" -- \"$cur\")); return ;;\n";
    // An empty $cmd means no command has been typed yet, so the command names are offered.
    s += "    esac\n"
         "    case \"$cmd\" in\n"
         "        \"\") COMPREPLY=($(compgen -W \"" +
         Join(names) + " --help --version\" -- \"$cur\")) ;;\n";
    auto reply = [](const std::vector<std::string>& words) {
        return "COMPREPLY=($(compgen -W \"" + Join(words) + "\" -- \"$cur\"))";
    };
    for (const CLI::App* c : Commands(app)) {
        if (c->get_name() == "help") {
            s += "        help) " + reply(names) + " ;;\n";
            continue;
        }
        const auto subs = Commands(*c);
        if (subs.empty()) {
            s += "        " + c->get_name() + ") " + reply(LongNames(*c)) + " ;;\n";
            continue;
        }
        // a command with commands under it ("user add"): the options of the one given
        std::vector<std::string> subNames;
        for (const CLI::App* sub : subs) subNames.push_back(sub->get_name());
        // The generated loop starts after the command, at i + 1, and takes the first word that is
        // one of the subcommands. In "frtgn user add --" it finds "add" and offers that command's
        // options; with none typed yet, the last branch offers the subcommand names and the
        // options of the command itself.
        s += "        " + c->get_name() +
             ")\n"
             "            local sub=\"\" j\n"
             "            for ((j = i + 1; j < COMP_CWORD; j++)); do\n"
             "                case \"${COMP_WORDS[j]}\" in " +
             Join(subNames, " | ") +
             ") sub=\"${COMP_WORDS[j]}\"; break ;; esac\n"
             "            done\n"
             "            case \"$sub\" in\n";
        for (const CLI::App* sub : subs) s += "                " + sub->get_name() + ") " + reply(LongNames(*sub)) + " ;;\n";
        s += "                *) " + reply(LongNames(*c)) +
             " ;;\n"
             "            esac ;;\n";
    }
    // "-o default" makes bash fall back to file names when nothing matches, which is what
    // completes a positional file such as the one import reads.
    s += "    esac\n"
         "}\n"
         "complete -o default -F _frtgn frtgn\n";
    return s;
}

// The #compdef tag has to be the first line, as zsh looks for it there. bashcompinit has to run
// before the bash script, whose last line calls `complete`, a command zsh gets from that layer.
std::string ZshCompletion(const CLI::App& app) {
    // zsh runs the bash script through its bash completion layer
    return "#compdef frtgn\n"
           "# zsh completion for frtgn (made by `frtgn completion zsh`)\n"
           "autoload -U +X bashcompinit && bashcompinit\n" +
           BashCompletion(app);
}

std::string FishCompletion(const CLI::App& app) {
    // Inside single quotes fish gives a meaning to the backslash and the single quote alone, so
    // just these two are escaped: user's becomes 'user\'s'.
    auto quoted = [](const std::string& text) {
        std::string q = "'";
        for (char c : text) q += c == '\'' ? std::string("\\'") : c == '\\' ? std::string("\\\\") : std::string(1, c);
        return q + "'";
    };
    std::vector<std::string> names;
    for (const CLI::App* c : Commands(app)) names.push_back(c->get_name());
    // The -f turns file names off for the whole command; an option that takes a path turns them on
    // again with -F below.
    std::string s =
        "# fish completion for frtgn (made by `frtgn completion fish`)\n"
        "complete -c frtgn -f\n"
        "# an SQLite database, not the web host's companion file beside it\n"
        "function __frtgn_databases\n"
        "    __fish_complete_path (commandline -ct) | string match -v -r -- '-web$'\n"
        "end\n";
    for (const CLI::App* c : Commands(app))
        s += "complete -c frtgn -n '__fish_use_subcommand' -a " + c->get_name() + " -d " +
             quoted(c->get_description()) + "\n";
    s += "complete -c frtgn -n '__fish_seen_subcommand_from help' -a " + quoted(Join(names)) + "\n";
    // Writes one line per long option, valid while `condition` holds. `import` chooses which
    // tables --table offers: those that can be loaded, or those that can be exported.
    auto options = [&](const CLI::App& cmd, const std::string& condition, bool import) {
        for (const CLI::Option* o : cmd.get_options()) {
            if (o->get_lnames().empty() || o->get_lnames()[0] == "help") continue;
            const std::string name = o->get_lnames()[0];
            std::string line = "complete -c frtgn -n " + quoted(condition) + " -l " + name;
            // The order of the tests matters: names with their own completion come first, then
            // those with a word list, and last any option that needs a value. -x asks for a value
            // and offers no files, -r -F asks for one and does. A flag needs no value and matches
            // none of them, so it gets neither.
            if (name == "db")
                line += " -x -a '(__frtgn_databases)'";
            else if (name == "file" || name == "app-path")
                line += " -r -F";
            else if (name == "table")
                line += " -x -a " + quoted(TableWords(import));
            else if (auto w = OptionWords().find("--" + name); w != OptionWords().end())
                line += " -x -a " + quoted(w->second);
            else if (o->get_expected_min() > 0)
                line += " -x";
            s += line + " -d " + quoted(o->get_description()) + "\n";
        }
    };
    for (const CLI::App* c : Commands(app)) {
        const std::string seen = "__fish_seen_subcommand_from " + c->get_name();
        const auto subs = Commands(*c);
        if (subs.empty()) {
            options(*c, seen, c->get_name() == "import");
            continue;
        }
        std::vector<std::string> subNames;
        for (const CLI::App* sub : subs) subNames.push_back(sub->get_name());
        // Offers the subcommands only until one of them has been typed: for user the condition
        // reads "seen user; and not seen add ...", with fish's own function in place of "seen".
        const std::string none = seen + "; and not __fish_seen_subcommand_from " + Join(subNames);
        for (const CLI::App* sub : subs)
            s += "complete -c frtgn -n " + quoted(none) + " -a " + sub->get_name() + " -d " +
                 quoted(sub->get_description()) + "\n";
        // Options of a subcommand wait until both words are on the line. `import` is false because
        // import is a command of the first level.
        for (const CLI::App* sub : subs) options(*sub, seen + "; and __fish_seen_subcommand_from " + sub->get_name(), false);
    }
    return s;
}

std::string ManPage(const CLI::App& app) {
    // Descriptions and examples go through Roff, while requests such as .SH and .PP are added
    // outside it, or their dots would be escaped. A request counts only at the start of a line, so
    // each piece has to end with a newline.
    std::string s =
        ".TH FRTGN 1 \"\" \"frtgn 0.1\" \"" + std::string(_("User Commands")) + "\"\n" +
        ".SH " + _("NAME") + "\n" + "frtgn \\- " + Roff(_("global generation of retroactive pay")) + "\n" +
        ".SH " + _("SYNOPSIS") + "\n" + ".B frtgn\n" + ".I " + _("command") + "\n" + "[\\fI" + _("options") +
        "\\fR]\n" + ".SH " + _("DESCRIPTION") + "\n" + Roff(app.get_description()) + "\n.PP\n" +
        Roff(_("The concepts, their calculation types and parameters are described in docs/concepts.md, the "
               "database in docs/schema.md.")) +
        "\n.PP\n" + Roff(_("FRTGN_DB gives --db to every command that does not name it.")) + "\n" + ".SH " +
        _("COMMANDS") + "\n";
    for (const auto& [name, c] : AllCommands(app)) {
        s += ".SS \"frtgn " + name + "\"\n" + Roff(c->get_description()) + "\n";
        for (const CLI::Option* o : c->get_options()) {
            if (o->get_lnames().empty() || o->get_lnames()[0] == "help") continue;
            std::string names;
            for (const auto& n : o->get_lnames()) names += (names.empty() ? "" : ", ") + Roff("--" + n);
            s += ".TP\n.B " + names;
            // Only an option that needs a value shows the value's word, in italics; a flag prints
            // its name alone. The word is the one AddHelpFooters set, so that must have run on
            // `app` before.
            if (o->get_expected_min() > 0 && !o->get_type_name().empty())
                s += " \\fI" + Roff(o->get_type_name()) + "\\fR";
            s += "\n" + Roff(o->get_description()) + (o->get_required() ? _(" (required)") : "") + "\n";
        }
        auto it = Examples().find(name);
        if (it != Examples().end()) {
            s += ".PP\n" + std::string(it->second.size() > 1 ? _("Examples:") : _("Example:")) + "\n";
            // .nf and .fi switch off the filling of lines, so that a long example is not joined or
            // broken by the formatter and can be copied as it stands.
            for (const auto& e : it->second) s += ".IP\n.nf\n" + Roff(e) + "\n.fi\n";
        }
    }
    s += ".SH " + std::string(_("EXIT STATUS")) + "\n";
    for (const auto& [code, meaning] : ExitStatuses()) s += ".TP\n.B " + code + "\n" + Roff(meaning) + "\n";
    s += ".SH " + std::string(_("SEE ALSO")) + "\n" +
         Roff(_("docs/command-line.md, docs/concepts.md and docs/schema.md in the frtgn sources.")) + "\n";
    return s;
}

}  // namespace frtgn
