#include "WindowHost.h"

#include "ConsoleModel.h"
#include "DevicePanel.h"
#include "RunBridge.h"
#include "VariablesGrid.h"
#include "WindowThread.h"
#include "interpreter/int_text.h"

#include <QStringList>

namespace orvale {

WindowHost::WindowHost(WindowThread& window, ConsoleModel& console, TStringGrid* grid,
                       DevicePanel& devices)
    : window_(window), console_(console), grid_(grid), devices_(devices) {}

int WindowHost::console_write(const char* text) { return console_.console_write(text); }

void WindowHost::clear_variables(Variables& values) {
    for (int i = 0; i < TStringGrid::ROWS; ++i) values.set(i, 0);
    QStringList texts;
    for (int i = 0; i < TStringGrid::ROWS; ++i) texts.append(QStringLiteral("0"));
    window_.run([this, &texts] { grid_->showValueTexts(texts); });
}

void WindowHost::show_variables(const Variables& values) {
    QStringList texts;
    for (int i = 0; i < TStringGrid::ROWS; ++i) texts.append(QString::number(values.get(i)));
    window_.run([this, &texts] { grid_->showValueTexts(texts); });
}

void WindowHost::output_on(int n) {
    window_.run([this, n] { devices_.set_output(n, true); });
}

void WindowHost::output_off(int n) {
    window_.run([this, n] { devices_.set_output(n, false); });
}

void WindowHost::select_adc(int adc_select) {
    window_.run([this, adc_select] { devices_.select_adc(adc_select); });
}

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

void WindowHost::write_dac(int value) {
    window_.run([this, value] { devices_.show_dac(value); });
}

bool WindowHost::read_input(std::int8_t n) { return devices_.read_input(n); }

RunBridge& WindowHost::bridge() {
    if (bridge_ == nullptr) throw RunEnded{};
    return *bridge_;
}

const char* WindowHost::request_line_input() { return bridge().request_line_input(); }
int WindowHost::request_key_input() { return bridge().request_key_input(); }
void WindowHost::pause_point(Interpreter& interp) { bridge().pause_point(interp); }
void WindowHost::program_finished(Interpreter& interp) { bridge().program_finished(interp); }
void WindowHost::error_reported(Interpreter& interp) { bridge().error_reported(interp); }
void WindowHost::show_current_line(int line) { bridge().show_current_line(line); }
void WindowHost::delay(int ms) { bridge().delay(ms); }

} // namespace orvale
