#pragma once
// Many programs against many scenarios: each pair runs in a process of its
// own (this runner again, with one program and one scenario), as many at a
// time as there are cores, so that one program's crash or endless loop
// cannot touch the others' results. One line per pair, a summary
// ("12 passed, 3 failed"), and a JUnit XML report on request.
#include "debugger/scenario.h"
#include "options.h"

#include <string>
#include <vector>

namespace orvale::cli {

// `shared` holds the options every run gets (shared_arguments). Returns the
// exit status: 0 when every pair passed, 7 otherwise (2 when the report
// cannot be written); with one pair, that pair's own status.
int run_scenario_batch(const std::vector<std::string>& shared, const Options& options,
                       const std::vector<Scenario>& scenarios);

// One finished pair, as the report shows it.
struct CaseResult {
    std::string program;
    const Scenario* scenario = nullptr;
    int status = -1; // exit status, or 128 + the signal that ended it
    std::string out, err;
    double seconds = 0;
};

// The JUnit XML report: a test suite per scenario, a test case per program.
std::string junit_report(const std::vector<CaseResult>& results,
                         const std::vector<Scenario>& scenarios);

} // namespace orvale::cli
