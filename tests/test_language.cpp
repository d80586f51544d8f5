// The language frtgn speaks: both catalogs have every message of the
// sources with the same placeholders; the language is found from the
// environment (also for a locale the machine does not have) and from a
// browser's Accept-Language; figures and dates for people; refusals name
// options on the command line and controls on the page; the command line
// refuses in the user's language and its summary line stays.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "cli_harness.h"
#include "app/refusal.h"
#include "platform/language.h"

namespace frtgn::test {
namespace {

// The message ids of the sources, as the build lists them (frtgn.pot).
std::vector<std::string> SourceMessageIds() {
    // A missing file is reported with EXPECT because the ASSERT macros return without a value and
    // cannot be used in a function that returns one. Reading then yields no ids, and the caller
    // stops at its check for an empty list.
    std::ifstream in(FRTGN_POT);
    EXPECT_TRUE(in) << "no " << FRTGN_POT;
    std::vector<std::string> ids;
    std::string line, id;
    bool inId = false;
    // Drops the first and last characters, the quotes, and resolves the escapes between them. The
    // test i + 2 < s.size() keeps a backslash just before the closing quote from taking that quote
    // as its escaped character.
    auto unquote = [](const std::string& s) {
        std::string out;
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            if (s[i] == '\\' && i + 2 < s.size()) {
                const char c = s[++i];
                // Apart from \n and \t, an escape yields the character after the backslash, which
                // covers \" and \\.
                out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
            } else {
                out += s[i];
            }
        }
        return out;
    };
    while (std::getline(in, line)) {
        if (line.rfind("msgid ", 0) == 0) {
            id = unquote(line.substr(6));
            inId = true;
        } else if (inId && !line.empty() && line[0] == '"') {
            // A long id is spread over several quoted lines, often after an empty first one, and
            // the pieces are joined with nothing between them.
            id += unquote(line);
        } else if (inId) {
            // The id is complete at the first line that is not a quoted continuation, normally its
            // msgstr. The header entry of the file has an empty id and is skipped. With inId
            // false, the quoted lines of a msgstr are not added to an id.
            if (!id.empty()) ids.push_back(id);
            inId = false;
        }
    }
    return ids;
}

// A set, so a translation may put the placeholders in another order or repeat one, but may not
// drop, add or rename any. "{year} must be 4 digits, got '{value}'" gives value and year.
std::set<std::string> Placeholders(const std::string& text) {
    std::set<std::string> names;
    static const std::regex placeholder(R"(\{([a-z_A-Z]*)\})");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1]);
    return names;
}

TEST(Catalogs, EveryMessageOfTheSourcesHasBothLanguagesTextsWithItsPlaceholders) {
    const auto ids = SourceMessageIds();
    ASSERT_FALSE(ids.empty());
    for (Language language : {Language::Spanish, Language::English}) {
        SCOPED_TRACE(LanguageCode(language));
        std::map<std::string, std::string> texts;
        for (auto& [id, text] : CatalogEntries(language)) texts[id] = text;
        for (const auto& id : ids) {
            auto it = texts.find(id);
            if (it == texts.end()) {
                // Not fatal, so one run names every id that lacks a text. English needs its
                // entries too, although its texts may equal the ids.
                ADD_FAILURE() << "no text for \"" << id << "\" (run scripts/update_po.sh and translate)";
                continue;
            }
            EXPECT_EQ(Placeholders(it->second), Placeholders(id)) << id << "\n -> " << it->second;
        }
    }
    // a Spanish text is Spanish: the catalog is not the English one twice
    EXPECT_STREQ(Translate(Language::Spanish, "Payroll type"), "Tipo de nómina");
    EXPECT_STREQ(Translate(Language::English, "Payroll type"), "Payroll type");
}

