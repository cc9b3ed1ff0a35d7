// The browser page's worker side of the debugger core: the run states and
// every command are the core's (debugger/debugger.h); this file supplies
// - the RunHost: the pass is an asynchronous WebAssembly call, its waits
//   (a pause, an input request, DELAY, slow motion) are asynchronous imports
//   that the worker's event loop resolves, and the commands' waits are
//   callbacks the worker calls later (a timer, the end of the pass's call);
// - the ViewPort and the Board: plain state with change counters, which the
//   worker reads when the page asks what changed since it last drew;
// - the console: the core's bounded ConsoleModel.
// Only one call can be suspended at a time: a command never waits, it
// leaves a continuation instead.
#include "debugger/console_model.h"
#include "debugger/debugger.h"
#include "interpreter/int_text.h"
#include "interpreter/interpreter.h"
#include "interpreter/program_limit.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace orvale;

// The imports are JavaScript: clang-format leaves them alone.
// clang-format off
EM_JS(double, js_now, (), { return performance.now(); });
// Starts the pass's asynchronous call from the event loop (never inside
// the command that asked for it).
EM_JS(void, js_start_pass, (), { Module.host.startPass(); });
// A command's fixed wait: `web_continue(id)` after `ms`.
EM_JS(void, js_after, (int id, int ms), { Module.host.after(id, ms); });
// A notice of the run `run` (RunNotice), taken by the worker later.
EM_JS(void, js_notice, (int notice, int run), { Module.host.notice(notice, run); });
// Wakes the pass's wait, if it waits.
EM_JS(void, js_wake, (), { Module.host.wake(); });

// The asynchronous ones: the pass is suspended until the promise settles.
// Waits for a wake or `ms` (negative: no time limit).
EM_ASYNC_JS(void, js_wait, (double ms), { await Module.host.wait(ms); });
// Lets the worker's event loop run (a flat-out loop calls it every few ms).
EM_ASYNC_JS(void, js_yield, (), { await Module.host.yieldNow(); });
// clang-format on

namespace {

// A flat-out loop yields to the worker's event loop once this much time has
// passed since the last yield (the core's quiet stretches are far shorter).
constexpr double YIELD_MS = 8.0;

// The lamps, the DAC, the ADC fields and their selection, the inputs: plain
// state with a counter that grows at each change the page must draw.
struct PageBoard final : Board {
    ConsoleModel console;
    std::uint8_t lamps = 0;
    int dac = 0;
    int adc_select = -1; // none shown yet
    std::string adc[2] = {"0", "0"};
    bool inputs[5] = {};
    bool rx = false;
    unsigned rx_cleared = 0; // how often a run cleared the RX bit
    unsigned revision = 0;

    int console_write(const char* text) override { return console.console_write(text); }
    void output_on(int n) override { set_lamp(n, true); }
    void output_off(int n) override { set_lamp(n, false); }
    void set_lamp(int n, bool on) {
        if (n < 1 || n > 4) return;
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << (n - 1));
        const std::uint8_t next = on ? (lamps | bit) : (lamps & ~bit);
        if (next != lamps) {
            lamps = next;
            ++revision;
        }
    }
    void select_adc(int select) override {
        const int next = select != 0 ? 1 : 0;
        if (next != adc_select) {
            adc_select = next;
            ++revision;
        }
    }
    int read_adc(int select) override {
        // As the workbench reads its fields: the trimmed text goes back into
        // the field; empty gives 0, a text that does not convert 0 as well.
        std::string& field = adc[select != 0 ? 1 : 0];
        const std::string_view trimmed = trim_text(field);
        if (trimmed.size() != field.size()) {
            field = std::string(trimmed);
            ++revision;
        }
        return adc_field_value(field);
    }
    void write_dac(int value) override {
        if (value != dac) {
            dac = value;
            ++revision;
        }
    }
    bool read_input(std::int8_t n) override {
        if (n >= 1 && n <= 4) return inputs[n];
        if (n == 126) return rx;
        return false;
    }
    void clear_rx() {
        rx = false;
        ++rx_cleared;
        ++revision;
    }
};

class Page;
Page* page = nullptr;

