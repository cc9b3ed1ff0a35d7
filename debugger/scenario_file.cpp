/*
 * Reads a board scenario from a YAML file into a Scenario. load_scenario reads the file's bytes
 * and hands them to parse_scenario. parse_scenario resets the scenario, names it after the file,
 * and keeps the text's lines so each step can quote its own source. parse_document then checks the
 * top-level keys, the start inputs and the ADC texts, and hands each list item to parse_step.
 * Every failed check throws Refused with the 1-based line of the node at fault. parse_scenario
 * turns that, or a YAML error, into a ScenarioError, so a caller gets either true or a file, line
 * and reason.
 */
#include "scenario_file.h"

#include "interpreter/int_text.h"

#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace orvale {

namespace {

// Thrown inside the parser with the node at fault; turned into a
// ScenarioError at the top.
struct Refused {
    int line;
    std::string reason;
};

int line_of(const YAML::Node& node) {
    // yaml-cpp counts lines from 0, and messages count them from 1.
    return node.Mark().line + 1;
}

// Being noreturn lets end_status and step_kind end without a return after it.
[[noreturn]] void refuse(const YAML::Node& node, std::string reason) {
    throw Refused{line_of(node), std::move(reason)};
}

std::string scalar(const YAML::Node& node, const std::string& what) {
    // Maps, lists and null values are refused. The scalar's raw text is returned as it stands.
    if (!node.IsScalar()) refuse(node, what + " must be a text or a number");
    return node.Scalar();
}

int integer(const YAML::Node& node, const std::string& what, int low, int high) {
    const std::string text = scalar(node, what);
    std::int32_t value = 0;
    // The bounds are inclusive. Example: lamp "5" against 1 to 4 refuses with "lamp must be a
    // whole number from 1 to 4, not '5'".
    if (!parse_int32(text, value) || value < low || value > high)
        refuse(node, what + " must be a whole number from " + std::to_string(low) + " to " +
                         std::to_string(high) + ", not '" + text + "'");
    return value;
}

std::int64_t duration(const YAML::Node& node, const std::string& what) {
    const std::string text = scalar(node, what);
    std::int64_t us = 0;
    // A negative text such as "-5s" has no leading digit, so parse_duration refuses it.
    if (!parse_duration(text, us))
        refuse(
            node,
            what +
                " must be a duration such as 250ms, 5s, 100us, 2min or 1h (at most a day), not '" +
                text + "'");
    return us;
}

// The entries of a map, each key checked against `allowed` (and named only
// once); the keys in `required` must be there.
std::map<std::string, YAML::Node> entries(const YAML::Node& node, const std::string& what,
                                          const std::set<std::string>& allowed,
                                          const std::set<std::string>& required) {
    if (!node.IsMap()) refuse(node, what + " must be a map");
    std::map<std::string, YAML::Node> out;
    for (const auto& kv : node) {
        const std::string key = scalar(kv.first, "a key of " + what);
        if (!allowed.count(key)) {
            std::string list;
            // The set is ordered, so the known keys are listed in sorted order.
            for (const std::string& a : allowed) list += (list.empty() ? "" : ", ") + a;
            refuse(kv.first, "unknown key '" + key + "' in " + what + " (known: " + list + ")");
        }
        // A repeated key is refused at its second occurrence.
        if (out.count(key)) refuse(kv.first, "'" + key + "' is given twice in " + what);
        out.emplace(key, kv.second);
    }
    for (const std::string& r : required)
        if (!out.count(r)) refuse(node, what + " needs '" + r + "'");
    return out;
}

// An input's name: 1 to 4, or rx (also 126) for the RX bit.
int input_number(const YAML::Node& node) {
    const std::string text = scalar(node, "an input");
    // This is checked before the 1-to-4 range, so "126" is accepted as the RX bit rather than
    // refused.
    if (text == "rx" || text == "126") return RX_INPUT;
    std::int32_t n = 0;
    if (!parse_int32(text, n) || n < 1 || n > 4)
        refuse(node, "an input must be 1 to 4 or rx, not '" + text + "'");
    return n;
}

EndStatus end_status(const YAML::Node& node) {
    const std::string text = scalar(node, "status");
    // Matching against end_status_name keeps the file's words and the messages' words in a single
    // table.
    for (EndStatus s : {EndStatus::Finished, EndStatus::Error, EndStatus::Stopped})
        if (text == end_status_name(s)) return s;
    refuse(node, "status must be finished, error or stopped, not '" + text + "'");
}

StepKind step_kind(const YAML::Node& key) {
    const std::string name = scalar(key, "a step");
    // The loop relies on the kinds numbering from 0 up to ExpectConsole.
    for (int k = 0; k <= static_cast<int>(StepKind::ExpectConsole); ++k)
        if (name == step_kind_name(static_cast<StepKind>(k))) return static_cast<StepKind>(k);
    refuse(key, "unknown step '" + name +
                    "' (known: wait-console, set-input, wait-lamp, expect-lamp, set-adc, delay, "
                    "expect-dac, expect-variable, answer, wait-end, expect-console)");
}

std::string nonempty_text(const YAML::Node& node, const std::string& what) {
    const std::string text = scalar(node, what);
    if (text.empty()) refuse(node, what + " must not be empty");
    return text;
}

ScenarioStep parse_step(const YAML::Node& item, const std::vector<std::string>& lines) {
    // Each list item must be a map of exactly one key, such as "delay: 250ms".
    if (!item.IsMap() || item.size() != 1)
        refuse(item, "a step must be a map of one key, such as 'delay: 250ms'");
    const auto kv = *item.begin();
    ScenarioStep step;
    step.kind = step_kind(kv.first);
    step.line = line_of(kv.first);
    // The quoted source is the step's key line with the leading spaces, tabs and dashes removed,
    // and the trailing spaces and CR removed. Example: "  - delay: 250ms\r" becomes "delay:
    // 250ms".
    if (step.line >= 1 && step.line <= static_cast<int>(lines.size())) {
        std::string source = lines[step.line - 1];
        const auto start = source.find_first_not_of(" \t-");
        source = start == std::string::npos ? "" : source.substr(start);
        while (!source.empty() && (source.back() == ' ' || source.back() == '\r'))
            source.pop_back();
        step.source = source;
    }
    const YAML::Node& v = kv.second;
    const std::string what = step_kind_name(step.kind);
    switch (step.kind) {
    case StepKind::WaitConsole:
        // wait-console takes either a bare text or a map with text and an optional timeout.
        if (v.IsMap()) {
            auto e = entries(v, what, {"text", "timeout"}, {"text"});
            step.text = nonempty_text(e["text"], "the text of wait-console");
            if (e.count("timeout")) step.duration_us = duration(e["timeout"], "timeout");
        } else {
            step.text = nonempty_text(v, "the text of wait-console");
        }
        break;
    case StepKind::ExpectConsole:
        step.text = nonempty_text(v, "the text of expect-console");
        break;
    case StepKind::SetInput: {
        auto e = entries(v, what, {"input", "value"}, {"input", "value"});
        step.target = input_number(e["input"]);
        step.value = integer(e["value"], "an input's value", 0, 1);
        break;
    }
    case StepKind::WaitLamp:
    case StepKind::ExpectLamp: {
        // Only wait-lamp accepts a timeout. expect-lamp keeps duration_us at -1.
        auto e = step.kind == StepKind::WaitLamp
                     ? entries(v, what, {"lamp", "value", "timeout"}, {"lamp", "value"})
                     : entries(v, what, {"lamp", "value"}, {"lamp", "value"});
        step.target = integer(e["lamp"], "lamp", 1, 4);
        step.value = integer(e["value"], "a lamp's value", 0, 1);
        if (e.count("timeout")) step.duration_us = duration(e["timeout"], "timeout");
        break;
    }
    case StepKind::SetAdc: {
        auto e = entries(v, what, {"adc", "value"}, {"adc", "value"});
        step.target = integer(e["adc"], "adc", 1, 2);
        // The ADC text is not checked here, and it may be empty.
        step.text = scalar(e["value"], "the ADC text");
        break;
    }
    case StepKind::Delay:
        step.duration_us = duration(v, "delay");
        break;
    case StepKind::ExpectDac:
        // DAC and variable values are limited to the signed 16-bit range −32768 to 32767.
        step.value = integer(v, "the DAC value", -32768, 32767);
        break;
    case StepKind::ExpectVariable: {
        auto e = entries(v, what, {"name", "value"}, {"name", "value"});
        const std::string name = scalar(e["name"], "name");
        if (name.size() != 1 ||
            !((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
            refuse(e["name"], "name must be one of the variables A to Z, not '" + name + "'");
        // Clearing bit 0x20 makes ASCII letters upper case. Example: 'c' (0x63) becomes 'C'
        // (0x43), giving variable 2.
        step.target = (name[0] & ~0x20) - 'A';
        step.value = integer(e["value"], "a variable's value", -32768, 32767);
        break;
    }
    case StepKind::Answer:
        step.text = nonempty_text(v, "an answer");
        // An answer holds at most 79 characters.
        if (step.text.size() > 79) refuse(v, "an answer holds at most 79 characters");
        break;
    case StepKind::WaitEnd:
        // wait-end takes a map with an optional status and timeout, a bare status, or no value.
        // With no value it keeps Finished and has no timeout.
        if (v.IsMap()) {
            auto e = entries(v, what, {"status", "timeout"}, {});
            if (e.count("status")) step.status = end_status(e["status"]);
            if (e.count("timeout")) step.duration_us = duration(e["timeout"], "timeout");
        } else if (!v.IsNull()) {
            step.status = end_status(v);
        }
        break;
    }
    return step;
}

void parse_document(const YAML::Node& root, const std::vector<std::string>& lines,
                    Scenario& scenario) {
    if (!root.IsDefined() || root.IsNull()) throw Refused{1, "the file holds no scenario"};
    auto e = entries(root, "the scenario", {"name", "timeout", "inputs", "adc1", "adc2", "steps"},
                     {"steps"});
    if (e.count("name")) scenario.name = nonempty_text(e["name"], "name");
    if (e.count("timeout")) {
        scenario.timeout_us = duration(e["timeout"], "timeout");
        // parse_duration accepts 0, so a zero scenario timeout is refused separately here.
        if (scenario.timeout_us == 0) refuse(e["timeout"], "timeout must be above 0");
    }
    if (e.count("inputs")) {
        const YAML::Node& in = e["inputs"];
        if (!in.IsMap()) refuse(in, "inputs must be a map such as {1: 0, 2: 1, rx: 0}");
        std::set<int> seen;
        for (const auto& kv : in) {
            const int n = input_number(kv.first);
            // "rx" and "126" give the same number, so naming both counts as a repeat.
            if (!seen.insert(n).second) refuse(kv.first, "an input is given twice in inputs");
            const bool on = integer(kv.second, "an input's value", 0, 1) == 1;
            if (n == RX_INPUT)
                scenario.rx_bit = on;
            else
                scenario.inputs[n] = on;
        }
    }
    for (int i = 0; i < 2; ++i) {
        // adc1 fills adc[0] and adc2 fills adc[1]. An ADC that is not named stays empty, so the
        // front end's value is kept.
        const std::string key = i == 0 ? "adc1" : "adc2";
        if (!e.count(key)) continue;
        scenario.adc[i] = scalar(e[key], key);
    }
    // "steps" is required by entries, so this node is always present.
    const YAML::Node& steps = e["steps"];
    if (!steps.IsSequence()) refuse(steps, "steps must be a list of steps");
    if (steps.size() == 0) refuse(steps, "steps must hold at least one step");
    for (const auto& item : steps) scenario.steps.push_back(parse_step(item, lines));
}

} // namespace

bool parse_scenario(const std::string& file, const std::string& text, Scenario& scenario,
                    ScenarioError& error) {
    // The scenario is reset first, so nothing from an earlier scenario carries over. Example:
    // "tests/blink.yaml" is named "blink.yaml" unless the file says otherwise.
    scenario = Scenario{};
    scenario.file = file;
    const auto slash = file.find_last_of('/');
    scenario.name = slash == std::string::npos ? file : file.substr(slash + 1);
    error = ScenarioError{file, 0, ""};
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline keeps a trailing '\r', and parse_step trims it from the quoted source.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    try {
        const YAML::Node root = YAML::Load(text);
        parse_document(root, lines, scenario);
        return true;
    } catch (const Refused& r) {
        error.line = r.line;
        error.reason = r.reason;
    } catch (const YAML::Exception& e) {
        // YAML error marks also count from 0.
        error.line = e.mark.line + 1;
        error.reason = "not valid YAML: " + e.msg;
    }
    return false;
}

bool load_scenario(const std::string& path, Scenario& scenario, ScenarioError& error) {
    std::string text;
    // errno is cleared so that only a failing fopen or read leaves a code here.
    errno = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    bool ok = f != nullptr;
    if (ok) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        ok = !std::ferror(f);
        // errno is saved across fclose so the read's error code is the one reported.
        const int saved = errno;
        std::fclose(f);
        errno = saved;
    }
    if (!ok) {
        error = ScenarioError{path, 0,
                              std::string("cannot read the scenario: ") +
                                  std::strerror(errno ? errno : EIO)};
        return false;
    }
    return parse_scenario(path, text, scenario, error);
}

} // namespace orvale
