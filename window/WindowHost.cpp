/*
 * Puts the interpreter's output onto the workbench. Console text goes straight to the console
 * model, and the inputs are read from the device panel. Grid and lamp changes are handed to the
 * window thread through window_.run, whose lambdas can capture locals by reference because the
 * call does not return before they have run. Lamp and DAC changes are also stamped into the board
 * trace with microseconds since the run began. Run-control calls are forwarded to the attached
 * bridge.
 */
#include "WindowHost.h"

#include "ConsoleModel.h"
#include "DevicePanel.h"
#include "RunBridge.h"
#include "VariablesGrid.h"
#include "WindowThread.h"
#include "interpreter/board_trace.h"
#include "interpreter/int_text.h"

#include <QLineEdit>

#include <QStringList>

#include <chrono>

namespace orvale {

WindowHost::WindowHost(WindowThread& window, ConsoleModel& console, TStringGrid* grid,
                       DevicePanel& devices)
    : window_(window), console_(console), grid_(grid), devices_(devices), clock_([] {
          return std::chrono::duration_cast<std::chrono::microseconds>(
                     std::chrono::steady_clock::now().time_since_epoch())
              .count();
      }) {}

// Records the state the board starts in. The DAC field's text is trimmed and converted with toInt,
// which gives 0 when it is not a number. Each lamp already on is logged at time 0, and only then
// is the clock origin taken, so later events are measured from this moment.
void WindowHost::begin_trace() {
    if (trace_ == nullptr) return;
    // The board as the run finds it: lamps left on by an earlier run show
    // as switched on at time 0.
    trace_->begin(static_cast<std::int16_t>(devices_.Edit3->text().trimmed().toInt()));
    for (int n = 1; n <= 4; ++n)
        if (devices_.output_is_on(n)) trace_->lamp(n, true, 0);
    trace_origin_ = clock_();
}

int WindowHost::console_write(const char* text) {
    return console_.console_write(text);
}

// Zeroes all 26 variables on the interpreter side first, so the grid and the values agree once the
// window thread has run the lambda.
void WindowHost::clear_variables(Variables& values) {
    for (int i = 0; i < TStringGrid::ROWS; ++i) values.set(i, 0);
    QStringList texts;
    for (int i = 0; i < TStringGrid::ROWS; ++i) texts.append(QStringLiteral("0"));
    // Variables cleared by a new run are no change to point out.
    window_.run([this, &texts] {
        grid_->showValueTexts(texts);
        grid_->clearHighlights();
        begin_trace(); // clear_variables is where every run begins
    });
}

// Builds the texts on the interpreter thread. Only the grid update crosses to the window thread.
void WindowHost::show_variables(const Variables& values) {
    QStringList texts;
    for (int i = 0; i < TStringGrid::ROWS; ++i) texts.append(QString::number(values.get(i)));
    window_.run([this, &texts] { grid_->showValueTexts(texts); });
}

void WindowHost::output_on(int n) {
    if (trace_ != nullptr) trace_->lamp(n, true, trace_time());
    window_.run([this, n] { devices_.set_output(n, true); });
}

void WindowHost::output_off(int n) {
    if (trace_ != nullptr) trace_->lamp(n, false, trace_time());
    window_.run([this, n] { devices_.set_output(n, false); });
}

void WindowHost::select_adc(int adc_select) {
    window_.run([this, adc_select] { devices_.select_adc(adc_select); });
}

// Reads the mirrored text without waiting for the window. If trimming changed it, for example from
// " 12 " to "12", the trimmed text is put back into the field, unless the user has edited it
// since. The trimmed text is then parsed.
int WindowHost::read_adc(int adc_select) {
    const std::string seen = devices_.adc_text(adc_select);
    const std::string trimmed(trim_text(seen));
    if (trimmed != seen)
        window_.run([&] { devices_.put_back_adc_text(adc_select, seen, trimmed); });
    // A text that is no integer reads as 0, like an empty field; the field
    // keeps what the user typed, so the user sees why.
    std::int32_t value = 0;
    if (trimmed.empty() || !parse_int32(trimmed, value)) return 0;
    return value;
}

// The trace keeps the value cast to 16 bits, while the field shows the int as given.
void WindowHost::write_dac(int value) {
    if (trace_ != nullptr) trace_->dac(static_cast<std::int16_t>(value), trace_time());
    window_.run([this, value] { devices_.show_dac(value); });
}

bool WindowHost::read_input(std::int8_t n) {
    return devices_.read_input(n);
}

// With no bridge attached, throwing RunEnded is how every run-control call below ends the run.
RunBridge& WindowHost::bridge() {
    if (bridge_ == nullptr) throw RunEnded{};
    return *bridge_;
}

const char* WindowHost::request_line_input() {
    return bridge().request_line_input();
}
int WindowHost::request_key_input() {
    return bridge().request_key_input();
}
void WindowHost::pause_point(Interpreter& interp) {
    bridge().pause_point(interp);
}
void WindowHost::program_finished(Interpreter& interp) {
    bridge().program_finished(interp);
}
void WindowHost::error_reported(Interpreter& interp) {
    bridge().error_reported(interp);
}
void WindowHost::show_current_line(int line) {
    bridge().show_current_line(line);
}
void WindowHost::delay(int ms) {
    bridge().delay(ms);
}

} // namespace orvale
