// The language frtgn speaks to people, and its message catalogs.
//
// Messages of the program's own are looked up in GNU gettext catalogs
// (po/<language>.po, compiled by msgfmt at build time and built into the
// program): `_("text")` gives the text in the current language, the English
// text itself when a catalog lacks it. The procedure's own texts (trace
// lines, report, text file) and the lines other programs read (the run
// summary, CSV and JSON field names) never go through here.
//
// The command line takes its language from LANGUAGE, LC_ALL, LC_MESSAGES and
// LANG, also when that locale is not installed (servers often have only
// C.UTF-8); the web host answers each request in its user's language, so the
// language is chosen per thread (LanguageScope) and the catalogs are read by
// frtgn itself, not through the process-wide locale of the C library.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frtgn {

enum class Language { English, Spanish };

// "es", "es_CO.UTF-8", "es-CO", "en_US"... : the language they name.
// Anything else gives `otherwise`.
Language LanguageNamed(std::string_view tag, Language otherwise);
// The language of the command line from the environment: the first of
// LANGUAGE's list that frtgn speaks, else the locale of LC_ALL, LC_MESSAGES
// or LANG (the first set); English when neither names one it speaks.
Language LanguageFromEnvironment();
// The language of a browser's Accept-Language header ("es-CO,es;q=0.9,en;q=0.8"):
// the most preferred one frtgn speaks; Spanish when none is.
Language LanguageFromAcceptLanguage(std::string_view header);
// "es" or "en".
const char* LanguageCode(Language language);

// The language of the command line, set once at start (English until then).
void SetCommandLineLanguage(Language language);
// The language of this thread: a LanguageScope's while one is open, else the
// command line's.
Language CurrentLanguage();

// Makes `language` this thread's language while it lives.
class LanguageScope {
public:
    explicit LanguageScope(Language language);
    ~LanguageScope();
    LanguageScope(const LanguageScope&) = delete;
    LanguageScope& operator=(const LanguageScope&) = delete;

private:
    int saved_;
};

// The text of `id` (its English text) in `language`.
const char* Translate(Language language, const char* id);
// The text of `id` in the current language.
inline const char* _(const char* id) { return Translate(CurrentLanguage(), id); }
// Marks a text for the catalogs where it is translated later.
constexpr const char* N_(const char* id) { return id; }
// The text of `id` in the current language with its {placeholders} filled:
// Say(N_("run {run} was undone"), fmt::arg("run", 5)).
template <class... Args>
std::string Say(const char* id, Args&&... args) {
    return fmt::format(fmt::runtime(_(id)), std::forward<Args>(args)...);
}

// The message ids of a language's catalog with their texts (for the tests).
std::vector<std::pair<std::string, std::string>> CatalogEntries(Language language);

// A whole number for people: 683.141.909 in Spanish, 683,141,909 in English.
std::string WholeForPeople(int64_t value, Language language);
// A money value or figure for people, with `decimals` decimals (rounded
// halves away from zero): 1.234,50 in Spanish, 1,234.50 in English.
std::string DecimalForPeople(double value, int decimals, Language language);
// A figure for people to 2 decimals, shown whole when it is: 1.234,5 is
// 1.234,50, 8 is 8 (8,00 in a table of figures is DecimalForPeople's).
std::string FigureForPeople(double value, Language language);
// A date given as yyyymmdd, yyyy-mm-dd or yyyy-mm-dd hh:mm:ss for people:
// dd/mm/yyyy (and the time after it) in Spanish, yyyy-mm-dd in English.
// Text that is not such a date is given back as it is.
std::string DateForPeople(std::string_view date, Language language);

// A paying period for people: "periodo 01 de abril de 2024", "period 01 of April 2024".
std::string PeriodForPeople(std::string_view year, std::string_view month, std::string_view period,
                            Language language);

}  // namespace frtgn
