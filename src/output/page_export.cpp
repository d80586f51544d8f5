// Numbered copies of the page pictures and their index file.
#include "output/page_export.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/language.h"
#include "platform/output_files.h"

namespace frtgn {

namespace {

std::string NumberedName(const std::string& base, int n) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", n);
    return base + digits + ".wmf";
}

// Whether the page file opens for reading and holds at least one byte.
bool HasContent(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    return f.peek() != std::ifstream::traits_type::eof();
}

}  // namespace

int ExportPages(const std::vector<std::string>& previewList, const std::string& tmpfileClipped,
                const WrittenAs& writtenAs) {
    const auto as = [&](const std::string& name) { return writtenAs ? writtenAs(name) : name; };
    int count = 0;
    for (const std::string& page : previewList) {
        if (!HasContent(page)) continue;
        ++count;
        std::string target = NumberedName(tmpfileClipped, count);
        const std::string aside = as(target);
        try {
            CopyToNewFile(page, aside, _("the page picture"));
        } catch (const std::runtime_error& e) {
            // named by the file asked for, not the one written aside
            std::string why = e.what();
            if (const size_t at = why.find(aside); at != std::string::npos) why.replace(at, aside.size(), target);
            throw PageExportError(why);
        }
    }
    if (count == 0) return 0;

    // The index is made anew: an older, longer one must not leave lines behind.
    const std::string index = tmpfileClipped + ".wsy";
    const std::string written = as(index);
    std::error_code ec;
    std::filesystem::remove(written, ec);
    std::FILE* f = OpenNewFile(written);
    if (!f) throw PageExportError("cannot create the page index " + index + ": " + std::strerror(errno));
    std::string lines = std::string(kPageIndexHeader) + "\n";
    for (int n = 1; n <= count; ++n) lines += NumberedName(tmpfileClipped, n) + "\n";
    const bool ok = std::fwrite(lines.data(), 1, lines.size(), f) == lines.size();
    if (std::fclose(f) != 0 || !ok)
        throw PageExportError("cannot write the page index " + index + ": " + std::strerror(errno));
    return count;
}

}  // namespace frtgn
