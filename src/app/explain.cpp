// explain's run: one employee's trace lines out of a full debug run.
#include "app/explain.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "external/data_library.h"
#include "platform/values.h"
#include "run/frtgn_run.h"

namespace frtgn {

// Both collectors are built from the clipped process before the request is changed. mkdtemp
// rewrites the X's in place, hence a writable array; if it fails, folder_ stays empty and the
// destructor removes nothing.
Explanation::Explanation(RunRequest& r) : text_(Clip(r.process)), people_(Clip(r.process)) {
    char tmpl[] = "/tmp/frtgn-explain-XXXXXX";
    if (char* d = mkdtemp(tmpl)) folder_ = d;
    r.appPath = folder_;
    r.headless = true;
    r.dryRun = true;
}

Explanation::~Explanation() {
    std::error_code ec;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

// The flag is shared by both callbacks because they outlive this static call. It starts false, so
// lines traced before the first owner is announced are dropped.
void Explanation::follow(DataLibrary& db, RunHost& host, const std::string& employee) {
    auto mine = std::make_shared<bool>(false);
    host.traceOwner = [mine, code = Clip(employee)](std::string_view owner) { *mine = Clip(owner) == code; };
    db.traceFilter = [mine](std::string_view) { return *mine; };
}

void Explanation::tell(RunHost& host, const std::string& employee) {
    (void)employee;  // the run explains host.explainEmployee
    // These callbacks capture this, so the object must outlive the host's use of them.
    host.employeeExplained = [this](const EmployeeExplanation& e) {
        text_.addEmployee(e);
        people_.addEmployee(e);
    };
    host.conceptExplained = [this](const ConceptExplanation& c) {
        text_.addConcept(c);
        people_.addConcept(c);
    };
}

}  // namespace frtgn
