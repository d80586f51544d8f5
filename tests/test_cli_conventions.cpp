// The command line's conventions: every command's help has an example and
// speaks the user's words (no table or variable names), `frtgn help CMD`
// is `frtgn CMD --help`, parser errors say "frtgn:" and point to the help
// (exit 2), `frtgn --help` lists the exit statuses, and the bash completion
// and the man page made at build time cover every command and option.
#include <nlohmann/json.hpp>
#include <regex>

#include "cli_harness.h"

namespace frtgn::clitest {
namespace {

using Args = std::vector<std::string>;

// The commands `frtgn --help` lists: a command added later is held to the
// same conventions.
std::vector<std::string> Commands() {
    // Runs the binary for its help and keeps the block from "Subcommands:" to the next blank line.
    // If that heading were gone, find() would give npos and substr would throw std::out_of_range.
    TempDir dir;
    Result top = Frtgn({"--help"}, dir.path());
    std::vector<std::string> names;
    std::string list = top.out.substr(top.out.find("\nSubcommands:\n"));
    list = list.substr(0, list.find("\n\n", 1));
    std::smatch m;
    // Exactly two spaces, a lower-case word and a space mark a command; a line indented deeper
    // does not match. The names keep the order of the help, which the bash completion test
    // compares exactly. m points into rest, so the body has to copy m[1] before the loop step
    // replaces rest with the text after the match.
    for (std::string rest = list; std::regex_search(rest, m, std::regex("\n  ([a-z]+) ")); rest = m.suffix())
        names.push_back(m[1]);
    return names;
}
// Filled during static initialization, outside any test, so an exception out of Commands() ends
// the whole test program instead of failing one test.
const std::vector<std::string> kCommands = Commands();

TEST(CliConventions, EveryHelpHasAnExampleInUserWords) {
    TempDir dir;
    // internal names: record variables, table.column, table names
    const std::regex internal("GLO:|SYF:|CPR\\.|PRT\\.|\\b(NVN|RNV|RUN|RRU|CFG|VSV|VCP|EMP|PRT|CPR|HSL)\\b");
    // Guards the loops over kCommands here and in the later tests: with an empty list they would
    // pass without checking anything. Nine is a lower bound, so new commands need no change here.
    ASSERT_GE(kCommands.size(), 9u) << testing::PrintToString(kCommands);
    for (const auto& cmd : kCommands) {
        Result h = Frtgn({cmd, "--help"}, dir.path());
        ASSERT_EQ(h.status, 0) << cmd << h.all();
        // The blank or newline after the name makes it a whole word: for "run", an example that
        // begins "frtgn runs" does not count.
        EXPECT_TRUE(std::regex_search(h.out, std::regex("Examples?:\\s+frtgn " + cmd + "( |\n)"))) << h.out;
        EXPECT_NE(h.out.find("Usage: frtgn " + cmd + " "), std::string::npos) << h.out;
        std::smatch m;
        // The pattern is case-sensitive and takes the table names as whole words, so the command
        // word "run" passes while "RUN" fails. The search leaves the offending text in m for the
        // message.
        EXPECT_FALSE(std::regex_search(h.out, m, internal)) << cmd << ": " << m.str() << "\n" << h.out;
        Result same = Frtgn({"help", cmd}, dir.path());
        EXPECT_EQ(same.status, 0);
        EXPECT_EQ(same.out, h.out) << cmd;
    }
    Result top = Frtgn({"--help"}, dir.path());
    ASSERT_EQ(top.status, 0);
    EXPECT_EQ(Frtgn({"help"}, dir.path()).out, top.out);
    EXPECT_FALSE(std::regex_search(top.out, internal)) << top.out;
    EXPECT_NE(top.out.find("Usage: frtgn [OPTIONS] SUBCOMMAND"), std::string::npos) << top.out;
    const size_t statuses = top.out.find("\nExit status:\n");
    ASSERT_NE(statuses, std::string::npos) << top.out;
    // Searching from the position of the "Exit status:" heading keeps a similar line earlier in
    // the help from standing in for a missing status.
    for (const char* status : {"\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "})
        EXPECT_NE(top.out.find(status, statuses), std::string::npos) << status;
}

TEST(CliConventions, ParserErrorsSayFrtgnAndPointToTheHelp) {
    TempDir dir;
    // A run command line with the six options that the "these are required" case below lists, so
    // that in the cases built from it the only thing to complain about is what is added.
    const Args run{"run", "--db",   "x.db", "--process", "RET1", "--payroll-type", "01", "--payroll-class",
                   "01",  "--year", "2024", "--month",   "04",   "--period",       "01"};
    Args unknown = run, twoEmployees = run, both = run;
    unknown.push_back("--colour");
    // Only the command word changes; the payroll options stay as they are for run, and the loop
    // then appends --employee twice with different values.
    twoEmployees[0] = "explain";
    for (const char* e : {"--employee", "E1", "--employee", "E2"}) twoEmployees.push_back(e);
    both.push_back("--print");
    both.push_back("--no-print");
    // One command line and the whole of stderr expected for it, newline included. A near miss such
    // as "rnu" gets a suggestion, while "bogus", close to no command, gets only the pointer to the
    // list.
    struct Case {
        Args args;
        std::string err;
    } cases[] = {
        {{}, "frtgn: a command is required (see frtgn --help)\n"},
        {{"bogus"}, "frtgn: 'bogus' is not a command (frtgn --help lists them)\n"},
        {{"help", "bogus"}, "frtgn: 'bogus' is not a command (frtgn --help lists them)\n"},
        {{"rnu"}, "frtgn: 'rnu' is not a command; did you mean 'run'? (frtgn --help lists them)\n"},
        {{"help", "unod"}, "frtgn: 'unod' is not a command; did you mean 'undo'? (frtgn --help lists them)\n"},
        {{"run", "--db", "x.db"},
         "frtgn: these are required: --process, --payroll-type, --payroll-class, --year, --month and --period (see "
         "frtgn run --help)\n"},
        {{"trace", "--db", "x.db"}, "frtgn: --run is required (see frtgn trace --help)\n"},
        {{"runs", "--db", "x.db", "--formt", "csv"},
         "frtgn: not expected here: --formt csv; did you mean --format? (see frtgn runs --help)\n"},
        {{"runs", "--db", "x.db", "extra", "words"}, "frtgn: not expected here: extra words (see frtgn runs --help)\n"},
        {{"undo", "--db", "x.db", "--run", "-1", "--wait", "soon"},
         "frtgn: --wait: 'soon' is not a whole number (see frtgn undo --help)\n"},
        {unknown, "frtgn: not expected here: --colour (see frtgn run --help)\n"},
        {twoEmployees, "frtgn: --employee is given more than once (see frtgn explain --help)\n"},
        {both, "frtgn: --print and --no-print cannot go together (see frtgn run --help)\n"},
        {{"trace", "--db", "x.db", "--run", "three"},
         "frtgn: --run takes a whole number, not 'three' (see frtgn trace --help)\n"},
    };
    // The texts are compared whole, so a second message, or anything on stdout, fails the case as
    // surely as a wrong word does.
    for (const auto& k : cases) {
        Result r = Frtgn(k.args, dir.path());
        EXPECT_EQ(r.status, 2) << r.all();
        EXPECT_EQ(r.err, k.err);
        EXPECT_EQ(r.out, "");
    }
    // Many of the cases name x.db; that it does not exist afterwards shows that a refused command
    // line stops before a database file is created.
    EXPECT_FALSE(fs::exists(dir / "x.db"));
}

// Runs `script` in bash with the completion script loaded.
std::string Bash(const TempDir& dir, const std::string& completion, const std::string& script) {
    const fs::path file = dir / "completion.bash", out = dir / "bash.out";
    // The stream is a temporary, closed at the end of this statement, so the script is fully on
    // disk before bash reads it. Each call overwrites the script and the output of the previous
    // one.
    std::ofstream(file) << completion << "\n" << script << "\n";
    // --norc and --noprofile keep the user's own bash settings out of the result. With 2>&1 an
    // error message of the script lands in the returned text and breaks the exact comparisons.
    const std::string cmd = "bash --norc --noprofile '" + file.string() + "' > '" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return ReadFile(out);
}

TEST(CliConventions, BashCompletionKnowsCommandsOptionsAndValues) {
    TempDir dir;
    Result gen = Frtgn({"completion", "bash"}, dir.path());
    ASSERT_EQ(gen.status, 0) << gen.all();
    // the file the build made and installs is the program's own
    const fs::path built = fs::path(Binary()).parent_path() / "share/bash-completion/completions/frtgn";
    EXPECT_EQ(ReadFile(built), gen.out) << built;
    // Plays the part of bash at a Tab press: the words of `line` become COMP_WORDS and the cursor
    // stands on the last one. "frtgn user ''" makes three words and COMP_CWORD 2, the quoted empty
    // word being one not yet begun. The replies come back one to a line.
    auto complete = [&](const std::string& line) {
        return Bash(dir, gen.out,
                    "COMP_WORDS=(" + line +
                        "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _frtgn; "
                        "printf '%s\\n' \"${COMPREPLY[@]}\"");
    };
    EXPECT_EQ(complete("frtgn nov"), "novelties\n");
    // every command --help lists, and every option of each, the commands under one too
    std::string all;
    // Joined in the order of the help, so the completion has to offer the commands in that same
    // order, followed by the two global options.
    for (const auto& cmd : kCommands) all += cmd + "\n";
    EXPECT_EQ(complete("frtgn ''"), all + "--help\n--version\n");
    for (const auto& cmd : kCommands) {
        Result h = Frtgn({cmd, "--help"}, dir.path());
        std::smatch m;
        // Takes the options from lines that begin with two spaces and "--". The newline added to
        // the expected name makes the offered word end there, so a longer option with the same
        // beginning does not satisfy it.
        for (std::string rest = h.out; std::regex_search(rest, m, std::regex("\n  (--[a-z-]+)")); rest = m.suffix())
            EXPECT_NE(complete("frtgn " + cmd + " --").find(m[1].str() + "\n"), std::string::npos)
                << cmd << " " << m[1];
    }
    EXPECT_EQ(complete("frtgn user ''"), "add\nlist\nremove\npasswd\nrole\n--help\n");
    EXPECT_EQ(complete("frtgn user add x --r"), "--role\n");
    EXPECT_EQ(complete("frtgn user add x --role ''"), "analyst\napprover\nadmin\n");
    EXPECT_EQ(complete("frtgn user remove x --"), "--help\n--db\n--wait\n");
    EXPECT_EQ(complete("frtgn import --table EM"), "EMP\nEMPM\nEMPC\nEMR\n");
    EXPECT_EQ(complete("frtgn help com"), "completion\n");
    EXPECT_EQ(complete("frtgn run --db x.db --dry"), "--dry-run\n");
    EXPECT_EQ(complete("frtgn run --destination D"), "Disco\n");
    EXPECT_EQ(complete("frtgn novelties --format ''"), "table\ncsv\njson\n");
    EXPECT_EQ(complete("frtgn help un"), "undo\n");
    EXPECT_EQ(complete("frtgn undo --"), "--help\n--db\n--run\n--wait\n");
    // nothing the command refuses: import never loads a table frtgn writes
    // itself, and --db is never the web host's companion file
    EXPECT_EQ(complete("frtgn import --table NV"), "\n");  // printf of no word
    EXPECT_EQ(complete("frtgn export --table NV"), "NVN\n");
    // Both names begin with "pay", so only a filter on the companion file leaves the single answer
    // "pay.db".
    std::ofstream(dir / "pay.db") << "";
    std::ofstream(dir / "pay.db-web") << "";
    // File names are completed from the current folder, hence the cd. The words are frtgn, runs,
    // --db and pay, numbered from 0, so the cursor is on word 3.
    EXPECT_EQ(Bash(dir, gen.out,
                   "cd '" + dir.path().string() + "'; COMP_WORDS=(frtgn runs --db pay); COMP_CWORD=3; _frtgn; "
                   "printf '%s\\n' \"${COMPREPLY[@]}\""),
              "pay.db\n");
}

// zsh takes the bash script through its bash completion layer; fish has its
// own, from the same definitions; the build makes and installs both.
TEST(CliConventions, ZshAndFishCompletionsFromTheSameDefinitions) {
    TempDir dir;
    const fs::path share = fs::path(Binary()).parent_path() / "share";
    Result bash = Frtgn({"completion", "bash"}, dir.path());
    Result zsh = Frtgn({"completion", "zsh"}, dir.path());
    Result fish = Frtgn({"completion", "fish"}, dir.path());
    ASSERT_EQ(zsh.status, 0) << zsh.all();
    ASSERT_EQ(fish.status, 0) << fish.all();
    EXPECT_EQ(ReadFile(share / "zsh/site-functions/_frtgn"), zsh.out);
    EXPECT_EQ(ReadFile(share / "fish/vendor_completions.d/frtgn.fish"), fish.out);
    // rfind with start position 0 can match only at the very beginning, so this tests a prefix;
    // zsh looks for the #compdef tag on the first line.
    EXPECT_EQ(zsh.out.rfind("#compdef frtgn\n", 0), 0u);
    EXPECT_NE(zsh.out.find(bash.out), std::string::npos);
    for (const auto& cmd : kCommands)
        EXPECT_NE(fish.out.find("-n '__fish_use_subcommand' -a " + cmd + " -d "), std::string::npos) << cmd;
    EXPECT_NE(fish.out.find("-n '__fish_seen_subcommand_from run' -l destination -x -a 'Pantalla Impresora Disco "
                            "Archivo MetaFile'"),
              std::string::npos);
    const size_t importTable = fish.out.find("-n '__fish_seen_subcommand_from import' -l table -x -a '");
    ASSERT_NE(importTable, std::string::npos) << fish.out;
    // Cuts out just the line of import's --table, because NVN is a proper value for export and may
    // stand elsewhere in the script.
    const std::string tables = fish.out.substr(importTable, fish.out.find('\n', importTable) - importTable);
    EXPECT_EQ(tables.find("NVN"), std::string::npos) << tables;
    EXPECT_NE(fish.out.find("string match -v -r -- '-web$'"), std::string::npos);
    EXPECT_NE(Frtgn({"completion", "tcsh"}, dir.path()).err.find("'tcsh' is not one of bash, zsh or fish"),
              std::string::npos);
    // The syntax check needs fish itself; where it is not installed this part is passed over and
    // the text checks above still count. --no-execute parses the script without running it.
    if (std::system("command -v fish > /dev/null 2>&1") == 0) {
        std::ofstream(dir / "frtgn.fish") << fish.out;
        EXPECT_EQ(std::system(("fish --no-execute '" + (dir / "frtgn.fish") + "'").c_str()), 0);
    }
}

TEST(CliConventions, ManPageCoversEveryCommandAndOption) {
    TempDir dir;
    Result man = Frtgn({"manpage"}, dir.path());
    ASSERT_EQ(man.status, 0) << man.all();
    const fs::path built = fs::path(Binary()).parent_path() / "share/man/man1/frtgn.1";
    EXPECT_EQ(ReadFile(built), man.out);
    EXPECT_EQ(man.out.rfind(".TH FRTGN 1 ", 0), 0u);
    for (const auto& cmd : kCommands) {
        EXPECT_NE(man.out.find(".SS \"frtgn " + cmd + "\"\n"), std::string::npos) << cmd;
        Result h = Frtgn({cmd, "--help"}, dir.path());
        std::smatch m;
        for (std::string rest = h.out; std::regex_search(rest, m, std::regex("\n  (--[a-z-]+)")); rest = m.suffix()) {
            // --help appears in the options of the commands but is not required in the man page.
            if (m[1] == "--help") continue;
            // The page writes a hyphen of an option as a backslash and a hyphen, so "--dry-run" is
            // looked for as "\-\-dry\-run".
            std::string roff = std::regex_replace(std::string(m[1]), std::regex("-"), "\\-");
            EXPECT_NE(man.out.find(".B " + roff), std::string::npos) << cmd << " " << m[1];
        }
    }
    EXPECT_NE(man.out.find(".SH EXIT STATUS\n"), std::string::npos);
    // Without groff on the machine the page is checked only as text.
    if (std::system("command -v groff > /dev/null 2>&1") == 0) {
        std::ofstream(dir / "frtgn.1") << man.out;
        const std::string cmd =
            "groff -man -Tutf8 -ww '" + (dir / "frtgn.1") + "' > /dev/null 2> '" + (dir / "groff.err") + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        // groff can end with status 0 although it warned, so its stderr must be empty too; -ww
        // turns its warnings on.
        EXPECT_EQ(ReadFile(dir / "groff.err"), "");
    }
}

}  // namespace
}  // namespace frtgn::clitest

