// Output files put in place whole, and the checks of an output path.
#include "platform/output_files.h"

#include "platform/language.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace frtgn {

namespace fs = std::filesystem;

namespace {

// Tries to make a file in `folder`; the reason when it cannot.
std::string ProbeFolder(const fs::path& folder) {
    // A file is really created, since permission bits alone do not show a read-only or full file
    // system. The name does not end in ".part", so RemoveLeftOvers passes over it.
    std::string probe = (folder / (".frtgn-probe-" + std::to_string(getpid()) + "-XXXXXX")).string();
    int fd = mkstemp(probe.data());
    if (fd < 0) return std::strerror(errno);
    close(fd);
    unlink(probe.c_str());
    return "";
}

// Temporary files of runs whose process is gone (killed, the machine
// stopped) are removed from a folder before a run writes there. Only names
// of our own shape count: ".frtgn-<process id>-<n>.part".
void RemoveLeftOvers(const fs::path& folder) {
    // Errors only end the loop or skip a file: a folder that cannot be listed or cleaned does not
    // stop the run here.
    std::error_code ec;
    for (fs::directory_iterator it(folder.empty() ? "." : folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(".frtgn-") || !name.ends_with(".part")) continue;
        // 7 is the length of ".frtgn-". From ".frtgn-1234-2.part" this reads 1234 and stops at the
        // dash; without digits it gives 0, which is refused below.
        const long pid = std::strtol(name.c_str() + 7, nullptr, 10);
        // Signal 0 sends nothing and only tests whether the process exists. Only ESRCH proves it
        // gone; EPERM means it lives under another user, so its file stays. Zero and negative ids
        // would address process groups.
        if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::error_code rm;
            fs::remove(it->path(), rm);
        }
    }
}

}  // namespace

OutputFiles::~OutputFiles() { discard(); }

std::string OutputFiles::temporaryFor(const std::string& finalName) {
    // A name asked for again while its file waits gets the same temporary, so one final name never
    // has two.
    for (const auto& f : files_)
        if (f.final == finalName) return f.temporary;
    const fs::path folder = fs::path(finalName).parent_path();
    // once per folder: a report of thousands of page pictures makes as many names
    if (cleaned_.insert(folder.string()).second) RemoveLeftOvers(folder);
    // Nothing is ever erased from `files_`, so the number is not used twice within one object.
    const std::string name = ".frtgn-" + std::to_string(getpid()) + "-" + std::to_string(files_.size() + 1) + ".part";
    const std::string temporary = (folder / name).string();
    std::error_code ec;
    if (fs::is_symlink(fs::symlink_status(finalName, ec)))
        throw std::runtime_error(Say(N_("the file {file} is a symbolic link: a run does not write through one"),
                                     fmt::arg("file", finalName)));
    // symlink_status looks at the link itself, so even a link whose target is missing is found
    // here.
    if (fs::symlink_status(temporary, ec).type() != fs::file_type::not_found)
        throw std::runtime_error(Say(N_("something is already at the run's temporary file {file} (a link or a file "
                                        "put there): it is not followed; remove it and run again"),
                                     fmt::arg("file", temporary)));
    // Recorded only after both checks, so discard never removes something that was already at a
    // refused name.
    files_.push_back({temporary, finalName});
    return files_.back().temporary;
}

void OutputFiles::failed(const std::string& message) {
    if (error_.empty()) error_ = message;
}

bool OutputFiles::pending() const {
    std::error_code ec;
    for (const auto& f : files_)
        if (!f.temporary.empty() && fs::exists(f.temporary, ec)) return true;
    return false;
}

void OutputFiles::putInPlace() {
    for (auto& f : files_) {
        // Files never written, or already placed, are passed over, so the call can be repeated
        // after a failure.
        if (f.temporary.empty() || !fs::exists(f.temporary)) continue;
        // The rename replaces a file already at the final name in one step. When one fails, those
        // before it stay placed until withdraw removes them.
        if (std::rename(f.temporary.c_str(), f.final.c_str()) != 0)
            throw std::runtime_error("cannot put the file " + f.final + " in place: " + std::strerror(errno));
        // An emptied name tells discard and the destructor that there is nothing left to remove.
        f.temporary.clear();
        f.placed = true;
    }
}

void OutputFiles::withdraw() {
    for (auto& f : files_) {
        std::error_code ec;
        // Whatever stood at the final name before the rename was replaced then and does not come
        // back.
        if (f.placed) fs::remove(f.final, ec);
        f.placed = false;
    }
}

// Removal errors go into `ec` and are dropped, since the destructor calls this and must not throw.
void OutputFiles::discard() {
    for (auto& f : files_) {
        std::error_code ec;
        if (!f.temporary.empty()) fs::remove(f.temporary, ec);
        f.temporary.clear();
    }
}

std::FILE* OpenNewFile(const std::string& path, const char* mode) {
    // O_EXCL makes the open fail when anything has the name, a link included. O_RDWR lets `mode`
    // ask for reading as well.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, mode);
    if (!f) {
        // close may change errno, and the caller is to see why fdopen failed.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return f;
}

void CopyToNewFile(const std::string& from, const std::string& to, const std::string& what) {
    // Always throws, and the checks below rely on that: after a failed open the code does not go
    // on with a null file.
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(Say(N_("cannot write {what} {file}: {why}"), fmt::arg("what", what), fmt::arg("file", to),
                                     fmt::arg("why", why)));
    };
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) fail(std::strerror(errno));
    std::error_code ec;
    fs::remove(to, ec);  // a link there goes, its target stays as it is
    std::FILE* out = OpenNewFile(to);
    if (!out) {
        const int error = errno;
        std::fclose(in);
        fail(std::strerror(error));
    }
    char buffer[1 << 16];
    bool ok = true;
    for (size_t n; ok && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) ok = std::fwrite(buffer, 1, n, out) == n;
    ok = ok && !std::ferror(in);
    const int error = errno;
    std::fclose(in);
    // fclose stands first so that the file is closed even after a failed copy. Bytes still
    // buffered are written here, so its result counts as well.
    ok = std::fclose(out) == 0 && ok;
    if (!ok) fail(std::strerror(error ? error : EIO));
}

std::string FolderProblem(const std::string& folder) {
    std::error_code ec;
    // Follows links, so a symbolic link to a folder counts as a folder.
    const auto st = fs::status(folder, ec);
    if (!fs::exists(st)) return _("does not exist");
    if (!fs::is_directory(st)) return _("is not a folder");
    std::string why = ProbeFolder(folder);
    return why.empty() ? "" : Say(N_("cannot take a new file ({why})"), fmt::arg("why", why));
}

std::string OutputPathProblem(const std::string& path) {
    std::error_code ec;
    // Comes first because the status below follows links and would judge the target instead.
    if (fs::is_symlink(fs::symlink_status(path, ec))) return _("is a symbolic link (a run does not write through one)");
    const auto st = fs::status(path, ec);
    if (fs::is_directory(st)) return _("is a folder");
    if (fs::exists(st) && !fs::is_regular_file(st)) return _("is not a plain file");
    if (fs::path(path).filename().string().size() > 255) return _("has a name longer than a file system takes");
    fs::path folder = fs::path(path).parent_path();
    // A bare name such as "report.pdf" has no parent path; it belongs to the current folder.
    if (folder.empty()) folder = ".";
    std::string why = FolderProblem(folder.string());
    // FolderProblem gives the end of a sentence, which is completed here: "its folder /x does not
    // exist".
    return why.empty() ? "" : Say(N_("its folder {folder} {why}"), fmt::arg("folder", folder.string()), fmt::arg("why", why));
}

}  // namespace frtgn
