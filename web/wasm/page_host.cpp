// The interpreter as the browser page's worker sees it: a host whose
// blocking operations (the pause, the input requests, DELAY) are
// asynchronous imports, resumed by the worker's event loop. The worker's
// script (web/src/worker.ts) supplies `Module.host` and owns the run state
// machine; this file only turns the interpreter's calls into its calls.
#include "interpreter/int_text.h"
#include "interpreter/interpreter.h"

#include <emscripten.h>

#include <cstring>
#include <string>

using namespace orvale;

// The imports are JavaScript: clang-format leaves them alone.
// clang-format off
// Text handed over as Latin-1: one byte, one character.
EM_JS(void, js_console, (const char* text, int length),
      { Module.host.console(Module.latin1(text, length)); });
EM_JS(void, js_show_line, (int line), { Module.host.showLine(line); });
EM_JS(void, js_show_variables, (const void* values, int clear),
      { Module.host.showVariables(Module.HEAP16.slice(values >> 1, (values >> 1) + 26), clear); });
EM_JS(void, js_lamp, (int n, int on), { Module.host.lamp(n, on); });
EM_JS(void, js_select_adc, (int adc2), { Module.host.selectAdc(adc2); });
EM_JS(void, js_adc_trimmed, (int adc2, const char* text, int length),
      { Module.host.adcTrimmed(adc2, Module.latin1(text, length)); });
EM_JS(void, js_dac, (int value), { Module.host.dac(value); });
EM_JS(void, js_rx_cleared, (), { Module.host.rxCleared(); });
EM_JS(void, js_paused, (int line), { Module.host.paused(line); });
EM_JS(void, js_finished, (), { Module.host.finished(); });
EM_JS(void, js_error, (int code, int line), { Module.host.error(code, line); });
EM_JS(double, js_now, (), { return performance.now(); });

// The asynchronous ones: the run is suspended until the promise settles.
// The worker handles its messages meanwhile (Stop, grid edits, boxes).
EM_ASYNC_JS(void, js_yield, (), { await Module.host.yieldNow(); });
EM_ASYNC_JS(void, js_wait_resume, (), { await Module.host.waitResume(); });
// Writes at most 79 characters and a NUL to `reply`; returns -1 on a cancel.
EM_ASYNC_JS(int, js_line_input, (char* reply), {
    const text = await Module.host.lineInput();
    if (text === null) return -1;
    const n = Math.min(text.length, 79);
    for (let i = 0; i < n; ++i) Module.HEAPU8[reply + i] = text.charCodeAt(i) & 255;
    Module.HEAPU8[reply + n] = 0;
    return n;
});
// A key's code 0..255, or -1 on a cancel (Ctrl+C).
EM_ASYNC_JS(int, js_key_input, (), { return await Module.host.keyInput(); });
EM_ASYNC_JS(void, js_delay, (int ms), { await Module.host.delay(ms); });
// clang-format on

namespace {

// Pause points between two looks at the clock; a flat-out loop yields to the
// worker's event loop once `YIELD_MS` have passed since the last yield.
constexpr std::int64_t QUIET_STRETCH = 2048;
constexpr double YIELD_MS = 8.0;

class PageHost final : public Host {
public:
    Interpreter* interp = nullptr;
    bool inputs[5] = {};
    bool rx_bit = false;
    std::string adc[2] = {"0", "0"};

    int console_write(const char* text) override {
        int count = 0;
        const char* p = text;
        for (; *p; ++p)
            if (*p != '\r' && *p != '\n') ++count;
        if (p != text) js_console(text, static_cast<int>(p - text));
        return count;
    }

    const char* request_line_input() override {
        const int n = js_line_input(reply_);
        rx_bit = false;
        js_rx_cleared();
        if (n < 0) {
            std::strcpy(reply_, "0");
            cancel();
            return reply_;
        }
        // The echo of the typed line, before the run goes on.
        console_write(reply_);
        console_write("\r\n");
        return reply_;
    }

    int request_key_input() override {
        const int key = js_key_input();
        rx_bit = false;
        js_rx_cleared();
        if (key < 0) {
            cancel();
            return '0';
        }
        return key & 255;
    }

    void pause_point(Interpreter& in) override {
        const double now = js_now();
        if (now - last_yield_ >= YIELD_MS) {
            js_yield();
            last_yield_ = js_now();
        }
        TRunState state = in.RunState.load(std::memory_order_relaxed);
        if (state == rsStepRequest || state == rsStopRequest) {
            const int line = in.current_line();
            js_show_line(line);
            show_variables(in.variables);
            in.RunState.store(rsStopped);
            js_paused(line);
            js_wait_resume();
            last_yield_ = js_now();
            state = in.RunState.load(std::memory_order_relaxed);
        }
        if (state == rsResetRequest) {
            in.RunState.store(rsStopped);
            throw RunEnded{};
        }
        if (state == rsModified) throw RunEnded{};
        // Running on: the next stretch of pause points passes without a call
        // unless the state changes (which only a yield can bring about).
        in.allow_quiet_pause_points(QUIET_STRETCH);
    }

    void program_finished(Interpreter& in) override {
        show_variables(in.variables);
        js_finished();
    }

