// explain: a dry run with every trace switch on of which only one
// employee's trace lines are kept; the selection processes only the
// employees before it that its lines depend on (selection/
// explained_employee.cpp). The run tells the host whose lines follow
// (RunHost::traceOwner); the lines of every other employee, and the line
// that separates two employees, are never stored.
#pragma once

#include <string>

#include "app/explain_people.h"
#include "app/explain_text.h"
#include "app/run_types.h"

namespace frtgn {

class DataLibrary;
struct RunHost;

class Explanation {
public:
    // Turns `request` into explain's run: headless, dry, its text file in a
    // folder of its own that goes with the object.
    explicit Explanation(RunRequest& request);
    ~Explanation();
    Explanation(const Explanation&) = delete;
    Explanation& operator=(const Explanation&) = delete;

    // Keeps in the trace log only the lines of `employee`: from its opening
    // line to the next employee's (the lines after the last employee stay
    // with it).
    static void follow(DataLibrary& db, RunHost& host, const std::string& employee);
    // Asks the run to tell the calculation of `employee` (readable text).
    void tell(RunHost& host, const std::string& employee);
    const std::string& text() const { return text_.text(); }
    // The same for people, in the current language.
    const PeopleExplanation& forPeople() const { return people_.result(); }

private:
    std::string folder_;
    ExplainText text_;
    PeopleExplainer people_;
};

}  // namespace frtgn
