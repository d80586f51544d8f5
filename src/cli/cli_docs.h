// What the command line says about itself, made from the one definition of
// its commands and options: the examples and exit statuses of --help, the
// bash completion script and the man page (both generated at build time by
// `frtgn completion bash` and `frtgn manpage`, so they never fall behind).
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace frtgn {

// Names the program "frtgn" and each command "frtgn CMD" in its usage
// line. Call before adding the commands (they take the formatter).
void NameInHelp(CLI::App& app);

// Adds an example to each command's --help, and the exit statuses and the
// pointer to `frtgn help CMD` to the program's.
void AddHelpFooters(CLI::App& app);

// The bash completion script of `app`: commands, their options, and the
// values of --destination and --format; files after --db, --file, --app-path.
std::string BashCompletion(const CLI::App& app);

// The same for zsh (through its bash completion layer) and for fish; none
// offers what the command refuses (import's tables frtgn writes itself, the
// web host's "-web" companion file for --db).
std::string ZshCompletion(const CLI::App& app);
std::string FishCompletion(const CLI::App& app);

// The man page of `app` (roff, section 1).
std::string ManPage(const CLI::App& app);

}  // namespace frtgn
