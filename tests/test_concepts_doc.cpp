// docs/concepts.md against the code: every parameter key the program reads
// (a text literal "Frt:...", "FRT:...", "Tovu:..." anywhere in src/) has a
// row in the document's parameter tables, every key documented is read, and
// every calculation type the code knows has its row.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "state/calculation_type.h"

namespace frtgn {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Every match of group 1 of `re` in `text`, as `key` makes it.
template <typename F>
void Each(const std::string& text, const std::regex& re, F f) {
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) f((*it)[1]);
}

const fs::path kSource = FRTGN_SOURCE_DIR;

// Keys compared ignoring case, as the program compares them; the spelling
// found first is kept for the messages.
std::map<std::string, std::string> KeysInSources() {
    std::map<std::string, std::string> keys;
    const std::regex literal("\"((?:[Ff][Rr][Tt]|[Tt][Oo][Vv][Uu]):[A-Za-z_]+)\"");
    for (const auto& e : fs::recursive_directory_iterator(kSource / "src")) {
        const auto ext = e.path().extension();
        if (ext != ".cpp" && ext != ".h" && ext != ".def") continue;
        Each(Read(e.path()), literal,
             [&](const std::string& k) { keys.emplace(Lower(k), k + " (" + e.path().filename().string() + ")"); });
    }
    return keys;
}

TEST(ConceptsDoc, EveryParameterKeyReadIsDocumentedAndNoOther) {
    const std::string doc = Read(kSource / "docs/concepts.md");
    ASSERT_FALSE(doc.empty());
    std::set<std::string> documented;
    Each(doc, std::regex("\n\\| `([^`]+)` \\|"), [&](const std::string& k) { documented.insert(Lower(k)); });
    const auto read = KeysInSources();
    ASSERT_GT(read.size(), 40u) << "the keys are no longer found in the sources";
    for (const auto& [key, where] : read) EXPECT_TRUE(documented.count(key)) << where << " is not in docs/concepts.md";
    for (const auto& key : documented)
        EXPECT_TRUE(read.count(key)) << key << " is documented but the program does not read it";
}

TEST(ConceptsDoc, EveryCalculationTypeHasItsRow) {
    const std::string doc = Read(kSource / "docs/concepts.md");
    for (TipoRtr t : TodosLosTipos()) {
        const std::string code = t == TipoRtr::Otro ? "any other" : std::string(CodigoDeTipo(t));
        EXPECT_NE(doc.find("\n| " + code + " |"), std::string::npos) << "type " << code;
    }
}

}  // namespace
}  // namespace frtgn