class Page final : public RunHost, public ViewPort {
public:
    PageBoard board;
    // The program "file": the editor text the page sent with its last
    // command; Run and the end of a run save it and load it from here.
    std::string editor_text;
    std::string file_text;
    std::string answer; // the input dialog's answer
    std::string notice; // the last status-bar notice the page has not shown
    unsigned notice_revision = 0;

    // What the views show, with their change counters.
    int line = -1; // the marked line (0-based), -1 none
    std::int16_t values[26] = {};
    bool values_cleared = false; // a run began: the grid's change marks go
    unsigned view_revision = 0;
    std::string error_text;
    std::uint64_t console_base = 0; // ConsoleModel::written() when the run began
    int cut_line = 0;               // the line where the program is cut (1-based), 0 none

    std::unique_ptr<Debugger> core;

    // --- RunHost ---
    void start_pass(std::function<void()> pass) override {
        pass_ = std::move(pass);
        alive_ = true;
        js_start_pass();
    }
    bool pass_alive() const override { return alive_; }
    void when_pass_ended(std::function<void()> then) override {
        if (!alive_) {
            if (then) then();
            return;
        }
        ended_.push_back(std::move(then));
    }
    void after(std::chrono::milliseconds time, std::function<void()> then) override {
        const int id = next_id_++;
        timers_[id] = std::move(then);
        js_after(id, static_cast<int>(time.count()));
    }
    void wait_until(const std::function<bool()>& done) override {
        // Cannot block: the worker holds further commands back until this
        // holds (or the pass is gone).
        if (!done()) until_ = done;
    }
    void set_resume() override {
        resume_ = true;
        js_wake();
    }
    void reset_resume() override { resume_ = false; }
    void wait_resume() override {
        while (!resume_) js_wait(-1);
        yielded_at_ = js_now();
    }
    void set_answered() override {
        answered_ = true;
        js_wake();
    }
    void reset_answered() override { answered_ = false; }
    void wait_answered() override {
        while (!answered_) js_wait(-1);
        yielded_at_ = js_now();
    }
    void sleep(std::chrono::milliseconds time, const std::function<bool()>& cut_short) override {
        const double end = js_now() + static_cast<double>(time.count());
        for (;;) {
            if (cut_short()) break;
            const double left = end - js_now();
            if (left <= 0) break;
            js_wait(left);
        }
        yielded_at_ = js_now();
    }
    void wake_sleep() override { js_wake(); }

    // --- ViewPort ---
    void post_notice(RunNotice kind, unsigned run) override {
        js_notice(static_cast<int>(kind), static_cast<int>(run));
    }
    bool show_current_line(int at) override {
        line = at;
        ++view_revision;
        return true;
    }
    void show_variables(const Variables& shown) override {
        for (int i = 0; i < 26; ++i) values[i] = shown.get(i);
        ++view_revision;
    }
    void clear_variables() override {
        std::fill(std::begin(values), std::end(values), 0);
        values_cleared = true;
        // Where the run's console text begins, for going back in it.
        console_base = board.console.written();
        ++view_revision;
    }
    bool take_input_text(std::string& text) override {
        text = answer;
        // The RX bit reads false after every input, accepted or cancelled.
        board.clear_rx();
        return true;
    }
    void pass_ending() override { unmark(); }
    bool save_program(SavePurpose) override {
        file_text = editor_text;
        return true;
    }
    void load_program() override {
        core->load_program(file_text.data(), file_text.size());
        // Only the first PROG_SIZE characters run: the page says so.
        const ProgramCut cut = program_cut(file_text.data(), file_text.size());
        cut_line = cut.cut ? cut.line : 0;
        if (cut.cut)
            say("Only the first " + std::to_string(PROG_SIZE) + " characters run: cut in line " +
                std::to_string(cut.line));
        ++view_revision;
    }
    void show_error() override {
        const int code = core->interpreter().LastError.load();
        if (code == ERR_NONE) {
            error_text.clear();
        } else {
            char text[160];
            error_text =
                format_error_text(text, sizeof text, code, core->interpreter().ErrorLine.load());
        }
        ++view_revision;
    }
    void select_lines(bool) override {}
    void pause_ended() override { unmark(); }

    void unmark() {
        if (line != -1) {
            line = -1;
            ++view_revision;
        }
    }
    void say(const std::string& text) {
        notice = text;
        ++notice_revision;
    }

