// The shape of a statement text, by which both backends keep compiled
// (prepared) statements: the text with its string literals after FROM turned
// into "?" parameters, and the literals' values to bind in their place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

// The shape of `sql`: every string literal that follows the first FROM (at
// the outer level) replaced by "?", and the literals' values in order.
// Literals before FROM stay, since they name result columns. False when the
// text holds anything the scan does not vouch for (parameters of its own,
// comments, several statements, an unclosed quote): such a text runs as it
// stands.
bool ShapeOf(std::string_view sql, std::string& shape, std::vector<std::string>& values);

// True when `text` holds `word` anywhere, ASCII letters matched without
// regard to case (how a backend tells that a statement names the table of
// rows still waiting to be added).
bool ContainsNoCase(std::string_view text, std::string_view word);

}  // namespace frtgn
