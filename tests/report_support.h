// Helpers of the report, page export and printing tests: a temporary folder,
// file reading, PATH pointed at fake programs, and the poppler and libwmf
// command-line readers that check what the engine wrote.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/printing.h"

namespace frtgn::test {

class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "frtgn-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(std::string_view name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, std::string_view content) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << content;
}

inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// An executable shell script, standing in for a desktop program.
inline void WriteScript(const std::string& path, std::string_view body) {
    WriteFile(path, "#!/bin/sh\n" + std::string(body) + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

// PATH replaced for the life of the guard.
class PathGuard {
public:
    explicit PathGuard(const std::string& path) {
        const char* old = std::getenv("PATH");
        had_ = old != nullptr;
        if (had_) old_ = old;
        setenv("PATH", path.c_str(), 1);
    }
    ~PathGuard() {
        if (had_)
            setenv("PATH", old_.c_str(), 1);
        else
            unsetenv("PATH");
    }

private:
    bool had_ = false;
    std::string old_;
};

// Output of a reader program; the test fails when the reader itself fails.
inline std::string Read(const std::vector<std::string>& argv) {
    ProgramResult r = RunProgram(argv, true);
    EXPECT_TRUE(r.started) << r.startError;
    EXPECT_EQ(r.exitCode, 0) << argv[0] << ": " << r.errors;
    return r.output;
}

inline std::string PdfText(const std::string& pdf) { return Read({"pdftotext", "-layout", pdf, "-"}); }

// The pages of a pdftotext output (pages end with a form feed).
inline std::vector<std::string> PdfPages(const std::string& text) {
    std::vector<std::string> pages;
    std::string page;
    for (char c : text) {
        if (c == '\f') {
            pages.push_back(page);
            page.clear();
        } else {
            page += c;
        }
    }
    if (!page.empty()) pages.push_back(page);
    return pages;
}

// The words of a line, blanks of any length between them.
inline std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> words;
    std::istringstream in{std::string(line)};
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

}  // namespace frtgn::test
