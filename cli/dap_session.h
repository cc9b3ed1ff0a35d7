#pragma once
// orvale-run --dap: the Debug Adapter Protocol over standard input and
// output, for debugging from an editor. One session debugs one program at a
// time through the debugger core, with the history recording, so that the
// editor's step back and reverse continue go back in the run.
//
// Three threads meet here:
// - the reader takes the messages from standard input and queues them;
// - the session's own thread (the runner's main thread) takes the queue in
//   order and carries out every request and every notice of the run, so
//   that the core's commands all come from one thread, as in the workbench;
// - the pass runs the interpreter; what it reports (a pause, an input
//   request, the end) is queued too, and its console text goes out as
//   output events as it is written.
#include "debugger/debugger.h"
#include "interpreter/interpreter.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvale::cli {

class DapSession final : public Board, public RunHost, public ViewPort {
public:
    // Messages come from `in_fd` and go to `out_fd`.
    DapSession(int in_fd, int out_fd);
    ~DapSession() override;
    DapSession(const DapSession&) = delete;
    DapSession& operator=(const DapSession&) = delete;

    // Serves until the client disconnects or its input ends. Returns the
    // process's exit status (0).
    int serve();

    // Board (the pass's thread).
    int console_write(const char* text) override;
    void output_on(int n) override;
    void output_off(int n) override;
    void select_adc(int) override {}
    int read_adc(int adc_select) override;
    void write_dac(int) override {}
    bool read_input(std::int8_t n) override;

    // RunHost: the pass runs on a thread of its own.
    void start_pass(std::function<void()> pass) override;
    bool pass_alive() const override { return pass_alive_.load(); }
    void when_pass_ended(std::function<void()> then) override;
    void after(std::chrono::milliseconds time, std::function<void()> then) override;
    void wait_until(const std::function<bool()>& done) override;
    void set_resume() override;
    void reset_resume() override;
    void wait_resume() override;
    void set_answered() override;
    void reset_answered() override;
    void wait_answered() override;
    void sleep(std::chrono::milliseconds time, const std::function<bool()>& cut_short) override;
    void wake_sleep() override;

    // ViewPort.
    void post_notice(RunNotice notice, unsigned run) override;
    bool show_current_line(int) override { return true; }
    void show_variables(const Variables&) override {}
    void clear_variables() override {}
    bool take_input_text(std::string& text) override;
    bool save_program(SavePurpose) override { return true; }
    void load_program() override;
    void show_error() override {}
    void select_lines(bool) override {}

private:
    // What a pause shows: taken on the pass's thread as it pauses.
    struct Pause {
        InterpreterState state;
        BoardState board;
        int line = 0; // 0-based
        std::int64_t position = 0;
        PauseInfo info; // why the core paused
    };
    struct Item {
        enum Kind { Message, Malformed, InputEnded, Paused, Notice, Logged };
        explicit Item(Kind k = Message) : kind(k) {}
        Kind kind;
        nlohmann::json message;
        std::string text; // Malformed: why
        Pause pause;
        RunNotice notice = RunNotice::Finished;
        unsigned run = 0;
    };

    void push(Item item);
    Item pop();
    void read_messages(); // the reader thread

    // Writing.
    void send(nlohmann::json message);
    void respond(const nlohmann::json& request, nlohmann::json body = nlohmann::json::object());
    void fail(const nlohmann::json& request, const std::string& text);
    void event(const std::string& name, nlohmann::json body = nlohmann::json::object());
    void output(const std::string& category, const std::string& text);
    void flush_console();

    // The session's thread.
    void handle(Item& item);
    void handle_request(const nlohmann::json& request);
    void paused(const Pause& pause);
    void notice(RunNotice notice, unsigned run);
    void ended(int status);
    void join_pass();

    void initialize(const nlohmann::json& request);
    void launch(const nlohmann::json& request);
    void start_if_ready();
    void set_breakpoints(const nlohmann::json& request);
    void stack_trace(const nlohmann::json& request);
    void variables(const nlohmann::json& request);
    void set_variable(const nlohmann::json& request);
    void evaluate(const nlohmann::json& request);
    void travel(const nlohmann::json& request, bool reverse);
    void go_on(const nlohmann::json& request, const std::string& command);
    void data_breakpoint_info(const nlohmann::json& request);
    void set_data_breakpoints(const nlohmann::json& request);
    void goto_targets(const nlohmann::json& request);
    void go_to(const nlohmann::json& request);
    // The request needs a paused run; false (answered) otherwise.
    bool require_paused(const nlohmann::json& request);
    static std::string print_list(const std::string& message);
    bool read_program_file(std::string& text, std::string& why) const;
    std::string gosub_label(std::int32_t return_position) const;
    std::int16_t variable_now(int index) const;
    BoardState board_now() const;

    int in_fd_, out_fd_;
    int wake_[2] = {-1, -1}; // ends the reader's wait for input
    std::unique_ptr<Debugger> core_;

    // The queue the session's thread takes its work from.
    std::mutex queue_mutex_;
    std::condition_variable queue_cv_;
    std::deque<Item> queue_;

    std::mutex write_mutex_; // whole messages
    std::int64_t seq_ = 1;
    std::mutex console_mutex_; // taken before write_mutex_, never after
    std::string console_;      // console text not yet sent

    // The pass and its events.
    mutable std::mutex pass_mutex_;
    std::condition_variable pass_cv_;
    std::thread pass_thread_;
    std::atomic<bool> pass_alive_{false};
    bool resume_ = false, answered_ = false, sleep_woken_ = false;

    // The board's inputs (the session's thread writes, the pass reads).
    std::atomic<bool> inputs_[5] = {};
    std::atomic<bool> rx_bit_{false};
    std::atomic<std::uint8_t> lamps_{0};
    std::string adc_[2] = {"0", "0"};        // under pass_mutex_
    std::deque<std::string> answers_;        // under pass_mutex_
    std::deque<std::string> launch_answers_; // the launch's list, for restart
    std::string answer_;                     // the answer handed to the run, under pass_mutex_
    bool no_delay_ = false;                  // set before the run

    // The session's own state (its thread only).
    bool initialized_ = false, launched_ = false, configured_ = false, started_ = false;
    bool over_ = false; // the run ended and the end was reported
    bool stop_on_entry_ = false, no_debug_ = false;
    bool quit_ = false;
    bool input_wanted_ = false, key_wanted_ = false;
    std::string program_path_, program_text_;
    std::string pending_reason_;      // the stopped event's reason for the next pause
    std::optional<Pause> pause_;      // the pause shown, while the run stands paused
    std::vector<int> breakpoint_ids_; // per 0-based line: the id given, or 0
    int next_breakpoint_id_ = 1;
    int exit_status_ = 0;
};

} // namespace orvale::cli