    void error_reported(Interpreter& in) override {
        js_error(in.LastError.load(), in.ErrorLine.load());
    }

    void clear_variables(Variables& values) override {
        for (int i = 0; i < 26; ++i) values.set(i, 0);
        js_show_variables(values.v, 1);
    }
    void show_variables(const Variables& values) override { js_show_variables(values.v, 0); }
    void show_current_line(int line) override { js_show_line(line); }

    void output_on(int n) override { js_lamp(n, 1); }
    void output_off(int n) override { js_lamp(n, 0); }
    void select_adc(int adc_select) override { js_select_adc(adc_select != 0); }
    int read_adc(int adc_select) override {
        // As the workbench reads its fields: the trimmed text goes back into
        // the field; empty gives 0, a text that does not convert 0 as well.
        std::string& field = adc[adc_select != 0 ? 1 : 0];
        const std::string_view trimmed = trim_text(field);
        if (trimmed.size() != field.size()) {
            field = std::string(trimmed);
            js_adc_trimmed(adc_select != 0, field.data(), static_cast<int>(field.size()));
        }
        std::int32_t value = 0;
        if (field.empty() || !parse_int32(field, value)) return 0;
        return value;
    }
    void write_dac(int value) override { js_dac(value); }
    bool read_input(std::int8_t n) override {
        if (n >= 1 && n <= 4) return inputs[n];
        if (n == 126) return rx_bit;
        return false;
    }
    void delay(int ms) override {
        if (ms > 0) js_delay(ms);
        last_yield_ = js_now();
    }

private:
    void cancel() {
        // A cancelled input pauses the run at its next statement, unless an
        // end is already requested (the end request wins).
        const TRunState s = interp->RunState.load();
        if (s != rsResetRequest && s != rsModified) interp->RunState.store(rsStopRequest);
    }

    char reply_[80] = {};
    double last_yield_ = 0;
};

PageHost host;
Interpreter* interpreter = nullptr;
char scratch[PROG_SIZE + 16];

} // namespace

extern "C" {

// A buffer the worker fills before web_load and web_set_adc.
EMSCRIPTEN_KEEPALIVE char* web_scratch() {
    return scratch;
}

EMSCRIPTEN_KEEPALIVE void web_init() {
    if (!interpreter) {
        interpreter = new Interpreter(host);
        host.interp = interpreter;
    }
}

// A fresh interpreter object in place of the old one (after a run that the
// engine had to abort); the program must be loaded again. The ADC selection
// carries over, as from one run to the next.
EMSCRIPTEN_KEEPALIVE void web_renew() {
    const int adc_select = interpreter->adc_select;
    delete interpreter;
    interpreter = new Interpreter(host);
    interpreter->adc_select = adc_select;
    host.interp = interpreter;
}

// The 0-based line of the statement the run is in.
EMSCRIPTEN_KEEPALIVE int web_current_line() {
    return interpreter->current_line();
}

// The program text: `size` bytes of the scratch buffer (CR LF line ends).
EMSCRIPTEN_KEEPALIVE void web_load(int size) {
    interpreter->load_program_bytes(scratch, static_cast<std::size_t>(size));
}

// One run from the start to its end; the worker calls it asynchronously.
EMSCRIPTEN_KEEPALIVE void web_run() {
    interpreter->run_program();
}

EMSCRIPTEN_KEEPALIVE int web_run_state() {
    return interpreter->RunState.load();
}
EMSCRIPTEN_KEEPALIVE void web_set_run_state(int state) {
    interpreter->RunState.store(static_cast<TRunState>(state));
}
// Stores `state` only while the run state is still `expected`; returns the state found.
EMSCRIPTEN_KEEPALIVE int web_exchange_run_state(int expected, int state) {
    TRunState e = static_cast<TRunState>(expected);
    interpreter->RunState.compare_exchange_strong(e, static_cast<TRunState>(state));
    return e;
}
EMSCRIPTEN_KEEPALIVE void web_clear_error() {
    interpreter->LastError.store(ERR_NONE);
}

EMSCRIPTEN_KEEPALIVE void web_set_variable(int index, int value) {
    interpreter->variables.set(index, static_cast<std::int16_t>(value));
}
EMSCRIPTEN_KEEPALIVE int web_variable(int index) {
    return interpreter->variables.get(index);
}

// n 1..4 the input boxes, 126 the RX bit.
EMSCRIPTEN_KEEPALIVE void web_set_input(int n, int on) {
    if (n >= 1 && n <= 4) host.inputs[n] = on != 0;
    if (n == 126) host.rx_bit = on != 0;
}
// The ADC field's text: `size` bytes of the scratch buffer.
EMSCRIPTEN_KEEPALIVE void web_set_adc(int adc2, int size) {
    host.adc[adc2 != 0 ? 1 : 0].assign(scratch, static_cast<std::size_t>(size));
}

// "ERROR: <message> in line <n>" into the scratch buffer.
EMSCRIPTEN_KEEPALIVE char* web_error_text(int code, int line) {
    return format_error_text(scratch, sizeof scratch, code, line);
}

} // extern "C"
