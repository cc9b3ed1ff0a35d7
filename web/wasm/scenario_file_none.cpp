// The runner under node reads no scenario files: the YAML library is not
// built for WebAssembly. --scenario is refused there as a file that cannot
// be read, with the reason.
#include "debugger/scenario_file.h"

namespace orvale {

bool parse_scenario(const std::string& file, const std::string&, Scenario&, ScenarioError& error) {
    error = ScenarioError{file, 0, "scenarios are not supported by the runner under node"};
    return false;
}

bool load_scenario(const std::string& path, Scenario& scenario, ScenarioError& error) {
    return parse_scenario(path, "", scenario, error);
}

} // namespace orvale
