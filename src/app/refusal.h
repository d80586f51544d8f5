// A refusal of a request in words that name the user's own controls: the
// command line shows the control a message concerns as its option
// (`--year`), the web host as the page's field or choice ("Año",
// "Reemplazarlas"). A refusal is a message id of the catalogs (its English
// text) whose {placeholders} are either a control's name ({year},
// {replace}, ...) or a value of its own ({value}, ...), the control it
// concerns ({control} names it too), and where the command line's words name
// a table, the words the page shows instead.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/language.h"

namespace frtgn {

// The fields and choices of a run, as the command line and the page name them.
enum class Control {
    None,
    Process,
    PayrollType,
    PayrollClass,
    Year,
    Month,
    Period,
    Employee,
    Company,
    Replace,
    Append,
    OtherPayroll,
    Again,
    Destination,
    File,
    Copies,
    Font,
    Wait,
    AppPath,
    User,
    Password,
};

// Who reads the message: the command line names options, the page its controls.
enum class Naming { Options, Controls };

// The name of a control for its reader: "--year", or "Año" (in quotes) on the page.
std::string ControlName(Control control, Naming naming, Language language);
// The key of a control in the web API's answers ("year", "payrollType", "" for none).
const char* ControlKey(Control control);

struct Refusal {
    const char* text;                  // message id; {year} etc. name controls
    Control control = Control::None;   // the control it concerns
    std::vector<std::pair<std::string, std::string>> values = {};  // {value} etc.
    const char* pageText = nullptr;    // the page's message id where the command line's names a table

    std::string Text(Language language, Naming naming) const;
};

// Bad usage or bad input: the message names the problem; exit status 2.
// what() is the command line's English text.
class UsageError : public std::runtime_error {
public:
    // A message already in its words (of the current language).
    explicit UsageError(const std::string& text);
    explicit UsageError(Refusal refusal);
    // The message for its reader in `language`.
    std::string Text(Language language, Naming naming) const;
    Control control() const { return refusal_ ? refusal_->control : Control::None; }

private:
    std::shared_ptr<const Refusal> refusal_;
};

}  // namespace frtgn
