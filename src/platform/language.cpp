// The language of the command line and of each web request, the built-in
// message catalogs (GNU .mo files) and numbers and dates for people.
#include "platform/language.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include <fmt/format.h>

#include "platform/catalog_files.h"

namespace frtgn {

namespace {

// Picks a language from the environment or an Accept-Language header, looks message ids up in
// catalogs parsed from built-in .mo data, and writes numbers, dates and periods in the Spanish or
// English manner. CurrentLanguage reads the thread's own setting first and falls back on the
// command line's, which all threads share. Translate and the formatting functions take the
// language as a parameter, so they depend on neither setting.
constexpr int kNoScope = -1;
// Holds a Language as a number. The enum's values are 0 and 1, so -1 tells a thread without a
// scope from one set to English.
thread_local int threadLanguage = kNoScope;
// A plain variable without a lock, so it has to be set before other threads start reading it.
Language commandLineLanguage = Language::English;

// On false `out` is left as it was, possibly uninitialised, so callers read it only after true.
bool Known(std::string_view code, Language& out) {
    if (code == "es") out = Language::Spanish;
    else if (code == "en") out = Language::English;
    else return false;
    return true;
}

// The language part of a locale name or language tag, in lower case.
std::string LanguagePart(std::string_view tag) {
    std::string code;
    for (char c : tag) {
        // "es_CO.UTF-8" stops at the underscore and gives "es"; "C.UTF-8" gives "c", which Known
        // refuses. The semicolon and the space end a tag inside an Accept-Language item.
        if (c == '_' || c == '-' || c == '.' || c == '@' || c == ';' || c == ' ') break;
        code += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return code;
}

// A catalog read from a GNU .mo file: the message ids with their first
// (singular) text. The file's layout: magic, revision, count, the offset of
// the table of ids and of the table of texts, each entry a length and an
// offset.
class Catalog {
public:
    explicit Catalog(std::string_view mo) {
        // A word that would reach past the end reads as 0. The bytes are copied because an offset
        // in the file need not be aligned for a uint32_t.
        auto word = [&](size_t at) -> uint32_t {
            if (at + 4 > mo.size()) return 0;
            uint32_t w;
            std::memcpy(&w, mo.data() + at, 4);
            return swapped_ ? __builtin_bswap32(w) : w;
        };
        uint32_t magic = word(0);
        // The magic number is read before any swapping, so its byte order tells the file's:
        // reversed, all later words are swapped. Any other value leaves the catalog empty, and
        // lookups then fall back on the id.
        if (magic == 0xde120495) swapped_ = true;
        else if (magic != 0x950412de) return;
        const uint32_t count = word(8), ids = word(12), texts = word(16);
        auto string = [&](uint32_t table, uint32_t i) -> std::string_view {
            const uint32_t length = word(table + 8 * i), offset = word(table + 8 * i + 4);
            // The sum is made in 64 bits: in 32 bits an offset of 0xFFFFFFF0 with length 0x20
            // would wrap to 0x10 and pass the check.
            if (uint64_t{offset} + length > mo.size()) return {};
            std::string_view s = mo.substr(offset, length);
            return s.substr(0, s.find('\0'));  // the singular of a plural entry
        };
        for (uint32_t i = 0; i < count; ++i) {
            const std::string_view id = string(ids, i), text = string(texts, i);
            // In a .mo file the empty id holds the catalog's header, which is no message. Leaving
            // out empty texts too means Find never returns an empty string.
            if (!id.empty() && !text.empty()) texts_.emplace(std::string(id), std::string(text));
        }
    }
    const char* Find(const char* id) const {
        auto it = texts_.find(id);
        return it == texts_.end() ? nullptr : it->second.c_str();
    }
    const std::unordered_map<std::string, std::string>& texts() const { return texts_; }

private:
    bool swapped_ = false;
    std::unordered_map<std::string, std::string> texts_;
};

const Catalog& CatalogOf(Language language) {
    auto load = [](const char* code) {
        for (const auto& f : CatalogFiles())
            if (f.name == std::string(code) + ".mo") return Catalog(f.content);
        return Catalog({});
    };
    // Both catalogs are parsed at the first call, whichever language it asks for. The language
    // runs this once even when threads arrive together, and afterwards the maps are only read, so
    // no lock is needed.
    static const Catalog spanish = load("es"), english = load("en");
    return language == Language::Spanish ? spanish : english;
}

std::string Grouped(std::string digits, char separator) {
    // Works from the right so that positions still to come do not shift: "1234567" gets a
    // separator at 4, then at 1, giving "1.234.567". Takes bare digits; a sign would be counted as
    // one.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), 1, separator);
    return digits;
}

}  // namespace

Language LanguageNamed(std::string_view tag, Language otherwise) {
    Language l;
    return Known(LanguagePart(tag), l) ? l : otherwise;
}

Language LanguageFromEnvironment() {
    if (const char* list = std::getenv("LANGUAGE"); list && *list) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            Language l;
            // The first entry that is known wins: "fr:es" passes over "fr" and gives Spanish.
            if (Known(LanguagePart(rest.substr(0, colon)), l)) return l;
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    // Here the first variable that is not empty decides, even when its language is unknown:
    // LC_ALL=fr_FR with LANG=es_CO gives English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* v = std::getenv(name); v && *v) return LanguageNamed(v, Language::English);
    return Language::English;
}

Language LanguageFromAcceptLanguage(std::string_view header) {
    Language best = Language::Spanish;
    double bestWeight = -1;
    while (!header.empty()) {
        const size_t comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        header = comma == std::string_view::npos ? std::string_view() : header.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        double weight = 1;
        if (size_t q = item.find(";q="); q != std::string_view::npos)
            weight = std::atof(std::string(item.substr(q + 3)).c_str());
        Language l;
        // Strictly greater, so among equal weights the earlier item stays. In "en;q=0.8,es-CO"
        // English leads with 0.8 until es-CO, which has no q and counts 1, replaces it.
        if (Known(LanguagePart(item), l) && weight > bestWeight) {
            best = l;
            bestWeight = weight;
        }
    }
    return best;
}

const char* LanguageCode(Language language) { return language == Language::Spanish ? "es" : "en"; }

void SetCommandLineLanguage(Language language) { commandLineLanguage = language; }

Language CurrentLanguage() {
    return threadLanguage == kNoScope ? commandLineLanguage : static_cast<Language>(threadLanguage);
}

// Scopes nest through the saved value, so they must end in reverse order and on the thread that
// opened them.
LanguageScope::LanguageScope(Language language) : saved_(threadLanguage) {
    threadLanguage = static_cast<int>(language);
}

LanguageScope::~LanguageScope() { threadLanguage = saved_; }

// The result points into a catalog held in static storage or is `id` itself, so it must not be
// kept longer than the text passed in.
const char* Translate(Language language, const char* id) {
    const char* text = CatalogOf(language).Find(id);
    return text ? text : id;
}

std::vector<std::pair<std::string, std::string>> CatalogEntries(Language language) {
    const auto& texts = CatalogOf(language).texts();
    return {texts.begin(), texts.end()};
}

std::string WholeForPeople(int64_t value, Language language) {
    // Negated as unsigned, because the lowest int64_t has no positive counterpart and negating it
    // as signed would overflow.
    const std::string digits = std::to_string(value < 0 ? -static_cast<uint64_t>(value) : static_cast<uint64_t>(value));
    return (value < 0 ? "-" : "") + Grouped(digits, language == Language::Spanish ? '.' : ',');
}

std::string DecimalForPeople(double value, int decimals, Language language) {
    // With 1234.5 and 2 decimals, `rounded` is 123450, `whole` is 1234 and the fraction 50. For
    // 0.05 the fraction is "5" and is padded with one zero to "05".
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(std::fabs(value) * scale);  // halves away from zero
    const auto whole = static_cast<uint64_t>(rounded / scale);
    // The sign depends on the rounded figure too, so -0.001 with 2 decimals gives "0.00" without a
    // minus.
    std::string out = (value < 0 && rounded > 0 ? "-" : "") +
                      Grouped(std::to_string(whole), language == Language::Spanish ? '.' : ',');
    if (decimals > 0) {
        std::string fraction = std::to_string(static_cast<uint64_t>(rounded - static_cast<double>(whole) * scale));
        out += (language == Language::Spanish ? ',' : '.') + std::string(decimals - fraction.size(), '0') + fraction;
    }
    return out;
}

std::string FigureForPeople(double value, Language language) {
    // Wholeness is judged after rounding: 7.999 becomes 8 and is shown without decimals.
    const double rounded = std::round(value * 100) / 100;
    if (!std::isfinite(value) || std::fabs(rounded) >= 1e15) return DecimalForPeople(value, 2, language);
    return DecimalForPeople(value, rounded == std::floor(rounded) ? 0 : 2, language);
}

std::string DateForPeople(std::string_view date, Language language) {
    auto digits = [&](size_t at, size_t n) {
        if (at + n > date.size()) return false;
        for (size_t i = at; i < at + n; ++i)
            if (date[i] < '0' || date[i] > '9') return false;
        return true;
    };
    std::string y, m, d, rest;
    if (date.size() == 8 && digits(0, 8)) {
        y = date.substr(0, 4), m = date.substr(4, 2), d = date.substr(6, 2);
    } else if (date.size() >= 10 && digits(0, 4) && date[4] == '-' && digits(5, 2) && date[7] == '-' && digits(8, 2) &&
               (date.size() == 10 || date[10] == ' ' || date[10] == 'T')) {
        y = date.substr(0, 4), m = date.substr(5, 2), d = date.substr(8, 2);
        // Position 10, a space or a T, is dropped and a space put in its place:
        // "2024-04-01T10:20:30" gives "01/04/2024 10:20:30" in Spanish.
        if (date.size() > 10) rest = " " + std::string(date.substr(11));
    } else {
        return std::string(date);
    }
    return (language == Language::Spanish ? d + "/" + m + "/" + y : y + "-" + m + "-" + d) + rest;
}

std::string PeriodForPeople(std::string_view year, std::string_view month, std::string_view period,
                            Language language) {
    static constexpr const char* kMonths[] = {N_("January"), N_("February"), N_("March"),     N_("April"),
                                              N_("May"),     N_("June"),     N_("July"),      N_("August"),
                                              N_("September"), N_("October"), N_("November"), N_("December")};
    int m = 0;
    // "04" gives 4 and so April. A character that is no digit sets 99, outside 1 to 12, and the
    // month is then shown as it was given.
    for (char c : month) m = c >= '0' && c <= '9' ? m * 10 + (c - '0') : 99;
    const std::string monthName = m >= 1 && m <= 12 ? Translate(language, kMonths[m - 1]) : std::string(month);
    // The arguments are named so that a translation may put them in another order.
    return fmt::format(fmt::runtime(Translate(language, N_("period {period} of {month} {year}"))),
                       fmt::arg("period", period), fmt::arg("month", monthName), fmt::arg("year", year));
}

}  // namespace frtgn
