// The --wait SECONDS option of every command that writes: how long a
// database another program is writing is waited for before the command is
// refused, naming what holds it (WaitingForTheLock does the waiting).
#pragma once

#include <CLI/CLI.hpp>

#include "cli/parse_errors.h"
#include "platform/language.h"

namespace frtgn {

inline constexpr int kDefaultWaitSeconds = 60;

inline CLI::Option* AddWaitOption(CLI::App& cmd, int& seconds) {
    return cmd
        .add_option("--wait", seconds,
                    _("seconds to wait for an SQLite database another program is writing (default 60), then refuse "
                    "naming what holds it"))
        ->check(WholeBetween(0, 1000000000));
}

}  // namespace frtgn
