// The files a run writes (the text file, the PDF, the page pictures and
// their index), each under a temporary name in the folder of its final name
// until the run has committed; then each is renamed to its final name, so
// that it appears whole or not at all (a rename within one folder), and
// only once its run's novelties are there.
// The files of a run that fails or is stopped are removed with the object;
// a killed run leaves at most a hidden temporary file, never a partial file
// under the final name.
#pragma once

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace frtgn {

class OutputFiles {
public:
    OutputFiles() = default;
    ~OutputFiles();  // removes every temporary file not put in place
    OutputFiles(const OutputFiles&) = delete;
    OutputFiles& operator=(const OutputFiles&) = delete;

    // The name to write `finalName` under until putInPlace; throws
    // std::runtime_error naming the path when `finalName` is a symbolic link
    // or something is already at the temporary name (neither is followed).
    std::string temporaryFor(const std::string& finalName);
    // A writer could not write one of the files; the first message stays.
    void failed(const std::string& message);
    const std::string& error() const { return error_; }
    // True when a temporary file waits to be put in place.
    bool pending() const;
    // Every file renamed to its final name; throws std::runtime_error naming
    // the file that could not be.
    void putInPlace();
    // Every temporary file removed.
    void discard();
    // The files put in place removed again (the run failed after all).
    void withdraw();

private:
    struct File {
        std::string temporary, final;
        bool placed = false;
    };
    std::vector<File> files_;
    std::set<std::string> cleaned_;  // folders whose left-overs are gone
    std::string error_;
};

// `path` opened for writing as a new file, readable by its owner alone
// (0600): whatever is already there (a file, or a symbolic link planted
// there) is neither followed nor overwritten. Null with errno set when it
// cannot be.
std::FILE* OpenNewFile(const std::string& path, const char* mode = "wb");
// `from` copied to `to`, whatever was at `to` (a file or a symbolic link)
// removed first, never followed; throws std::runtime_error "cannot write
// `what` `to`: why".
void CopyToNewFile(const std::string& from, const std::string& to, const std::string& what);

// Why `path` cannot take an output file: it names a folder, a symbolic
// link, a device or another file that is not a plain file, or its folder is missing or cannot
// take a new file. Empty when it can.
std::string OutputPathProblem(const std::string& path);

// Why `folder` cannot take the run's files (missing, not a folder, not
// writable); empty when it can.
std::string FolderProblem(const std::string& folder);

}  // namespace frtgn
