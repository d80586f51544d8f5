// The command-line side of the web host: `frtgn serve` and `frtgn user
// add|list|remove`.
#pragma once

#include <memory>

namespace CLI {
class App;
}

namespace frtgn::web {

class WebCommands {
public:
    explicit WebCommands(CLI::App& app);  // adds the subcommands
    ~WebCommands();
    // The exit status when one of these commands was given; -1 otherwise.
    // Throws UsageError for bad usage.
    int Run();

private:
    struct Options;
    std::unique_ptr<Options> o_;
};

}  // namespace frtgn::web
