#pragma once
// A board scenario: the start values of the board's inputs, then steps that
// change them over simulated time and check what the program does (lamps,
// DAC, variables, console, how the run ends). Read from a YAML file by
// scenario_file.h; carried out by ScenarioRun (scenario_run.h). No toolkit,
// no threads, no wall time: the front end says how the clock goes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvale {

enum class StepKind {
    WaitConsole,    // wait-console: TEXT, or {text, timeout}
    SetInput,       // set-input: {input: 1-4 or rx, value: 0/1}
    WaitLamp,       // wait-lamp: {lamp, value, timeout}
    ExpectLamp,     // expect-lamp: {lamp, value}
    SetAdc,         // set-adc: {adc: 1/2, value: TEXT}
    Delay,          // delay: DURATION
    ExpectDac,      // expect-dac: N
    ExpectVariable, // expect-variable: {name, value}
    Answer,         // answer: TEXT, the next INPUT answer (a key request takes its first byte)
    WaitEnd,        // wait-end: {status, timeout}
    ExpectConsole,  // expect-console: TEXT
};

// How a run ended, as wait-end names it.
enum class EndStatus { Finished, Error, Stopped };

const char* step_kind_name(StepKind kind);
const char* end_status_name(EndStatus status);

// The input number of the RX bit.
inline constexpr int RX_INPUT = 126;
// Without a timeout of its own, a scenario may take this much simulated time.
inline constexpr std::int64_t DEFAULT_SCENARIO_TIMEOUT_US = 30'000'000;
// The simulated time a statement takes in a scenario, unless a front end
// says otherwise (the runner's --statement-time).
inline constexpr std::int64_t DEFAULT_STATEMENT_US = 10;

struct ScenarioStep {
    StepKind kind = StepKind::Delay;
    int line = 0;                  // 1-based line of the step in its file
    std::string source;            // the step as written there, for messages
    int target = 0;                // input (1-4, RX_INPUT), lamp (1-4), ADC (1-2), variable (0-25)
    int value = 0;                 // lamp or input value, DAC value, variable value
    std::string text;              // console text, ADC text, answer
    std::int64_t duration_us = -1; // delay; the step's timeout for the waits (-1: none)
    EndStatus status = EndStatus::Finished;
};

struct Scenario {
    std::string file; // as named on the command line
    std::string name; // "name:", or the file's name
    std::int64_t timeout_us = DEFAULT_SCENARIO_TIMEOUT_US;
    // The board at the start; what the file does not name keeps the front
    // end's values (the runner's --in and --adc options, the window's boxes).
    std::optional<bool> inputs[5];     // 1..4
    std::optional<bool> rx_bit;        // input 126
    std::optional<std::string> adc[2]; // the ADC fields' texts
    std::vector<ScenarioStep> steps;
};

// Why a scenario file was refused: where, and the reason.
struct ScenarioError {
    std::string file;
    int line = 0; // 1-based; 0 when the file could not be read at all
    std::string reason;
    // "FILE:LINE: REASON"
    std::string text() const;
};

// Reads a duration: a decimal number with a unit ("250ms", "5s", "1.5s",
// "100us", "2min", "1h"); a bare number is milliseconds, as DELAY counts. False
// for anything else, a negative one, or one above a day.
bool parse_duration(const std::string& text, std::int64_t& us);
// "1.250 s", "250 ms", "20 us": a simulated time for messages.
std::string duration_text(std::int64_t us);

} // namespace orvale
