// A PostgreSQL target as messages may show it. A connection string (a URI or
// key/value pairs) may carry a password; what is shown never does, and any
// message that might echo the password is blotted with Scrub.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace frtgn::pg {

// The connection string as it may be shown, and the passwords it carries (as
// written and percent-decoded, longest first).
struct Target {
    std::string shown;
    std::vector<std::string> secrets;
};

Target DescribeTarget(const std::string& connection);

// `text` with every secret replaced by "***".
std::string Scrub(std::string text, const std::vector<std::string>& secrets);

}  // namespace frtgn::pg
