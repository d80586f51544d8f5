// The PostgreSQL server's messages as this program shows them: on one line,
// and SQLSTATEs as the integer codes of a DatabaseError.
#pragma once

#include <string>
#include <string_view>

namespace frtgn::pg {

// libpq's messages end with a newline and may span lines: one line of them.
std::string OneLine(std::string_view s);
// `s` without its trailing newlines and blanks.
std::string Trimmed(std::string_view s);
// The SQLSTATE as an integer: five digits read as a number (23505 for a
// unique key); one with letters (42P01) read in base 36, above 100000.
int SqlStateCode(std::string_view state);

}  // namespace frtgn::pg
