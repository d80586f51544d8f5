// explain for people, in the user's language: the records the run tells of
// one employee (state/explanation.h) as a summary line per concept (owed,
// paid, novelty) and per concept a small table (before and from the change:
// hourly and daily salary, days with their dates; what was paid; the
// formula in words and with the values; the difference, the factor, the
// novelty), or, for an employee the run paid nothing, why. The procedure's
// variable names stay only in each concept's detail (the readable explain of
// app/explain_text.h), for specialists.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/explain_text.h"
#include "state/explanation.h"

namespace frtgn {

struct PeopleConcept {
    std::string code, description;
    std::string summary;  // "owed 300.000, paid 0, novelty 300.000" or why none
    // rows of three cells: what, before the change, from the change
    std::vector<std::vector<std::string>> table;
    // label and value: what was paid, the formula in words and with the values, ...
    std::vector<std::pair<std::string, std::string>> facts;
    std::string detail;  // the block with the procedure's names
};

struct PeopleExplanation {
    std::string employee, name;
    std::vector<std::string> about;    // the employee's raise and the range, or why it was not selected
    bool paidNothing = true;           // no novelty written
    std::vector<PeopleConcept> concepts;
    std::string headers[3];            // the table's column heads

    // The terminal's form: the summary lines first, then each concept's table and facts.
    std::string Text() const;
    // The same for programs (the page, explain --format json): its field
    // names fixed, its texts in the current language.
    nlohmann::json Json() const;
};

// Gathers the records as the run tells them; texts in the current language.
class PeopleExplainer {
public:
    explicit PeopleExplainer(std::string process) : process_(std::move(process)) {}
    void addEmployee(const EmployeeExplanation& e);
    void addConcept(const ConceptExplanation& c);
    const PeopleExplanation& result() const { return out_; }

private:
    std::string process_;
    PeopleExplanation out_;
};

}  // namespace frtgn
