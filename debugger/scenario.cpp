/*
 * Gives scenario values their written form and reads and writes simulated durations. The two name
 * tables turn step kinds and end statuses into the words a scenario file uses, and the file reader
 * finds its keys by comparing against them. parse_duration turns a duration text into whole
 * microseconds, and duration_text turns microseconds back into a short text for messages.
 */
#include "scenario.h"

#include <cstdio>

namespace orvale {

// These names are the step keys of a scenario file. The file reader tries the kinds from the first
// up to ExpectConsole, so a kind placed after ExpectConsole would never be matched by name.
const char* step_kind_name(StepKind kind) {
    switch (kind) {
    case StepKind::WaitConsole:
        return "wait-console";
    case StepKind::SetInput:
        return "set-input";
    case StepKind::WaitLamp:
        return "wait-lamp";
    case StepKind::ExpectLamp:
        return "expect-lamp";
    case StepKind::SetAdc:
        return "set-adc";
    case StepKind::Delay:
        return "delay";
    case StepKind::ExpectDac:
        return "expect-dac";
    case StepKind::ExpectVariable:
        return "expect-variable";
    case StepKind::Answer:
        return "answer";
    case StepKind::WaitEnd:
        return "wait-end";
    case StepKind::ExpectConsole:
        return "expect-console";
    }
    // Reached only for a value that is not one of the named kinds.
    return "?";
}

const char* end_status_name(EndStatus status) {
    switch (status) {
    case EndStatus::Finished:
        return "finished";
    case EndStatus::Error:
        return "error";
    case EndStatus::Stopped:
        return "stopped";
    }
    return "?";
}

std::string ScenarioError::text() const {
    return file + ":" + std::to_string(line) + ": " + reason;
}

// Example: "1.5s" gives whole 1 and fraction 5 × 100'000 = 500'000 millionths. The unit is
// 1'000'000 us, so the result is 1'000'000 + 500'000 = 1'500'000 us.
bool parse_duration(const std::string& text, std::int64_t& us) {
    // Digits with an optional fraction of up to six places, then the unit
    // (none: milliseconds).
    std::size_t i = 0;
    std::int64_t whole = 0;
    bool digits = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        whole = whole * 10 + (text[i] - '0');
        if (whole > 100'000'000'000) return false;
        ++i, digits = true;
    }
    std::int64_t fraction = 0; // millionths
    if (i < text.size() && text[i] == '.') {
        ++i;
        std::int64_t scale = 100'000;
        bool any = false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            // scale runs 100'000, 10'000, …, 1, then 0, so a seventh fractional digit refuses.
            if (scale == 0) return false; // finer than a millionth
            fraction += (text[i] - '0') * scale;
            scale /= 10;
            ++i, any = true;
        }
        if (!any) return false;
    }
    // A text with no leading digits, such as ".5" or "ms", is refused here.
    if (!digits) return false;
    const std::string unit = text.substr(i);
    std::int64_t unit_us = 0;
    if (unit.empty() || unit == "ms")
        unit_us = 1000;
    else if (unit == "us")
        unit_us = 1;
    else if (unit == "s")
        unit_us = 1'000'000;
    else if (unit == "min")
        unit_us = 60'000'000;
    else if (unit == "h")
        unit_us = 3'600'000'000;
    else
        return false;
    const std::int64_t result = whole * unit_us + fraction * unit_us / 1'000'000;
    // Example: "0.5us" gives 500'000 × 1, which leaves a remainder of 500'000 modulo 1'000'000, so
    // it is refused.
    if (fraction * unit_us % 1'000'000 != 0) return false; // below a microsecond
    // A day is 86'400'000'000 us. Exactly one day still passes.
    if (result > 86'400'000'000) return false;
    us = result;
    return true;
}

std::string duration_text(std::int64_t us) {
    char text[48];
    // Examples: 1'000'500 gives "1.000500 s", 20 gives "20 us", 250'000 gives "250 ms", 1'250'000
    // gives "1.250 s", and 0 gives "0 ms".
    if (us % 1000 != 0 && us >= 1'000'000)
        std::snprintf(text, sizeof text, "%lld.%06lld s", static_cast<long long>(us / 1'000'000),
                      static_cast<long long>(us % 1'000'000));
    else if (us % 1000 != 0)
        std::snprintf(text, sizeof text, "%lld us", static_cast<long long>(us));
    else if (us < 1'000'000)
        std::snprintf(text, sizeof text, "%lld ms", static_cast<long long>(us / 1000));
    else
        std::snprintf(text, sizeof text, "%lld.%03lld s", static_cast<long long>(us / 1'000'000),
                      static_cast<long long>(us / 1000 % 1000));
    return text;
}

} // namespace orvale