// Sets the locale variables for one case, unsetting the others.
class Environment {
public:
    // Each value is copied before unsetenv, which may invalidate the pointer from getenv. Clearing
    // all four names first keeps the locale of the machine out of the case. Names in values should
    // be among kNames, since others would not be put back.
    explicit Environment(const std::map<std::string, std::string>& values) {
        for (const char* name : kNames) {
            if (const char* v = std::getenv(name)) saved_[name] = v;
            unsetenv(name);
        }
        for (const auto& [name, value] : values) setenv(name.c_str(), value.c_str(), 1);
    }
    // All four are cleared before the saved ones return; otherwise a variable that the case set
    // and the machine did not have would stay for later tests.
    ~Environment() {
        for (const char* name : kNames) unsetenv(name);
        for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::string> saved_;
};

TEST(Language, FoundFromTheEnvironmentEvenForALocaleTheMachineLacks) {
    struct Case {
        std::map<std::string, std::string> env;
        Language expected;
    };
    // The cases fix the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG. An empty variable counts as not
    // set, letter case does not matter, and a language without a catalog, such as fr, ends in
    // English.
    const std::vector<Case> cases = {
        {{}, Language::English},
        {{{"LANG", "C.UTF-8"}}, Language::English},
        {{{"LANG", "es_CO.UTF-8"}}, Language::Spanish},  // not installed here: still Spanish
        {{{"LANG", "fr_FR.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "es"}, {"LANG", "C.UTF-8"}}, Language::Spanish},
        {{{"LANGUAGE", "fr:es_CO:en"}}, Language::Spanish},  // the first of the list frtgn speaks
        {{{"LANGUAGE", "en"}, {"LANG", "es_CO.UTF-8"}}, Language::English},
        {{{"LC_ALL", "C"}, {"LANG", "es_CO.UTF-8"}}, Language::English},  // LC_ALL overrides LANG
        {{{"LC_MESSAGES", "es_ES@euro"}, {"LANG", "en_US.UTF-8"}}, Language::Spanish},
        {{{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "ES_co"}}, Language::Spanish},
    };
    for (const auto& c : cases) {
        // Lives for one pass of the loop, so the variables are restored before the next case sets
        // its own.
        Environment env(c.env);
        std::string shown;
        for (const auto& [k, v] : c.env) shown += k + "=" + v + " ";
        EXPECT_EQ(LanguageFromEnvironment(), c.expected) << shown;
    }
}

TEST(Language, OfABrowserIsItsMostPreferredOneFrtgnSpeaksSpanishOtherwise) {
    // The weight decides, not the position: es with 0.7 wins over en with 0.5 although en comes
    // first. A language frtgn does not speak is passed over, so "de, en-GB;q=0.8" gives English.
    const std::vector<std::pair<std::string, Language>> cases = {
        {"", Language::Spanish},
        {"fr-FR,fr;q=0.9", Language::Spanish},
        {"es-CO,es;q=0.9,en;q=0.8", Language::Spanish},
        {"en-US,en;q=0.9", Language::English},
        {"fr;q=0.9, en;q=0.5, es;q=0.7", Language::Spanish},
        {"de, en-GB;q=0.8", Language::English},
    };
    for (const auto& [header, expected] : cases) EXPECT_EQ(LanguageFromAcceptLanguage(header), expected) << header;
}

TEST(Language, FiguresAndDatesForPeopleHaveOneFormPerLanguage) {
    const Language es = Language::Spanish, en = Language::English;
    EXPECT_EQ(WholeForPeople(683141909, es), "683.141.909");
    EXPECT_EQ(WholeForPeople(683141909, en), "683,141,909");
    EXPECT_EQ(WholeForPeople(-1000, es), "-1.000");
    EXPECT_EQ(WholeForPeople(999, es), "999");
    EXPECT_EQ(WholeForPeople(0, en), "0");
    EXPECT_EQ(DecimalForPeople(875485.455, 2, es), "875.485,46");  // halves away from zero
    EXPECT_EQ(DecimalForPeople(-1234.5, 2, en), "-1,234.50");
    // The sign is dropped when the figure rounds to zero, so no "-0,00" is shown.
    EXPECT_EQ(DecimalForPeople(-0.001, 2, es), "0,00");
    EXPECT_EQ(DecimalForPeople(2871, 0, es), "2.871");
    EXPECT_EQ(DateForPeople("20240401", es), "01/04/2024");
    EXPECT_EQ(DateForPeople("2024-04-01", es), "01/04/2024");
    EXPECT_EQ(DateForPeople("2026-12-31 14:49:41", es), "31/12/2026 14:49:41");
    EXPECT_EQ(DateForPeople("20240401", en), "2024-04-01");
    EXPECT_EQ(DateForPeople("not a date", es), "not a date");
    // A text that does not have one of the expected forms comes back unchanged; here month and day
    // lack their zeros.
    EXPECT_EQ(DateForPeople("2024-4-1", es), "2024-4-1");
    EXPECT_EQ(PeriodForPeople("2024", "04", "01", es), "periodo 01 de abril de 2024");
    EXPECT_EQ(PeriodForPeople("2024", "04", "01", en), "period 01 of April 2024");
}

TEST(Refusals, NameOptionsOnTheCommandLineAndControlsOnThePageInTheirLanguage) {
    // {value} comes from the list, while {year} is not in it and is filled with the name of the
    // control: --year for options, the label for the page. what() gives the English text with
    // options.
    const UsageError e(Refusal{N_("{year} must be 4 digits, got '{value}'"), Control::Year, {{"value", "20x4"}}});
    EXPECT_STREQ(e.what(), "--year must be 4 digits, got '20x4'");
    EXPECT_EQ(e.Text(Language::Spanish, Naming::Options), "--year debe tener 4 cifras; se recibió '20x4'");
    EXPECT_EQ(e.Text(Language::Spanish, Naming::Controls), "\"Año\" debe tener 4 cifras; se recibió '20x4'");
    EXPECT_EQ(e.Text(Language::English, Naming::Controls), "\"Year\" must be 4 digits, got '20x4'");
    EXPECT_STREQ(ControlKey(e.control()), "year");
    // a value holding braces is shown as it is, never read as a placeholder
    const UsageError braces(Refusal{N_("{control} is required"), Control::Replace, {{"value", "{year}"}}});
    EXPECT_EQ(braces.Text(Language::Spanish, Naming::Controls), "falta \"Reemplazarlas\"");
    // The fourth member is a wording for the page. Naming::Controls uses it in place of the first,
    // which stays for the command line.
    const UsageError table(Refusal{N_("employee '{value}' is not in table EMP"), Control::Employee,
                                   {{"value", "E{9}"}}, N_("{employees}: there is no employee '{value}'")});
    EXPECT_EQ(table.Text(Language::Spanish, Naming::Options), "el empleado 'E{9}' no está en la tabla EMP");
    EXPECT_EQ(table.Text(Language::Spanish, Naming::Controls), "\"Solo estos empleados\": no existe el empleado 'E{9}'");
    // a message already in its words is shown as it is
    EXPECT_EQ(UsageError("plain").Text(Language::Spanish, Naming::Controls), "plain");
}

TEST(CliLanguage, RunRefusesInTheUsersLanguageAndTheSummaryLineStays) {
    using namespace clitest;
    TempDir dir;
    Company c(dir);
    struct Case {
        std::map<std::string, std::string> env;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {{{"LANGUAGE", "es"}}, "frtgn: --year debe tener 4 cifras; se recibió 'abc'\n"},
        {{{"LANG", "es_CO.UTF-8"}}, "frtgn: --year debe tener 4 cifras; se recibió 'abc'\n"},
        {{{"LANGUAGE", "en"}, {"LANG", "es_CO.UTF-8"}}, "frtgn: --year must be 4 digits, got 'abc'\n"},
        {{{"LANG", "C.UTF-8"}}, "frtgn: --year must be 4 digits, got 'abc'\n"},
    };
    for (const auto& k : cases) {
        // Changes the variables of the test process itself, from which the frtgn started below
        // takes its language.
        Environment env(k.env);
        SCOPED_TRACE(k.refusal);
        auto args = RunArgs(c.path, "RET1", {"--headless", "--dry-run"});
        std::vector<std::string> bad = args;
        // The bound i + 1 keeps the value after --year within the list. args itself stays good for
        // the second run.
        for (size_t i = 0; i + 1 < bad.size(); ++i)
            if (bad[i] == "--year") bad[i + 1] = "abc";
        Result refused = Frtgn(bad, dir.path());
        EXPECT_EQ(refused.status, 2);
        // The whole of stderr is compared, so a further line in any language would fail.
        EXPECT_EQ(refused.err, k.refusal);
        Result ran = Frtgn(args, dir.path());
        ASSERT_EQ(ran.status, 0) << ran.all();
        // The same English line is expected under all four environments. The dry run stores no
        // novelties, so the figures do not change from one pass to the next.
        EXPECT_EQ(ran.out, "dry run: 4 novelties would be written, value 54000, hours 0\n");
    }
}

}  // namespace
}  // namespace frtgn::test
