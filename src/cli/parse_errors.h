// The argument parser's refusals in the user's language: what CLI11 reports
// in English ("--db is required", "Could not convert: ...", "The following
// arguments were not expected: ...") said again through the catalogs, every
// missing option of the command named at once, and a mistyped command or
// word answered with the nearest one ("did you mean").
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

// The message of a bad command line, without "frtgn: " and without the
// pointer to the command's help.
std::string ParseErrorText(const CLI::App& app, const CLI::ParseError& e);

// "'frob' is not a command", with "did you mean ...?" when one is near.
std::string NotACommand(std::string_view given, const std::vector<std::string>& commands);

// The names of the commands under `app` ("init", "demo", ...).
std::vector<std::string> CommandNames(const CLI::App& app);

// A whole number from lo to hi, refused in the user's language.
CLI::Validator WholeBetween(int64_t lo, int64_t hi);
// One of `words`, refused in the user's language naming them.
CLI::Validator OneOf(std::vector<std::string> words);

// Every command's --db also read from FRTGN_DB, and the commands' group
// named in the user's language. Call after adding the commands.
void FinishCommands(CLI::App& app);

// Translates the parser's own words in --help ("Usage", "Options",
// "REQUIRED", the help flag's text). Call before adding the commands.
void SayHelpInTheUsersLanguage(CLI::App& app);

}  // namespace frtgn
