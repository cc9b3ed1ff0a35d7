#pragma once
// Reads a board scenario from its YAML file. Every fault (YAML syntax, an
// unknown key, a wrong type, a value out of range, a bad duration) is
// refused with its line, before anything runs.
#include "debugger/scenario.h"

#include <string>

namespace orvale {

// Parses `text`, the contents of the file `file` (named in messages).
bool parse_scenario(const std::string& file, const std::string& text, Scenario& scenario,
                    ScenarioError& error);
// Reads and parses the file at `path`.
bool load_scenario(const std::string& path, Scenario& scenario, ScenarioError& error);

} // namespace orvale
