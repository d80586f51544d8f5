// The options of a run in the register, written and read back.
#include "app/run_options.h"

#include <algorithm>
#include <cctype>

#include "app/run_types.h"

namespace frtgn {

namespace {

// clang-format off
constexpr RunSwitch kSwitches[] = {
//   request field               register field                option             listing key      page key
    {&RunRequest::replace,       &RunOptions::replace,         "--replace",       "replace",       ""},
    {&RunRequest::append,        &RunOptions::append,          "--append",        "append",        "append"},
    {&RunRequest::dryRun,        &RunOptions::dryRun,          "--dry-run",       "dry_run",       ""},
    {&RunRequest::otherPayroll,  &RunOptions::otherPayroll,    "--other-payroll", "other_payroll", "otherPayroll"},
    {&RunRequest::again,         &RunOptions::again,           "--again",         "again",         "again"},
    {&RunRequest::debug,         &RunOptions::debug,           "--debug",         "debug",         "debug"},
};
// clang-format on

std::string Quoted(const std::string& code) {
    // An empty code fails the test, so it is written as '' and still reads back as a word. The
    // cast is needed because isalnum is undefined for a negative char.
    const bool plain = !code.empty() && code[0] != '-' && std::all_of(code.begin(), code.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_';
    });
    if (plain) return code;
    std::string out = "'";
    for (char c : code) {
        // O'B 1 becomes 'O''B 1', which Words turns back into O'B 1.
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// The words of the text; a quoted word ends at a quote not doubled.
std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ') {
            ++i;
            continue;
        }
        std::string w;
        // The quotes are dropped here, so '' yields an empty word and a quoted space stays inside
        // its word. A quote left open runs to the end of the text.
        if (text[i] == '\'') {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '\'') {
                    if (i + 1 < text.size() && text[i + 1] == '\'') {
                        w += '\'';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                w += text[i];
            }
        } else {
            while (i < text.size() && text[i] != ' ') w += text[i++];
        }
        words.push_back(std::move(w));
    }
    return words;
}

}  // namespace

std::span<const RunSwitch> RunSwitches() { return kSwitches; }

RunOptions OptionsOf(const RunRequest& r) {
    RunOptions o;
    o.approves = r.approves;
    o.explain = r.explain;
    o.employees = r.employees;
    for (const RunSwitch& s : kSwitches) o.*s.options = r.*s.request;
    // Must follow the loop, which copies the request's dryRun; an explain run is then recorded by
    // the word "explain" alone.
    if (r.explain) o.dryRun = false;  // explain is always a dry run
    return o;
}

std::string RunOptionsText(const RunOptions& o) {
    std::string s = o.approves ? "approves " + std::to_string(o.approves) : "";
    if (o.explain) s += s.empty() ? "explain" : " explain";
    auto add = [&s](const std::string& w) { s += (s.empty() ? "" : " ") + w; };
    for (const RunSwitch& f : kSwitches)
        if (o.*f.options) add(std::string(f.option));
    // the employees last: a long list is cut to the column's width
    for (size_t i = 0; i < o.employees.size(); ++i) {
        const std::string word = "--employee " + Quoted(o.employees[i]);
        // Counts this employee and those after it: with three employees, a cut at the second gives
        // " +2 more". Room for this ending is reserved before each word is added, so it still fits
        // if the next word does not. The last employee needs that room too, and the 1 is the space
        // before the word.
        const std::string more = " +" + std::to_string(o.employees.size() - i) + " more";
        if (s.size() + 1 + word.size() + more.size() > kRunOptionsWidth) {
            s += more;
            break;
        }
        add(word);
    }
    return s;
}

RunOptions ParseRunOptions(std::string_view text) {
    RunOptions o;
    const auto words = Words(text);
    for (size_t i = 0; i < words.size(); ++i) {
        // Words that match nothing are ignored, as are those of a "+N more" ending, so a shortened
        // list reads back with just the employees written out.
        if (words[i] == "explain") o.explain = true;
        if (words[i] == "approves" && i + 1 < words.size()) {
            const std::string& n = words[++i];
            // Eighteen digits always fit an int64_t, so stoll cannot throw. Any other word is
            // consumed but leaves approves at 0.
            if (!n.empty() && n.size() <= 18 && n.find_first_not_of("0123456789") == std::string::npos)
                o.approves = std::stoll(n);
            continue;
        }
        // The next word is taken as the code whatever it says, so an employee coded "explain" does
        // not turn that option on.
        if (words[i] == "--employee" && i + 1 < words.size()) {
            o.employees.push_back(words[++i]);
            continue;
        }
        for (const RunSwitch& f : kSwitches)
            if (words[i] == f.option) o.*f.options = true;
    }
    return o;
}

}  // namespace frtgn
