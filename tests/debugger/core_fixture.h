#pragma once
// A debugger core whose passes run on a thread of their own, as in the
// workbench, with a host that keeps a record of its waits and a board that
// keeps what the program drove.
#include "debugger/debugger.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvale::coretest {

// A board that keeps the console text and gives a fixed ADC value.
class QuietBoard : public Board {
public:
    std::string console;
    std::atomic<int> adc_value{0};
    int console_write(const char* text) override {
        console += text;
        return 0;
    }
    void output_on(int) override {}
    void output_off(int) override {}
    void select_adc(int) override {}
    int read_adc(int) override { return adc_value.load(); }
    void write_dac(int) override {}
    bool read_input(std::int8_t) override { return false; }
};

// Passes on a thread of their own, as in the workbench; the fixed waits and
// the waits for a condition are counted.
class ThreadHost : public RunHost, public ViewPort {
public:
    ~ThreadHost() override { join(); }

    int fixed_waits = 0;
    int condition_waits = 0;

    void start_pass(std::function<void()> pass) override {
        join();
        alive_ = true;
        thread_ = std::thread([this, pass = std::move(pass)] {
            pass();
            alive_ = false;
        });
    }
    bool pass_alive() const override { return alive_.load(); }
    void when_pass_ended(std::function<void()> then) override {
        if (defer_ends) {
            // As the page's worker: the continuation comes later, from its
            // event loop, and a wait for a condition cannot block.
            ended_.push_back(std::move(then));
            return;
        }
        join();
        if (then) then();
    }
    // The page's way of ending passes: the continuations left, then given
    // their turn once the pass has returned.
    bool defer_ends = false;
    std::function<bool()> until;
    void end_deferred() {
        join();
        std::vector<std::function<void()>> ended = std::move(ended_);
        for (auto& then : ended)
            if (then) then();
    }
    void after(std::chrono::milliseconds time, std::function<void()> then) override {
        ++fixed_waits;
        std::this_thread::sleep_for(time);
        if (then) then();
    }
    void wait_until(const std::function<bool()>& done) override {
        ++condition_waits;
        if (defer_ends) {
            until = done;
            return;
        }
        while (!done() && pass_alive()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void set_resume() override { signal(resume_, true); }
    void reset_resume() override { signal(resume_, false); }
    void wait_resume() override { wait(resume_); }
    void set_answered() override { signal(answered_, true); }
    void reset_answered() override { signal(answered_, false); }
    void wait_answered() override { wait(answered_); }
    void sleep(std::chrono::milliseconds time, const std::function<bool()>& cut_short) override {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, time, cut_short);
    }
    void wake_sleep() override {
        std::lock_guard lock(mutex_);
        changed_.notify_all();
    }

    // Answers every input request at once with `answer`.
    std::string answer = "1";
    void post_notice(RunNotice notice, unsigned) override {
        if (notice == RunNotice::LineInput || notice == RunNotice::KeyInput) set_answered();
    }
    bool show_current_line(int) override { return true; }
    void show_variables(const Variables&) override {}
    void clear_variables() override {}
    bool take_input_text(std::string& text) override {
        text = answer;
        return true;
    }
    bool save_program(SavePurpose) override { return true; }
    void load_program() override {}
    void show_error() override {}
    void select_lines(bool) override {}

private:
    void join() {
        if (thread_.joinable()) thread_.join();
    }
    void signal(bool& event, bool on) {
        std::lock_guard lock(mutex_);
        event = on;
        changed_.notify_all();
    }
    void wait(bool& event) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return event; });
    }

    std::thread thread_;
    std::vector<std::function<void()>> ended_;
    std::atomic<bool> alive_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool resume_ = false, answered_ = false;
};

struct Core {
    QuietBoard board;
    ThreadHost host;
    Debugger core{board, host, host};

    void load(const std::string& text) {
        core.load_program(text.data(), text.size());
        core.interpreter().RunState.store(rsReset);
    }
    // Waits until the run has paused, or until it is over.
    bool wait_paused() {
        while (!(core.paused() && core.state() == rsStopped)) {
            if (!host.pass_alive() && !core.paused()) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    bool wait_over() {
        while (host.pass_alive()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        return true;
    }
    int line() const { return core.interpreter().current_line(); }
    std::int16_t var(char name) const { return core.interpreter().variables.get(name - 'A'); }
};

} // namespace orvale::coretest
