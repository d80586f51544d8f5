// Page export for the "MetaFile" destination: the report's page pictures are
// copied next to the name the user chose, numbered 001, 002, ... in page
// order, with an index file (".wsy") that another program reads to show them
// page by page. The index repeats the report's area, paper and detail height.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace frtgn {

// The first line of the index file.
inline constexpr const char* kPageIndexHeader =
    "#REPORT,AT(365,1927,13313,8323),PAPER(256,14000,11000)#DETAIL,AT(,,,198)";

// A page picture or the index could not be written where the user asked.
class PageExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The name a file that is to be `finalName` is written under (a run's
// temporary name, put in place when the run has committed).
using WrittenAs = std::function<std::string(const std::string& finalName)>;

// Copies each page file of `previewList` that can be opened and holds at
// least one byte to `tmpfileClipped` & "001.wmf", "002.wmf", ... (a file
// that cannot be opened or is empty takes no number), then, when at least
// one was copied, writes `tmpfileClipped` & ".wsy"; each file is written
// under writtenAs(its name), its name as it is when none is given. Returns
// the number of pages copied. Throws PageExportError when a copy or the
// index cannot be written.
int ExportPages(const std::vector<std::string>& previewList, const std::string& tmpfileClipped,
                const WrittenAs& writtenAs = {});

}  // namespace frtgn