    // --- the worker's side ---
    // The pass's call: runs it; the worker calls pass_returned afterwards.
    void run_pass() {
        yielded_at_ = js_now();
        std::function<void()> pass = std::move(pass_);
        if (pass) pass();
    }
    void pass_returned() {
        alive_ = false;
        resume_ = answered_ = false;
        // The continuations in the order they were left.
        while (!ended_.empty()) {
            std::function<void()> then = std::move(ended_.front());
            ended_.pop_front();
            if (then) then();
        }
    }
    void timer_fired(int id) {
        auto found = timers_.find(id);
        if (found == timers_.end()) return;
        std::function<void()> then = std::move(found->second);
        timers_.erase(found);
        if (then) then();
    }
    // The commands' waits of a core that goes: their continuations would
    // act on it.
    void drop_timers() { timers_.clear(); }
    // A command's continuation is still to come: later commands wait for it.
    bool busy() {
        if (until_ && (!alive_ || until_())) until_ = nullptr;
        return !timers_.empty() || !ended_.empty() || until_;
    }
    // The pass's pause points: the core's, and a yield to the event loop
    // every few milliseconds so that commands and the page's questions are
    // answered while a loop runs flat out.
    void maybe_yield() {
        const double now = js_now();
        if (now - yielded_at_ >= YIELD_MS) {
            js_yield();
            yielded_at_ = js_now();
        }
    }

private:
    std::function<void()> pass_;
    bool alive_ = false;
    bool resume_ = false;
    bool answered_ = false;
    double yielded_at_ = 0;
    std::deque<std::function<void()>> ended_;
    std::map<int, std::function<void()>> timers_;
    int next_id_ = 1;
    std::function<bool()> until_;
};

// The core with the page's yield in its pause points.
class PageDebugger final : public Debugger {
public:
    PageDebugger(Page& p) : Debugger(p.board, p, p), page_(p) {}
    void pause_point(Interpreter& interp) override {
        page_.maybe_yield();
        Debugger::pause_point(interp);
    }

private:
    Page& page_;
};

char scratch[PROG_SIZE + 4096 + 16];
std::vector<char> text_out; // the last text handed to the worker
int text_length = 0;
int snapshot_ints[64];
bool console_changed = true; // since the last snapshot

void make_core() {
    page->core = std::make_unique<PageDebugger>(*page);
}

Debugger& core() {
    return *page->core;
}

const char* hand_over(const std::string& text) {
    text_out.assign(text.begin(), text.end());
    text_out.push_back('\0');
    text_length = static_cast<int>(text.size());
    return text_out.data();
}

// The workbench's test for the commands that act on a pause.
bool stopped_at_pause() {
    return core().paused() && core().state() == rsStopped;
}

// kind: 0 a variable (index 0..25), 1 a lamp (1..4), 2 the DAC, 3 the RX bit.
DataTarget data_target(int kind, int index) {
    switch (kind) {
    case 1:
        return DataTarget::lamp(index);
    case 2:
        return DataTarget::dac();
    case 3:
        return DataTarget::rx();
    default:
        return DataTarget::variable(index);
    }
}
// Before the history moves: console text dropped by Clear Console since
// the run began is not brought back.
void prepare_travel() {
    const std::uint64_t banner = page->board.console.written_at_banner();
    if (banner > page->console_base)
        core().history().console_dropped_before(banner - page->console_base);
}

// Shows the moment a travel moved the run to, or says why it did not move.
void show_travel(const Debugger::TravelResult& result) {
    Debugger& c = core();
    ConsoleModel& console = page->board.console;
    if (result.travel != Debugger::Travel::Moved) {
        const std::string text = c.travel_text(result);
        if (!text.empty()) page->say(text);
        return;
    }
    const History::Moment& moment = result.moment;
    PageBoard& board = page->board;
    board.lamps = moment.board.lamps;
    board.dac = moment.board.dac;
    board.rx = moment.board.rx;
    ++board.revision;
    // The console back (or forward) to the text the run had written by then.
    const std::uint64_t target = page->console_base + moment.board.console;
    const bool shown =
        console.written() > target ? console.truncate_to(target) : console.restore_to(target);
    // Rather an empty console than text this moment never had.
    if (!shown && console.written() > target) console.console_banner();
    if (moment.at_end) {
        // The run is over, as it was after its last statement: its values
        // once the paused pass has ended (it shows its own as it goes).
        std::array<std::int16_t, 26> values{};
        std::copy(std::begin(moment.state.variables), std::end(moment.state.variables),
                  values.begin());
        page->when_pass_ended([values] {
            std::copy(values.begin(), values.end(), page->values);
            page->unmark();
            ++page->view_revision;
        });
    } else {
        page->line = moment.line;
    }
    page->show_error(); // the error of the run's end, or none
    ++page->view_revision;
    if (!shown || !moment.console_complete)
        page->say("Console text of this moment was dropped (Clear Console, budget)");
    else if (moment.position == c.history().first() && c.history().first() > 1)
        page->say("Oldest statement kept: older history was dropped (memory budget)");
    else
        page->say("");
}

} // namespace

