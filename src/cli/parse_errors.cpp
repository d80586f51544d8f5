// The argument parser's refusals and help words in the user's language.
#include "cli/parse_errors.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <regex>

#include "platform/language.h"
#include "platform/values.h"

namespace frtgn {

namespace {

// The command the parse was in: the deepest one given.
const CLI::App* GivenCommand(const CLI::App& app) {
    // Walks down from the program, one level per turn. Called without a filter, get_subcommands()
    // holds the commands found on the command line, not those defined, so an empty list ends the
    // walk; with no command given the result is `app` itself, which ParseErrorText relies on.
    const CLI::App* at = &app;
    for (;;) {
        const auto given = at->get_subcommands();
        if (given.empty()) return at;
        at = given.front();
    }
}

// The first long name stands for the option; one without a long name goes by the name the parser
// gives it.
std::string OptionName(const CLI::Option* o) {
    if (!o->get_lnames().empty()) return "--" + o->get_lnames()[0];
    return o->get_name();
}

// "--db", "--db and --year", "--db, --year and --month".
std::string ListForPeople(const std::vector<std::string>& items, const char* last = nullptr) {
    std::string s;
    for (size_t i = 0; i < items.size(); ++i) {
        // The joining word goes before the final item alone, commas elsewhere; `last` replaces
        // "and", as where the items are alternatives joined by "or".
        if (i > 0) s += i + 1 == items.size() ? (last ? last : _(" and ")) : ", ";
        s += items[i];
    }
    return s;
}

std::string Missing(const CLI::App& cmd) {
    std::vector<std::string> missing;
    // The parser's own message need not name every missing option, so the command's options are
    // gone through again. A value taken from the environment counts too, so --db is not listed
    // when FRTGN_DB supplied it.
    for (const CLI::Option* o : cmd.get_options())
        if (o->get_required() && o->count() == 0) missing.push_back(OptionName(o));
    // Empty tells ParseErrorText that no option of this command is missing, and it then turns to
    // the parser's message.
    if (missing.empty()) return "";
    if (missing.size() == 1) return Say(N_("{option} is required"), fmt::arg("option", missing[0]));
    return Say(N_("these are required: {options}"), fmt::arg("options", ListForPeople(missing)));
}

// `reversed`: the words as the parser lists them, last first.
std::string NotExpected(const CLI::App& cmd, const std::string& reversed) {
    std::vector<std::string> given;
    // Puts the words back in typed order by inserting each at the front: "b a" gives "b" from 0 to
    // 1, then "a" from 2 to 3, and ends at 4 with a, b. The `<=` lets even an empty string yield
    // one (empty) word, so given.front() below is valid.
    for (size_t at = 0; at <= reversed.size();) {
        const size_t end = std::min(reversed.find(' ', at), reversed.size());
        given.insert(given.begin(), reversed.substr(at, end - at));
        at = end + 1;
    }
    std::string words;
    for (const auto& w : given) words += (words.empty() ? "" : " ") + w;
    // an option of the command mistyped: the nearest one
    std::vector<std::string> options;
    for (const CLI::Option* o : cmd.get_options())
        for (const auto& n : o->get_lnames()) options.push_back("--" + n);
    std::string near;
    // Only the first word is looked up. Without leading dashes it is compared with the command
    // names, and then only when it stands alone; several such words get no suggestion.
    if (given.front().rfind("--", 0) == 0) near = NearestWord(given.front(), options);
    else if (given.size() == 1) near = NearestWord(given.front(), CommandNames(cmd));
    std::string text = Say(N_("not expected here: {words}"), fmt::arg("words", words));
    if (!near.empty()) text += Say(N_("; did you mean {word}?"), fmt::arg("word", near));
    return text;
}

}  // namespace

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // With a filter, get_subcommands goes through all defined commands, given or not. An empty
    // group is how CLI11 hides a command from the help, so hidden ones are neither listed nor
    // suggested.
    for (const CLI::App* c : app.get_subcommands([](const CLI::App* s) { return !s->get_group().empty(); }))
        names.push_back(c->get_name());
    return names;
}

CLI::Validator WholeBetween(int64_t lo, int64_t hi) {
    return CLI::Validator(
        [lo, hi](std::string& input) -> std::string {
            // Number of characters stoll consumed; it must equal the input's length, so "12x" (2
            // of 3) is refused rather than read as 12.
            size_t used = 0;
            long long v = 0;
            try {
                v = std::stoll(input, &used);
            } catch (const std::exception&) {
                // Text without a number and a number too big for long long both end here, and 0
                // leads to the first refusal.
                used = 0;
            }
            if (used == 0 || used != input.size())
                return Say(N_("'{value}' is not a whole number"), fmt::arg("value", input));
            // Both limits are allowed: with 1 to 12, 12 passes and 13 is refused.
            if (v < lo || v > hi)
                return Say(N_("{value} is not from {low} to {high}"), fmt::arg("value", v), fmt::arg("low", lo),
                           fmt::arg("high", hi));
            return "";
        },
        "N");
}

