// The options of a run that change what it writes, as the register keeps
// them (RUN.OPCIONES): in command-line form, "explain --employee E00012" or
// "--replace --dry-run --employee E1 --employee E2", so that a person reads
// them as typed and a program reads them back with ParseRunOptions. The
// employees come last. The web host's approval of a dry run starts with
// "approves N", N the dry run it made real.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

struct RunRequest;

struct RunOptions {
    bool explain = false;
    std::vector<std::string> employees;
    bool replace = false, append = false, dryRun = false, otherPayroll = false, again = false, debug = false;
    int64_t approves = 0;  // the dry run this run approved (web host)
};

// The switches of a run, one row each: the one place their names are
// spelled. The request's field and the register's; the command line's
// option, which is also the register's word in RUN.OPCIONES; the key of the
// listings' CSV and JSON (frtgn runs); and the key the web host's start page
// sends ("" for a switch the page does not have). In the order the register
// writes them.
struct RunSwitch {
    bool RunRequest::*request;
    bool RunOptions::*options;
    std::string_view option;      // "--dry-run"
    std::string_view listingKey;  // "dry_run"
    std::string_view pageKey;     // "otherPayroll"
};
std::span<const RunSwitch> RunSwitches();

// RUN.OPCIONES holds this many characters; a longer list of employees ends
// in "+N more".
inline constexpr size_t kRunOptionsWidth = 4000;

RunOptions OptionsOf(const RunRequest& request);
// The command-line form; a code that starts with "-" or holds anything but
// letters, digits and ".-_" is put in single quotes, a quote in it doubled.
std::string RunOptionsText(const RunOptions& options);
RunOptions ParseRunOptions(std::string_view text);

}  // namespace frtgn