extern "C" {

// A buffer the worker fills before the calls that take text.
EMSCRIPTEN_KEEPALIVE char* web_scratch() {
    return scratch;
}

EMSCRIPTEN_KEEPALIVE void web_init() {
    if (page) return;
    page = new Page;
    make_core();
    page->board.console.set_change_notice([] { console_changed = true; });
    page->board.console.startup_banner(INTERPRETER_VERSION);
}

// The editor's text (`size` bytes of the scratch buffer, CR LF line ends)
// as the page sent it with a command: what the next save writes.
EMSCRIPTEN_KEEPALIVE void web_editor_text(int size) {
    page->editor_text.assign(scratch, static_cast<std::size_t>(size));
}

// --- the pass and the continuations ---
EMSCRIPTEN_KEEPALIVE void web_pass() {
    page->run_pass();
}
EMSCRIPTEN_KEEPALIVE void web_pass_returned() {
    page->pass_returned();
}
EMSCRIPTEN_KEEPALIVE void web_continue(int id) {
    page->timer_fired(id);
}
EMSCRIPTEN_KEEPALIVE int web_busy() {
    return page->busy() ? 1 : 0;
}

// The engine ended the pass (its own call stack was exhausted: an
// expression nested deeper than this browser's stack holds). WebAssembly
// checks the stack before it writes, so memory is sound, but the core's
// pass was cut off in the middle: a fresh core takes its place, with the
// same breakpoints, the program loaded again and the error shown.
EMSCRIPTEN_KEEPALIVE void web_pass_aborted(int deep) {
    const int line = core().interpreter().current_line() + 1;
    const std::vector<int> breakpoints = core().targets().breakpoint_lines();
    std::vector<BreakpointOptions> options;
    for (int at : breakpoints) options.push_back(core().targets().breakpoint_options(at));
    const std::vector<DataTarget> watched = core().targets().data_breakpoints();
    const int adc_select = core().interpreter().adc_select;
    page->pass_returned();
    page->drop_timers();
    make_core();
    core().interpreter().adc_select = adc_select;
    page->load_program();
    for (std::size_t i = 0; i < breakpoints.size(); ++i) {
        core().targets().set_breakpoint(breakpoints[i], true);
        if (!options[i].plain())
            core().targets().set_breakpoint_options(breakpoints[i], options[i]);
    }
    for (const DataTarget& target : watched) core().targets().set_data_breakpoint(target, true);
    core().interpreter().RunState.store(rsReset);
    page->error_text = deep ? "ERROR: Expression nested too deeply for this browser in line " +
                                  std::to_string(line)
                            : "ERROR: the run was ended in line " + std::to_string(line);
    page->unmark();
    ++page->view_revision;
}

// --- the commands ---
EMSCRIPTEN_KEEPALIVE void web_command(int command) {
    Debugger& c = core();
    const bool idle = !c.run_alive();
    switch (command) {
    case 0: // Run
    case 1: // Step
        if (idle) {
            // The lamps and the DAC as the run finds them.
            BoardState start;
            start.lamps = page->board.lamps;
            start.dac = static_cast<std::int16_t>(page->board.dac);
            start.rx = page->board.rx;
            c.history().set_board_at_start(start);
        }
        if (command == 0)
            c.run();
        else
            c.step();
        break;
    case 2:
        c.stop();
        break;
    case 3:
        c.reset_and_reload();
        break;
    case 4:
        c.edited();
        break;
    case 5:
        c.open_program();
        break;
    }
}

// Open: the file's text is the scratch buffer's `size` bytes.
EMSCRIPTEN_KEEPALIVE void web_open(int size) {
    page->editor_text.assign(scratch, static_cast<std::size_t>(size));
    page->file_text = page->editor_text;
    core().clear_error();
    core().open_program();
}

// The notices of a run, as the worker takes them from its event loop.
EMSCRIPTEN_KEEPALIVE int web_accepts(int run) {
    return core().accepts(static_cast<unsigned>(run)) ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void web_run_finished(int run) {
    if (core().accepts(static_cast<unsigned>(run))) core().run_finished();
}
EMSCRIPTEN_KEEPALIVE void web_run_failed(int run) {
    if (core().accepts(static_cast<unsigned>(run))) core().run_failed();
}
// Whether an input request is to be asked at all (no end request pending).
EMSCRIPTEN_KEEPALIVE int web_end_requested() {
    return core().end_requested() ? 1 : 0;
}
// The answer (`size` bytes of the scratch buffer) or a cancel (size < 0).
EMSCRIPTEN_KEEPALIVE void web_answer(int size, int line_request) {
    if (size < 0) {
        page->answer = "0";
        core().input_cancelled();
        return;
    }
    page->answer.assign(scratch, static_cast<std::size_t>(size));
    if (line_request) {
        // The echo of the typed line, before the run goes on.
        const std::string echo = page->answer + "\r\n";
        page->board.console.console_write(echo.c_str());
    }
    core().input_answered();
}

// --- the board and the grid ---
// n 1..4 the input boxes, 126 the RX bit.
EMSCRIPTEN_KEEPALIVE void web_set_input(int n, int on) {
    if (n >= 1 && n <= 4) page->board.inputs[n] = on != 0;
    if (n == 126) page->board.rx = on != 0;
}
// The ADC field's text: `size` bytes of the scratch buffer.
EMSCRIPTEN_KEEPALIVE void web_set_adc(int adc2, int size) {
    page->board.adc[adc2 != 0 ? 1 : 0].assign(scratch, static_cast<std::size_t>(size));
}
// A grid edit: through the history while a run lives. Returns 1 when it
// was typed in the recorded past (the recorded future then goes).
EMSCRIPTEN_KEEPALIVE int web_set_variable(int index, int value) {
    Debugger& c = core();
    const bool past = c.paused() && c.history().replaying();
    c.store_variable(index, static_cast<std::int16_t>(value));
    if (!c.run_alive()) {
        page->values[index] = static_cast<std::int16_t>(value);
        ++page->view_revision;
    }
    if (past) page->say("Changed in the past: the recorded future is dropped");
    return past ? 1 : 0;
}

// --- the pause targets ---
EMSCRIPTEN_KEEPALIVE void web_set_breakpoint(int line, int on) {
    core().targets().set_breakpoint(line, on != 0);
}
EMSCRIPTEN_KEEPALIVE void web_clear_breakpoints() {
    core().targets().clear_breakpoints();
}
// Run to cursor: the 0-based line, then Run.
EMSCRIPTEN_KEEPALIVE void web_run_to(int line) {
    core().targets().run_to(line);
}
EMSCRIPTEN_KEEPALIVE void web_animate(int on) {
    core().targets().animate(on != 0);
}
EMSCRIPTEN_KEEPALIVE int web_animating() {
    return core().targets().animating() ? 1 : 0;
}

// --- going back in time ---
// 0 Step back, 1 Reverse continue, 2 seek(position). Shows the moment when
// the run moved, or says why it did not.
EMSCRIPTEN_KEEPALIVE void web_travel(int how, double position) {
    Debugger& c = core();
    prepare_travel();
    Debugger::TravelResult result;
    if (how == 0)
        result = c.step_back();
    else if (how == 1)
        result = c.reverse_continue();
    else {
        // The bar moves only in a recorded run that stands still.
        if (!c.can_travel()) return;
        result = c.seek(static_cast<std::int64_t>(position));
    }
    show_travel(result);
}

// --- stepping over and out, the next statement ---
// Step over: at a pause the core's; otherwise Step (which starts a run).
EMSCRIPTEN_KEEPALIVE void web_step_over() {
    if (stopped_at_pause())
        core().step_over();
    else
        web_command(1);
}
// Step out; at the top level (or without a pause) nothing runs and the
// status line says why.
EMSCRIPTEN_KEEPALIVE void web_step_out() {
    Debugger& c = core();
    if (!stopped_at_pause())
        page->say("Step out: pause the run inside a subroutine first");
    else if (c.interpreter().gosub_depth() == 0)
        page->say("Step out: not inside a subroutine");
    else
        c.step_out();
}
// Set next statement onto the 0-based `line`.
EMSCRIPTEN_KEEPALIVE void web_set_next_statement(int line) {
    if (!stopped_at_pause())
        page->say("Set next statement: pause the run first");
    else if (!core().set_next_statement(line))
        page->say("Set next statement: no statement starts in line " + std::to_string(line + 1));
}

// --- breakpoint options and data breakpoints ---
// The options of the breakpoint on `line`: the scratch buffer holds the
// condition (`condition` bytes) followed by the log message (`log` bytes).
EMSCRIPTEN_KEEPALIVE void web_breakpoint_options(int line, int condition, int log, int hits) {
    BreakpointOptions options;
    options.condition.assign(scratch, static_cast<std::size_t>(condition));
    options.log_message.assign(scratch + condition, static_cast<std::size_t>(log));
    options.hit_count = hits > 0 ? hits : 0;
    core().targets().set_breakpoint_options(line, options);
}
// A condition just set on `line` (`size` bytes of the scratch buffer) that
// cannot be read: the status line says why at once.
EMSCRIPTEN_KEEPALIVE void web_check_condition(int line, int size) {
    const WatchExpression check(std::string_view(scratch, static_cast<std::size_t>(size)));
    if (size > 0 && !check.ok())
        page->say("Condition in line " + std::to_string(line + 1) + ": " + check.error());
}

// Turns "Pause when this changes" on or off; returns 1 when it is on now.
EMSCRIPTEN_KEEPALIVE int web_toggle_data_breakpoint(int kind, int index) {
    const DataTarget target = data_target(kind, index);
    if (!target.valid()) return 0;
    PauseTargets& targets = core().targets();
    const bool on = !targets.data_breakpoint(target);
    targets.set_data_breakpoint(target, on);
    page->say((on ? "Pauses when " : "No longer pauses when ") + target.name() + " changes");
    return on ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE int web_data_breakpoint(int kind, int index) {
    const DataTarget target = data_target(kind, index);
    return target.valid() && core().targets().data_breakpoint(target) ? 1 : 0;
}
// "Go back to where this was set": the history moves to the statement
// that last wrote the value, and the status line says what wrote it.
EMSCRIPTEN_KEEPALIVE void web_go_to_origin(int kind, int index) {
    const DataTarget target = data_target(kind, index);
    if (!target.valid()) return;
    prepare_travel();
    const Debugger::Origin origin = core().go_to_origin(target);
    if (origin.outcome == Debugger::Origin::Outcome::Unavailable) {
        show_travel(origin.travel);
        return;
    }
    if (origin.outcome == Debugger::Origin::Outcome::Found) show_travel(origin.travel);
    page->say(origin.text);
}

// --- the stacks, the watches and the log ---
// The stacks of the moment shown, one frame a line, fields split by tabs:
// "G", the label, the GOSUB's 0-based line; "F", the variable, the limit,
// the FOR's line. Newest first, the GOSUBs before the FOR loops.
EMSCRIPTEN_KEEPALIVE const char* web_stacks() {
    const StackFrames frames = core().stacks();
    std::string text;
    for (const GosubFrame& g : frames.gosubs)
        text += "G\t" + g.target + "\t" + std::to_string(g.line) + "\n";
    for (const ForFrame& f : frames.fors)
        text += std::string("F\t") + f.variable + "\t" + std::to_string(f.limit) + "\t" +
                std::to_string(f.line) + "\n";
    return hand_over(text);
}
// A watch (`size` bytes of the scratch buffer) at the moment shown: "1"
// and its value, or "0" and the error text, split by a tab.
EMSCRIPTEN_KEEPALIVE const char* web_evaluate(int size) {
    const Evaluation e = core().evaluate(std::string_view(scratch, static_cast<std::size_t>(size)));
    return hand_over(e.ok ? "1\t" + std::to_string(e.value) : "0\t" + e.error);
}
// Why the run paused, where the page has no other sign of it (a data
// breakpoint, a condition that failed); "" otherwise.
EMSCRIPTEN_KEEPALIVE const char* web_pause_text() {
    const PauseReason reason = core().pause_info().reason;
    const bool told =
        reason == PauseReason::DataBreakpoint || reason == PauseReason::ConditionError;
    return hand_over(told ? core().pause_text() : std::string());
}
// The logpoints' messages since the last call, one a line: the 0-based
// line, a tab, the text.
EMSCRIPTEN_KEEPALIVE const char* web_take_log() {
    std::string text;
    for (const LogEntry& e : core().take_log()) {
        std::string line = e.text;
        std::replace(line.begin(), line.end(), '\n', ' ');
        std::replace(line.begin(), line.end(), '\r', ' ');
        text += std::to_string(e.line) + "\t" + line + "\n";
    }
    return hand_over(text);
}

// --- what the page draws ---
// The console: Clear Console.
EMSCRIPTEN_KEEPALIVE void web_console_banner() {
    page->board.console.console_banner();
}

// The numbers of the snapshot, in this order (int32 each):
//  0 run state, 1 view revision, 2 board revision, 3 marked line,
//  4 lamps, 5 DAC, 6 ADC selection (-1 none), 7 RX clears,
//  8 console lines kept, 9 lines dropped before them, 10 console revision
//  changed since the last snapshot, 11 notice revision, 12 history: 1 can travel,
//  2 a pass runs, 0 neither, 13 recording, 14 replaying, 15 values cleared
//  since the last snapshot, 16 cut line, 17 animating, 18 futures dropped,
//  19 the pass waits at a pause,
//  20..45 the variables; first(), end_position() and position() as doubles
//  at 48, 50, 52 (8-byte aligned).
EMSCRIPTEN_KEEPALIVE int* web_snapshot() {
    Debugger& c = core();
    int* s = snapshot_ints;
    s[0] = c.state();
    s[1] = static_cast<int>(page->view_revision);
    s[2] = static_cast<int>(page->board.revision);
    s[3] = page->line;
    s[4] = page->board.lamps;
    s[5] = page->board.dac;
    s[6] = page->board.adc_select;
    s[7] = static_cast<int>(page->board.rx_cleared);
    ConsoleModel& console = page->board.console;
    s[8] = static_cast<int>(console.line_count());
    s[9] = static_cast<int>(console.dropped_lines());
    s[10] = console_changed ? 1 : 0;
    if (console_changed) {
        console_changed = false;
        console.take_summary(); // re-arms the notice
    }
    s[11] = static_cast<int>(page->notice_revision);
    s[12] = c.can_travel() ? 1 : (c.run_alive() ? 2 : 0);
    s[13] = c.history().recording() ? 1 : 0;
    s[14] = c.run_alive() && c.history().replaying() ? 1 : 0;
    s[15] = page->values_cleared ? 1 : 0;
    page->values_cleared = false;
    s[16] = page->cut_line;
    s[17] = c.targets().animating() ? 1 : 0;
    s[18] = c.history().futures_dropped();
    s[19] = c.paused() ? 1 : 0;
    for (int i = 0; i < 26; ++i) s[20 + i] = page->values[i];
    auto* d = reinterpret_cast<double*>(s + 48);
    d[0] = static_cast<double>(c.history().first());
    d[1] = static_cast<double>(c.history().end_position());
    d[2] = static_cast<double>(c.can_travel() ? c.position() : 0);
    return s;
}

// Console lines first .. first + count - 1 (those that exist), joined by
// LF, as Latin-1 bytes; web_text_length() tells their number.
EMSCRIPTEN_KEEPALIVE const char* web_console_lines(int first, int count) {
    std::string text;
    const std::vector<std::string> lines = page->board.console.lines(
        static_cast<std::size_t>(std::max(0, first)), static_cast<std::size_t>(std::max(0, count)));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) text += '\n';
        text += lines[i];
    }
    return hand_over(text);
}

EMSCRIPTEN_KEEPALIVE const char* web_error_text() {
    return hand_over(page->error_text);
}
EMSCRIPTEN_KEEPALIVE const char* web_notice() {
    return hand_over(page->notice);
}
EMSCRIPTEN_KEEPALIVE const char* web_adc_text(int adc2) {
    return hand_over(page->board.adc[adc2 != 0 ? 1 : 0]);
}
EMSCRIPTEN_KEEPALIVE int web_text_length() {
    return text_length;
}

} // extern "C"