CLI::Validator OneOf(std::vector<std::string> words) {
    return CLI::Validator(
        [words](std::string& input) -> std::string {
            // The match is exact, upper and lower case included. An empty result means accepted;
            // other text becomes the parser's error message.
            if (std::find(words.begin(), words.end(), input) != words.end()) return "";
            std::vector<std::string> quoted;
            for (const auto& w : words) quoted.push_back(w);
            return Say(N_("'{value}' is not one of {words}"), fmt::arg("value", input),
                       fmt::arg("words", ListForPeople(quoted, _(" or "))));
        },
        "");
}

void FinishCommands(CLI::App& app) {
    for (CLI::App* c : app.get_subcommands([](CLI::App*) { return true; })) {
        // "Subcommands" is CLI11's default group, so a command put in a group of its own, or
        // hidden, keeps it.
        if (c->get_group() == "Subcommands") c->group(_("Subcommands"));
        if (CLI::Option* db = c->get_option_no_throw("--db")) db->envname("FRTGN_DB");
        // the help flag a command takes from its parent is in the parser's own group
        if (CLI::Option* help = c->get_help_ptr()) help->group(_("Options"));
        // Commands nested under this one get the same treatment, at any depth.
        FinishCommands(*c);
    }
}

std::string NotACommand(std::string_view given, const std::vector<std::string>& commands) {
    const std::string near = NearestWord(given, commands);
    if (!near.empty())
        return Say(N_("'{given}' is not a command; did you mean '{command}'? (frtgn --help lists them)"),
                   fmt::arg("given", given), fmt::arg("command", near));
    return Say(N_("'{given}' is not a command (frtgn --help lists them)"), fmt::arg("given", given));
}

std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& e) {
    const CLI::App& cmd = *GivenCommand(app);
    // Kept in a named string because the matches in `m` point into it. The tests below depend on
    // CLI11's English wording; a message that fits none of them is returned unchanged.
    const std::string what = e.what();
    std::smatch m;
    if (dynamic_cast<const CLI::RequiredError*>(&e)) {
        // CLI11 uses the same error type for a missing command and a missing option, so the text
        // tells them apart.
        if (what == "A subcommand is required") {
            if (&cmd == &app) return _("a command is required");
            return Say(N_("a command is required after {command}: {commands}"), fmt::arg("command", cmd.get_name()),
                       fmt::arg("commands", ListForPeople(CommandNames(cmd), _(" or "))));
        }
        if (std::string text = Missing(cmd); !text.empty()) return text;
        if (std::regex_match(what, m, std::regex("(.+) is required")))
            return Say(N_("{option} is required"), fmt::arg("option", m[1].str()));
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&e) &&
        std::regex_match(what, m, std::regex("The following arguments? (?:was|were) not expected: (.*)")))
        return NotExpected(cmd, m[1].str());
    // For example "Could not convert: --year = abc" gives the option --year and the value abc.
    if (dynamic_cast<const CLI::ConversionError*>(&e) &&
        std::regex_match(what, m, std::regex("Could not convert: (\\S+) = (.*)")))
        return Say(N_("{option} takes a whole number, not '{value}'"), fmt::arg("option", m[1].str()),
                   fmt::arg("value", m[2].str()));
    if (dynamic_cast<const CLI::ExcludesError*>(&e) && std::regex_match(what, m, std::regex("(\\S+) excludes (\\S+)")))
        return Say(N_("{option} and {other} cannot go together"), fmt::arg("option", m[1].str()),
                   fmt::arg("other", m[2].str()));
    // One type covers too many values and too few; only the text distinguishes them.
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&e)) {
        if (std::regex_match(what, m, std::regex("(\\S+): At Most 1 required but received \\d+")))
            return Say(N_("{option} is given more than once"), fmt::arg("option", m[1].str()));
        if (std::regex_match(what, m, std::regex("(\\S+): \\d+ required .* missing")))
            return Say(N_("{option} needs a value"), fmt::arg("option", m[1].str()));
    }
    // our own validators' messages are said in the user's language already
    return what;
}

void SayHelpInTheUsersLanguage(CLI::App& app) {
    auto f = app.get_formatter();
    f->label("Usage", _("Usage"));
    f->label("OPTIONS", _("OPTIONS"));
    f->label("SUBCOMMAND", _("SUBCOMMAND"));
    f->label("SUBCOMMANDS", _("SUBCOMMANDS"));
    f->label("REQUIRED", _("REQUIRED"));
    f->label("Positionals", _("Positionals"));
    f->label("Excludes", _("Excludes"));
    f->label("Needs", _("Needs"));
    f->label("Env", _("Env"));
    // New options copy these defaults when they are created, so this comes before the help flag is
    // made anew below and before commands, which copy their parent's defaults, are added.
    app.option_defaults()->group(_("Options"));
    app.set_help_flag("-h,--help", _("Print this help message and exit"));
}

}  // namespace frtgn
