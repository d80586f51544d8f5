// The texts of the pages (assets/app.js, index.html), by their English ids:
// the page asks GET /api/texts for them in its request's language, so they
// live in the catalogs like every other message. A text the page uses is
// listed here (a test holds the page to this list).
#include "web/page_texts.h"

#include "platform/language.h"

namespace frtgn::web {

namespace {

// clang-format off
const char* const kPageTexts[] = {
    N_("Retroactive pay novelties"),
    N_("January"),
    N_("February"),
    N_("March"),
    N_("April"),
    N_("May"),
    N_("June"),
    N_("July"),
    N_("August"),
    N_("September"),
    N_("October"),
    N_("November"),
    N_("December"),
    N_("{month} {year}, period {period}"),
    N_("{year}-{month}, period {period}"),
    N_("dry run"),
    N_("replaces the novelties"),
    N_("adds to the novelties"),
    N_("in another payroll"),
    N_("pays the range again"),
    N_("full trace"),
    N_("only employee {employee}"),
    N_("only {count} employees"),
    N_("working it out..."),
    N_("the concept's novelty"),
    N_("additional novelty"),
    N_("valued at the hourly salary"),
    N_("goes to the accumulating concept"),
    N_("paid (committed)"),
    N_("in progress"),
    N_("stopped"),
    N_("cancelled"),
    N_("undone"),
    N_("refused"),
    N_("interrupted"),
    N_("failed"),
    N_("replaced"),
    N_("explanation"),
    N_("Sign in."),
    N_("analyst"),
    N_("approver"),
    N_("administrator"),
    N_("Sign in"),
    N_("User"),
    N_("Password"),
    N_("Enter"),
    N_("Retroactive pay processes"),
    N_("Loading the processes..."),
    N_("Choose"),
    N_("concept {code}"),
    N_("grouping {code}"),
    N_("{from} to {to}"),
    N_("Process"),
    N_("Payroll"),
    N_("Concepts"),
    N_("Occupational grouping"),
    N_("Retroactive range"),
    N_("Runs in progress"),
    N_("(blank)"),
    N_("blank"),
    N_("Register of runs"),
    N_("Loading..."),
    N_("approved in run {run}"),
    N_("by run {run}"),
    N_("approves dry run {run}"),
    N_("wrote {figure}; run {run} replaced them"),
    N_("No."),
    N_("Period"),
    N_("Start of the run"),
    N_("End"),
    N_("Status"),
    N_("Options"),
    N_("Novelties"),
    N_("Value"),
    N_("Actions"),
    N_("Trace"),
    N_("Undo run {run}? The novelties it wrote are deleted."),
    N_("Undo"),
    N_("More recent"),
    N_("Runs {first} to {last} of {count}"),
    N_("Older"),
    N_("Show explanations"),
    N_("({count} explanations hidden)"),
    N_("No runs yet."),
    N_("The two new passwords differ."),
    N_("Password changed. Your other sessions ended."),
    N_("My password"),
    N_("Present password"),
    N_("New password (10 characters or more)"),
    N_("New password again"),
    N_("Change the password"),
    N_("The browser's"),
    N_("Language of the pages"),
    N_("Language"),
    N_("Change the language"),
    N_("Audit"),
    N_("Every sign-in, dry run, approval, undo, stop and change of a user, newest first. Nobody can change or delete its rows."),
    N_("Date"),
    N_("Address"),
    N_("Action"),
    N_("Run"),
    N_("Detail"),
    N_(" (dry run {run})"),
    N_("The audit log is empty."),
    N_("Rows {first} to {last}"),
    N_("Skip to the content"),
    N_("Sections"),
    N_("Start"),
    N_("Register"),
    N_("Users"),
    N_("My password and language"),
    N_("Sign out"),
    N_("Close"),
};
// clang-format on

}  // namespace

// The span looks straight at kPageTexts, which lives as long as the program, so a caller may keep
// it without copying. Its length is taken from the array: a text added to or removed from the list
// needs no other change here. The ids come back in English whatever the language; only PageTexts
// translates them.
std::span<const char* const> PageTextIds() { return kPageTexts; }

// Nothing is cached: each call looks the whole list up again, so two requests in different
// languages each get their own texts. The language is whatever is current when the call is made,
// so the caller must have set it before.
nlohmann::json PageTexts() {
    // Starts as an object because a default json value is null: an empty list would then reach the
    // page as null instead of {}.
    nlohmann::json texts = nlohmann::json::object();
    // The key is the id letter for letter, including the leading space of " (dry run {run})", so a
    // changed word here is a new key and the page must ask for the same one. Only the id is passed
    // to the lookup: a placeholder such as {run} gets no value here. An id listed twice would just
    // write the same key again.
    for (const char* id : kPageTexts) texts[id] = _(id);
    // Both inner pairs start with a string, so the library builds an object from the braces and
    // not an array of arrays.
    return {{"language", LanguageCode(CurrentLanguage())}, {"texts", texts}};
}

}  // namespace frtgn::web
