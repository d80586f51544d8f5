// Refusals rendered for the command line or the page, in the reader's language.
#include "app/refusal.h"

#include <fmt/args.h>
#include <fmt/format.h>

namespace frtgn {

namespace {

// Puts a refusal into words for one reader. kControls ties each control to its web key, option and
// page label, and RowOf is the one lookup into it. Render fills a message's placeholders with
// control names chosen by ControlName, then with the refusal's own values. Refusal::Text picks
// which message to render, and UsageError carries the refusal along so that a catcher can render
// it again in another language or naming than its what().
struct ControlRow {
    Control control;
    const char* key;     // in the web API and in a refusal's text: {year}
    const char* option;  // on the command line
    const char* label;   // on the page (message id)
};

// One row per control: the page's labels are those of its run and approval forms.
constexpr ControlRow kControls[] = {
    {Control::None, "", "", ""},
    {Control::Process, "process", "--process", N_("Process")},
    {Control::PayrollType, "payrollType", "--payroll-type", N_("Payroll type")},
    {Control::PayrollClass, "payrollClass", "--payroll-class", N_("Payroll class")},
    {Control::Year, "year", "--year", N_("Year")},
    {Control::Month, "month", "--month", N_("Month")},
    {Control::Period, "period", "--period", N_("Period")},
    {Control::Employee, "employees", "--employee", N_("Only these employees")},
    {Control::Company, "company", "--company", N_("Company of the report")},
    {Control::Replace, "replace", "--replace", N_("Replace them")},
    {Control::Append, "append", "--append", N_("Add to them")},
    {Control::OtherPayroll, "otherPayroll", "--other-payroll", N_("Pay in a payroll other than the process's")},
    {Control::Again, "again", "--again", N_("Pay although the range was already paid in another period")},
    {Control::Destination, "destination", "--destination", N_("Destination")},
    {Control::File, "file", "--file", N_("File")},
    {Control::Copies, "copies", "--copies", N_("Copies")},
    {Control::Font, "font", "--font", N_("Font")},
    {Control::Wait, "wait", "--wait", N_("Wait")},
    {Control::AppPath, "appPath", "--app-path", N_("Folder of the runs' files")},
    {Control::User, "user", "--user", N_("User")},
    {Control::Password, "password", "--password", N_("Password")},
};

// A control with no row falls back to the first row, None, so callers get a valid reference and
// need no check.
const ControlRow& RowOf(Control control) {
    for (const auto& row : kControls)
        if (row.control == control) return row;
    return kControls[0];
}

std::string Render(const char* text, const Refusal& r, Language language, Naming naming) {
    fmt::dynamic_format_arg_store<fmt::format_context> args;
    // The names of the controls are offered under their keys, not just the one concerned, so a
    // message may mention {month} while refusing --year. None is skipped because its key is empty.
    for (const auto& row : kControls)
        if (*row.key) args.push_back(fmt::arg(row.key, ControlName(row.control, naming, language)));
    args.push_back(fmt::arg("control", ControlName(r.control, naming, language)));
    for (const auto& [name, value] : r.values) args.push_back(fmt::arg(name.c_str(), value));
    try {
        return fmt::vformat(Translate(language, text), args);
    } catch (const fmt::format_error&) {
        return fmt::vformat(text, args);  // a catalog's text with a broken placeholder
    }
}

}  // namespace

std::string ControlName(Control control, Naming naming, Language language) {
    const ControlRow& row = RowOf(control);
    // The bare option goes in as typed on the command line; a page label is translated and quoted
    // to stand out in a sentence.
    if (naming == Naming::Options) return row.option;
    return std::string("\"") + Translate(language, row.label) + "\"";
}

const char* ControlKey(Control control) { return RowOf(control).key; }

std::string Refusal::Text(Language language, Naming naming) const {
    return Render(naming == Naming::Controls && pageText ? pageText : text, *this, language, naming);
}

UsageError::UsageError(const std::string& text) : std::runtime_error(text) {}

// The base is built before refusal_, so the text is rendered while the refusal is still whole and
// only then is it moved. Copies of the exception share the one const refusal.
UsageError::UsageError(Refusal refusal)
    : std::runtime_error(refusal.Text(Language::English, Naming::Options)),
      refusal_(std::make_shared<const Refusal>(std::move(refusal))) {}

std::string UsageError::Text(Language language, Naming naming) const {
    // An error built from plain text has no refusal to render, so it gives the same words whatever
    // language and naming are asked for.
    return refusal_ ? refusal_->Text(language, naming) : what();
}

}  // namespace frtgn
