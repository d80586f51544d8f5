// What a run writes and where: a symbolic link planted at a run's file or at
// its temporary name is never followed, new files are their owner's alone
// whatever the umask, and a CSV text never reaches a spreadsheet as a
// formula unless asked for as it is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "app/listing.h"
#include "backend/backend.h"
#include "platform/output_files.h"
#include "temp_folder.h"

namespace frtgn::test {
namespace {

namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

mode_t ModeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 0777;
}

// The umask of the test's process set for a scope.
struct Umask {
    explicit Umask(mode_t m) : before(::umask(m)) {}
    ~Umask() { ::umask(before); }
    mode_t before;
};

TEST(FileSafety, ALinkAtARunsFileOrAtItsTemporaryNameIsNotFollowed) {
    TempFolder temp("frtgn-links-");
    const fs::path folder = temp.path();
    const fs::path target = folder / "precious.txt";
    std::ofstream(target) << "keep me";
    // at the final name
    {
        OutputFiles files;
        const fs::path final = folder / "FRTGNana.txt";
        fs::create_symlink(target, final);
        try {
            files.temporaryFor(final.string());
            ADD_FAILURE() << "a link at the run's file was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(final.string()), std::string::npos) << e.what();
        }
        EXPECT_EQ(OutputPathProblem(final.string()), "is a symbolic link (a run does not write through one)");
    }
    // at the temporary name the run would write first
    {
        OutputFiles files;
        const fs::path temporary = folder / (".frtgn-" + std::to_string(::getpid()) + "-1.part");
        fs::create_symlink(target, temporary);
        try {
            files.temporaryFor((folder / "report.pdf").string());
            ADD_FAILURE() << "a link at the temporary name was taken";
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(temporary.string()), std::string::npos) << e.what();
        }
    }
    // a writer's new file never goes through a link, and a copy replaces the link itself
    const fs::path link = folder / "link.txt";
    fs::create_symlink(target, link);
    EXPECT_EQ(OpenNewFile(link.string()), nullptr);
    const fs::path source = folder / "source.txt";
    std::ofstream(source) << "new text";
    CopyToNewFile(source.string(), link.string(), "the file");
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(Slurp(link), "new text");
    EXPECT_EQ(Slurp(target), "keep me");
}

TEST(FileSafety, NewDatabasesAndRunFilesAreTheirOwnersAloneWhateverTheUmask) {
    TempFolder temp("frtgn-modes-");
    const fs::path folder = temp.path();
    Umask open(0);
    {
        auto be = openBackend((folder / "company.db").string(), false);
        be->createSchema();
    }
    EXPECT_EQ(ModeOf(folder / "company.db"), 0600u);
    std::FILE* f = OpenNewFile((folder / "FRTGNana.txt").string());
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(ModeOf(folder / "FRTGNana.txt"), 0600u);
    CopyToNewFile((folder / "FRTGNana.txt").string(), (folder / "copy.pdf").string(), "the file");
    EXPECT_EQ(ModeOf(folder / "copy.pdf"), 0600u);
}

TEST(FileSafety, CsvTextsForASpreadsheetNeverReachItAsFormulasUnlessRaw) {
    Listing l({{"name", "Name"}, {"value", "Value"}});
    for (const std::string t : {"=HYPERLINK(\"http://x\")", "+1+1", "-2+3", "@SUM(A1)", "\tX", "\rY", "plain", "a=b"})
        l.Add({TextCell(t), NumberCell(-12.5)});
    std::ostringstream safe, raw;
    CsvStyle spreadsheet;  // --spreadsheet (its separator and marks aside)
    spreadsheet.neutralise = true;
    l.Write(safe, ListingFormat::Csv, spreadsheet);
    l.Write(raw, ListingFormat::Csv);  // for programs, or --spreadsheet --raw
    EXPECT_EQ(safe.str(),
              "name,value\r\n"
              "\"'=HYPERLINK(\"\"http://x\"\")\",-12.5\r\n'+1+1,-12.5\r\n'-2+3,-12.5\r\n'@SUM(A1),-12.5\r\n"
              "'\tX,-12.5\r\n\"'\rY\",-12.5\r\nplain,-12.5\r\na=b,-12.5\r\n");
    EXPECT_EQ(raw.str(),
              "name,value\r\n"
              "\"=HYPERLINK(\"\"http://x\"\")\",-12.5\r\n+1+1,-12.5\r\n-2+3,-12.5\r\n@SUM(A1),-12.5\r\n"
              "\tX,-12.5\r\n\"\rY\",-12.5\r\nplain,-12.5\r\na=b,-12.5\r\n");
}

}  // namespace
}  // namespace frtgn::test