namespace frtgn::clitest {
namespace {

// The habits of other command lines: FRTGN_DB for --db, "-" for standard
// input, one run of the register with --run, check as JSON, and the nearest
// process code for a mistyped one.
TEST(CliConventions, HabitsOfOtherCommandLines) {
    TempDir dir;
    Company c(dir);
    // This run becomes number 1 of the register; the lookups of run 1 and of the absent run 7
    // below depend on it being the only one.
    Result run = Frtgn(RunArgs(c.path, "RET1", {"--headless"}), dir.path());
    ASSERT_EQ(run.status, 0) << run.all();

    setenv("FRTGN_DB", c.path.c_str(), 1);
    Result fromEnv = Frtgn({"runs", "--run", "1", "--format", "csv"}, dir.path());
    // Unset before the first assertion, because a failing ASSERT leaves the test at once and the
    // variable would stay set for later commands of this process.
    unsetenv("FRTGN_DB");
    ASSERT_EQ(fromEnv.status, 0) << fromEnv.all();
    // The CSV header and the one run.
    EXPECT_EQ(Lines(fromEnv.out).size(), 2u) << fromEnv.out;
    EXPECT_EQ(Frtgn({"runs", "--db", c.path, "--run", "7"}, dir.path()).err,
              "frtgn: there is no run 7 in the register (see frtgn runs)\n");

    Result check = Frtgn({"check", "--db", c.path, "--format", "json"}, dir.path());
    EXPECT_EQ(check.status, 0) << check.all();
    EXPECT_EQ(check.out, "[]\n");

    // Two letters swapped. The code is well formed and is only found missing in the database, yet
    // the status is 2, as for a parser error.
    Result near = Frtgn(RunArgs(c.path, "RTE1", {"--headless"}), dir.path());
    EXPECT_EQ(near.status, 2);
    EXPECT_EQ(near.err, "frtgn: process 'RTE1' is not in table PRT; did you mean RET1?\n");

    // explain for programs: its field names fixed
    Result people = Frtgn({"explain", "--db", c.path, "--process", "RET1", "--payroll-type", "01", "--payroll-class",
                           "01", "--year", "2024", "--month", "04", "--period", "01", "--employee", "E1", "--format",
                           "json"},
                          dir.path());
    ASSERT_EQ(people.status, 0) << people.all();
    const auto j = nlohmann::json::parse(people.out);
    EXPECT_EQ(j["employee"], "E1");
    ASSERT_EQ(j["concepts"].size(), 2u) << people.out;
    EXPECT_EQ(j["concepts"][0]["code"], "H001");
    EXPECT_EQ(Frtgn({"explain", "--db", c.path, "--process", "RET1", "--payroll-type", "01", "--payroll-class", "01",
                     "--year", "2024", "--month", "04", "--period", "01", "--employee", "E1", "--format", "csv"},
                    dir.path())
                  .err,
              "frtgn: explain's --format is table or json\n");

    // the table written out and read back from standard input
    Result exported = Frtgn({"export", "--db", c.path, "--table", "TNM"}, dir.path());
    ASSERT_EQ(exported.status, 0) << exported.all();
    // Export without --format gives the CSV that import reads back below.
    std::ofstream(dir / "tnm.csv") << exported.out;
    Result rows = Frtgn({"export", "--db", c.path, "--table", "TNM", "--format", "json"}, dir.path());
    ASSERT_EQ(rows.status, 0) << rows.all();
    const auto tnm = nlohmann::json::parse(rows.out);
    ASSERT_EQ(tnm.size(), 1u);
    // The code stays text and keeps its leading zero, while the hours come out as a JSON number.
    EXPECT_EQ(tnm[0]["TIPO_NOM"], "01");
    EXPECT_EQ(tnm[0]["HRS_DIA"], 8);
    // Goes through the shell rather than Frtgn() because the command needs the file on its
    // standard input; "-" in place of a file name asks for that. stdout and stderr are kept in
    // separate files so that the success message can be compared exactly.
    const std::string cmd = "cd '" + dir.path().string() + "' && '" + Binary() + "' import --db '" + c.path +
                            "' --table TNM --replace - < tnm.csv > in.out 2> in.err";
    EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(dir / "in.err");
    // The table held one row and the exported file carries that same row, so one is imported and
    // one replaced.
    EXPECT_EQ(ReadFile(dir / "in.out"), "imported 1 row into TNM, replacing 1 row\n");
}

}  // namespace
}  // namespace frtgn::clitest
