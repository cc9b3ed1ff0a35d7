/*
 * Runs one debug session over the Debug Adapter Protocol. A reader thread splits Content-Length
 * framed JSON from in_fd into Items on a queue, and serve() pops them one by one on the session
 * thread, where requests are answered through send(), which numbers each outgoing message. The
 * Debugger core runs the program's passes on a thread started by start_pass. That thread reaches
 * the session through the board hooks (console, lamps, inputs, ADC) and the host waits, and
 * reports pauses, notices and logpoints by pushing Items. pass_mutex_ and pass_cv_ guard the flags
 * the two threads hand over: resume_, answered_, sleep_woken_, answer_, answers_ and adc_. A
 * client sends initialize, then launch and configurationDone, before the run starts.
 */
#include "dap_session.h"
#include "dap.h"

#include "debugger/watch_expression.h"
#include "interpreter/int_text.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

namespace orvale::cli {

using nlohmann::json;

namespace {

// The variablesReference numbers of the three scopes. data_target below compares against the
// literals 1 and 2, so these values must stay in step with it.
constexpr int VARIABLES_REF = 1;
constexpr int BOARD_REF = 2;
constexpr int FOR_LOOPS_REF = 3;
// An evaluate expression that starts with this prefix answers a waiting INPUT instead of being
// evaluated, even while the run is not paused.
constexpr const char* ANSWER_COMMAND = "?answer";

// Writes until every byte is out and retries a write cut by a signal. It returns false on an error
// or a zero-length write and leaves the rest unsent; send() ignores the result.
bool write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Fills a 128-byte stack buffer through format_error_text; the result becomes a std::string before
// the buffer goes out of scope.
std::string error_text(int code, int line) {
    char text[128];
    return format_error_text(text, sizeof text, code, line);
}

// Keeps what follows the last '/': "dir/prog.bas" gives "prog.bas", and a path without a slash
// comes back whole. It names the source in stack frames.
std::string base_name(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

DapSession::DapSession(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
    // If the wake pipe cannot be made, both ends stay -1, and serve() then detaches the reader
    // instead of waking it.
    if (::pipe2(wake_, O_CLOEXEC) != 0) wake_[0] = wake_[1] = -1;
    // The core calls back into this session through all three of its references, so the destructor
    // drops the core before any other member.
    core_ = std::make_unique<Debugger>(*this, *this, *this, true);
    // Logpoints' messages are taken on the session's thread.
    core_->set_log_notice([this] { push(Item{Item::Logged}); });
}

DapSession::~DapSession() {
    core_.reset(); // ends a pass still alive
    // Joined only after the core is gone, because the pass thread may still be inside the core's
    // pass until then.
    if (pass_thread_.joinable()) pass_thread_.join();
    // Closes only the pipe ends that were opened; a failed pipe2 left both at -1.
    for (int fd : wake_)
        if (fd >= 0) ::close(fd);
}

// --- the queue ---

void DapSession::push(Item item) {
    // Notified under the lock: the session may end (and go) as soon as the
    // lock is free.
    std::lock_guard lock(queue_mutex_);
    queue_.push_back(std::move(item));
    queue_cv_.notify_one();
}

DapSession::Item DapSession::pop() {
    std::unique_lock lock(queue_mutex_);
    // Blocks the session thread until the reader or the pass thread pushes an Item; items come out
    // in the order they were pushed.
    queue_cv_.wait(lock, [this] { return !queue_.empty(); });
    Item item = std::move(queue_.front());
    queue_.pop_front();
    return item;
}

// Content-Length framing: header lines up to an empty line, then the body.
void DapSession::read_messages() {
    // Holds bytes read but not yet consumed, which may already include the start of the next
    // message.
    std::string buffer;
    char chunk[4096];
    // Appends one read (up to 4096 bytes) to buffer. It returns false when the input ends or
    // fails, or when the wake pipe turns readable, which is how serve() stops this thread.
    auto fill = [&]() {
        for (;;) {
            // The session's end wakes the wait through the pipe.
            pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            // The wake pipe is checked before reading, so a wake ends the thread even if client
            // input is also waiting.
            if (fds[1].revents != 0) return false;
            const ssize_t n = ::read(in_fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            // A read of 0 is end of input (the client closed its side).
            if (n <= 0) return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
            return true;
        }
    };
    for (;;) {
        std::size_t header_end;
        // A header may arrive in pieces, so reading continues until the blank line that ends it is
        // in the buffer.
        while ((header_end = buffer.find("\r\n\r\n")) == std::string::npos)
            if (!fill()) {
                push(Item{Item::InputEnded});
                return;
            }
        const std::string header = buffer.substr(0, header_end);
        // Drops the header together with its closing "\r\n\r\n"; the body starts right after.
        buffer.erase(0, header_end + 4);
        long length = -1;
        // Splits the header into lines: "Content-Length: 42\r\nContent-Type: x" gives two lines.
        // For the last line end is the header's size, so at goes past it and the loop stops.
        for (std::size_t at = 0; at < header.size();) {
            std::size_t end = header.find("\r\n", at);
            if (end == std::string::npos) end = header.size();
            std::string line = header.substr(at, end - at);
            at = end + 2;
            const std::size_t colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string name = line.substr(0, colon);
            // Header names are compared without regard to case, so "content-length" and
            // "Content-Length" both count.
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (name == "content-length")
                length = std::strtol(line.c_str() + colon + 1, nullptr, 10);
        }
        // The bad header is already consumed, so reading goes on and takes the next bytes as a new
        // header.
        if (length < 0) {
            Item item{Item::Malformed};
            item.text = "a message without a Content-Length header";
            push(std::move(item));
            continue;
        }
        // Waits until the whole body is buffered; input that ends partway ends the session.
        while (buffer.size() < static_cast<std::size_t>(length))
            if (!fill()) {
                push(Item{Item::InputEnded});
                return;
            }
        const std::string body = buffer.substr(0, static_cast<std::size_t>(length));
        buffer.erase(0, static_cast<std::size_t>(length));
        Item item{Item::Message};
        // Parses without exceptions: invalid JSON gives a discarded value, which becomes a
        // Malformed item.
        item.message = json::parse(body, nullptr, false);
        if (item.message.is_discarded()) {
            item.kind = Item::Malformed;
            item.text = "the message is not valid JSON";
        }
        push(std::move(item));
    }
}

// --- writing ---

void DapSession::send(json message) {
    // The lock keeps seq numbers in the order messages go out and keeps whole messages apart when
    // the pass thread's console output and the session thread send at the same time.
    std::lock_guard lock(write_mutex_);
    message["seq"] = seq_++;
    // The replace handler turns invalid UTF-8 (for example, raw bytes printed by the program) into
    // replacement characters instead of throwing.
    const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    // Content-Length counts the body's bytes, not its characters.
    write_all(out_fd_, "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

void DapSession::respond(const json& request, json body) {
    // request_seq and command are copied from the request; the default empty body is left out of
    // the response.
    json response = {{"type", "response"},
                     {"request_seq", request.value("seq", 0)},
                     {"command", request.value("command", "")},
                     {"success", true}};
    if (!body.empty()) response["body"] = std::move(body);
    send(std::move(response));
}

void DapSession::fail(const json& request, const std::string& text) {
    // Handles a request that is not an object (the Malformed case passes a null json) or whose seq
    // or command has the wrong type by falling back to 0 and "".
    const json seq = request.is_object() ? request.value("seq", json(0)) : json(0);
    const json command = request.is_object() ? request.value("command", json("")) : json("");
    send({{"type", "response"},
          {"request_seq", seq.is_number_integer() ? seq : json(0)},
          {"command", command.is_string() ? command : json("")},
          {"success", false},
          {"message", text},
          {"body", {{"error", {{"id", 1}, {"format", text}}}}}});
}

void DapSession::event(const std::string& name, json body) {
    json message = {{"type", "event"}, {"event", name}};
    // Events without a body, such as "terminated", carry no body field.
    if (!body.empty()) message["body"] = std::move(body);
    send(std::move(message));
}

void DapSession::output(const std::string& category, const std::string& text) {
    event("output", {{"category", category}, {"output", text}});
}

// Sends the part line still buffered. It is called before a stop, an input request, a DELAY and
// the end, so the text appears before what follows.
void DapSession::flush_console() {
    // Held while the text is sent, so that console text keeps its order.
    std::lock_guard lock(console_mutex_);
    if (console_.empty()) return;
    output("stdout", console_);
    console_.clear();
}

// --- the board ---

int DapSession::console_write(const char* text) {
    // Called on the pass thread. It returns the characters printed, not counting '\r' or '\n':
    // "AB\r\n" returns 2, buffers "AB\n" and sends it.
    int count = 0;
    bool line_ended = false;
    std::lock_guard lock(console_mutex_);
    for (const char* p = text; *p; ++p) {
        if (*p == '\r') continue;
        console_ += *p;
        if (*p == '\n')
            line_ended = true;
        else
            ++count;
    }
    // Whole lines go out at once; a part line waits for its end, a pause,
    // an input request or the end of the run.
    if (line_ended || console_.size() >= 4096) {
        output("stdout", console_);
        console_.clear();
    }
    return count;
}

void DapSession::output_on(int n) {
    // Lamps 1 to 4 are bits 0 to 3, so lamp 3 sets 0x4. Other numbers are ignored. The atomic
    // update needs no lock on the pass thread.
    if (n >= 1 && n <= 4) lamps_.fetch_or(static_cast<std::uint8_t>(1u << (n - 1)));
}

void DapSession::output_off(int n) {
    if (n >= 1 && n <= 4) lamps_.fetch_and(static_cast<std::uint8_t>(~(1u << (n - 1))));
}

int DapSession::read_adc(int adc_select) {
    std::lock_guard lock(pass_mutex_);
    // Any non-zero select reads ADC2. The lock is needed because launch and setVariable change
    // adc_ on the session thread.
    return adc_field_value(adc_[adc_select != 0 ? 1 : 0]);
}

bool DapSession::read_input(std::int8_t n) {
    // inputs_ is indexed by the input number itself. Number 126 reads the RX bit, and every other
    // number reads false.
    if (n >= 1 && n <= 4) return inputs_[n].load();
    if (n == 126) return rx_bit_.load();
    return false;
}

// --- the host: the pass on its own thread, its events ---

void DapSession::start_pass(std::function<void()> pass) {
    // Joins the previous pass thread first, so at most one pass thread exists. pass_alive_ is set
    // before the thread starts, so a wait made right after sees it alive.
    if (pass_thread_.joinable()) pass_thread_.join();
    pass_alive_.store(true);
    pass_thread_ = std::thread([this, pass = std::move(pass)] {
        pass();
        {
            // Cleared under pass_mutex_ so that a waiter checking its predicate under the lock
            // cannot miss the notify that follows.
            std::lock_guard lock(pass_mutex_);
            pass_alive_.store(false);
        }
        pass_cv_.notify_all();
    });
}

void DapSession::join_pass() {
    {
        std::unique_lock lock(pass_mutex_);
        // Waits for the flag first; the join below then only collects a thread that has finished
        // its pass.
        pass_cv_.wait(lock, [this] { return !pass_alive_.load(); });
    }
    if (pass_thread_.joinable()) pass_thread_.join();
}

void DapSession::when_pass_ended(std::function<void()> then) {
    // Blocks the calling thread until the pass has ended, then runs the continuation on that
    // thread.
    join_pass();
    if (then) then();
}

void DapSession::after(std::chrono::milliseconds time, std::function<void()> then) {
    // The commands' grace times only wait for the pass to pause or end:
    // once it has, the rest of the time changes nothing.
    {
        std::unique_lock lock(pass_mutex_);
        pass_cv_.wait_for(lock, time, [this] {
            // Ends the wait early once the pass has ended or stands paused with rsStopped;
            // otherwise it ends after time, and then runs either way.
            return !pass_alive_.load() || (core_->paused() && core_->state() == rsStopped);
        });
    }
    if (then) then();
}

void DapSession::wait_until(const std::function<bool()>& done) {
    std::unique_lock lock(pass_mutex_);
    // The pass notifies at its pauses and its end; the timeout only covers
    // conditions it has no notice for.
    while (!done() && pass_alive_.load()) pass_cv_.wait_for(lock, std::chrono::milliseconds(5));
}

void DapSession::set_resume() {
    {
        std::lock_guard lock(pass_mutex_);
        // Set under the lock and notified after it, so wait_resume's predicate sees the change.
        resume_ = true;
    }
    pass_cv_.notify_all();
}

void DapSession::reset_resume() {
    std::lock_guard lock(pass_mutex_);
    resume_ = false;
}

void DapSession::wait_resume() {
    // The pass stands paused (the core has published rsStopped): what the
    // pause shows is taken here, before anything can move.
    Item item{Item::Paused};
    Interpreter& interp = core_->interpreter();
    item.pause.state = interp.save_state();
    item.pause.board = core_->history().board();
    item.pause.line = interp.current_line();
    item.pause.position = core_->position();
    item.pause.info = core_->pause_info();
    // The snapshot goes out before the wait, so the session thread can show variables and the
    // board while the pass is held.
    push(std::move(item));
    std::unique_lock lock(pass_mutex_);
    // Wakes after() and wait_until() callers, whose predicates test for a pause.
    pass_cv_.notify_all();
    // resume_ stays true until reset_resume, so a pause made while it is still true does not wait.
    pass_cv_.wait(lock, [this] { return resume_; });
}

void DapSession::set_answered() {
    {
        std::lock_guard lock(pass_mutex_);
        answered_ = true;
    }
    pass_cv_.notify_all();
}

void DapSession::reset_answered() {
    std::lock_guard lock(pass_mutex_);
    answered_ = false;
}

void DapSession::wait_answered() {
    std::unique_lock lock(pass_mutex_);
    // Same pattern as wait_resume: answered_ stays true until reset_answered clears it.
    pass_cv_.wait(lock, [this] { return answered_; });
}

void DapSession::sleep(std::chrono::milliseconds time, const std::function<bool()>& cut_short) {
    // noDelay from launch, or a zero or negative time, makes DELAY return at once.
    if (no_delay_ || time.count() <= 0) return;
    flush_console();
    const auto until = std::chrono::steady_clock::now() + time;
    std::unique_lock lock(pass_mutex_);
    // Cleared before waiting, so a wake left over from before does not cut this sleep short.
    sleep_woken_ = false;
    auto pause_wanted = [this] { return core_->state() == rsStopRequest; };
    // A 1000 ms DELAY woken at 300 ms by a pause request ends at once, since the state is
    // rsStopRequest. A wake with no condition met goes back to waiting until the same deadline.
    while (!cut_short() && !pause_wanted() && std::chrono::steady_clock::now() < until) {
        pass_cv_.wait_until(lock, until, [this] { return sleep_woken_; });
        sleep_woken_ = false;
    }
}

// Called by the pause request after it sets rsStopRequest, so a DELAY under way rechecks its
// conditions at once.
void DapSession::wake_sleep() {
    {
        std::lock_guard lock(pass_mutex_);
        sleep_woken_ = true;
    }
    pass_cv_.notify_all();
}

// --- the view ---

void DapSession::post_notice(RunNotice notice, unsigned run) {
    // Called from the core's side; the notice is handled on the session thread by notice().
    Item item{Item::Notice};
    item.notice = notice;
    item.run = run;
    push(std::move(item));
}

bool DapSession::take_input_text(std::string& text) {
    {
        std::lock_guard lock(pass_mutex_);
        // answer_ was set under the same lock, either by ?answer or from the launch answers.
        text = answer_;
    }
    rx_bit_.store(false); // the RX bit reads false after every answer
    // The answer is echoed as the workbench's console shows it.
    console_write((text + "\n").c_str());
    return true;
}

void DapSession::load_program() {
    // Restart reads the file again; one that has gone keeps the text it had.
    std::string text, why;
    if (read_program_file(text, why)) program_text_ = std::move(text);
    // The core gets the data and size of program_text_, the member that outlives this call.
    core_->load_program(program_text_.data(), program_text_.size());
}

bool DapSession::read_program_file(std::string& text, std::string& why) const {
    const int fd = ::open(program_path_.c_str(), O_RDONLY | O_CLOEXEC);
    // why holds the system's text for the error, such as the one for a missing file.
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    text.clear();
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
        // Stops once the text passes PROG_SIZE, so it can exceed PROG_SIZE by up to one chunk; the
        // read still counts as a success.
        if (text.size() > static_cast<std::size_t>(PROG_SIZE)) break;
    }
    ::close(fd);
    return true;
}

// --- the session ---

int DapSession::serve() {
    // Only this thread reads in_fd; everything else happens on the thread that called serve().
    std::thread reader([this] { read_messages(); });
    // quit_ is set by disconnect or by the end of input.
    while (!quit_) {
        Item item = pop();
        handle(item);
    }
    // A run still alive is closed before the last console text is flushed.
    if (core_->run_alive()) core_->close();
    flush_console();
    // The reader may wait for input that never comes (a client that
    // disconnected but keeps the pipe open).
    const char wake = 0;
    // One byte makes the reader's poll return, so the reader stops and can be joined.
    if (wake_[1] >= 0 && ::write(wake_[1], &wake, 1) == 1)
        reader.join();
    else
        reader.detach(); // no way to wake it: the process's end ends it
    return 0;
}

void DapSession::handle(Item& item) {
    switch (item.kind) {
    case Item::Message:
        // Anything that is not an object with type "request" and a string command fails, with
        // request_seq 0 when no usable seq is given.
        if (!item.message.is_object() || item.message.value("type", "") != "request" ||
            !item.message.contains("command") || !item.message["command"].is_string()) {
            fail(item.message,
                 "not a request: a message needs \"type\": \"request\" and a command");
            output("console", "Malformed message: not a request\n");
            return;
        }
        // Any exception from a handler, such as a type error thrown by json::value for a wrongly
        // typed argument, becomes a failure response instead of ending the session.
        try {
            handle_request(item.message);
        } catch (const std::exception& error) {
            fail(item.message, std::string("the request failed: ") + error.what());
        }
        return;
    case Item::Malformed:
        // A malformed message has no request to answer, so the failure carries request_seq 0 and
        // an empty command.
        fail(json(), "malformed message: " + item.text);
        output("console", "Malformed message: " + item.text + "\n");
        return;
    case Item::InputEnded:
        quit_ = true;
        return;
    case Item::Paused:
        paused(item.pause);
        return;
    case Item::Notice:
        notice(item.notice, item.run);
        return;
    case Item::Logged:
        // Logpoint messages are collected here on the session thread and go out as console output,
        // one line each.
        for (const LogEntry& entry : core_->take_log()) output("console", entry.text + "\n");
        return;
    }
}

void DapSession::paused(const Pause& pause) {
    // A pause the core has left since (a travel, a resume) is not shown.
    if (!core_->paused() || core_->state() != rsStopped || core_->position() != pause.position)
        return;
    // Keeps the snapshot that stackTrace, variables and evaluate read while the run is paused.
    pause_ = pause;
    if (no_debug_) {
        // Without debugging, STOP goes on at once, as with --continue.
        pause_.reset();
        core_->run();
        return;
    }
    // The reason set by the command that let the run go is used once and then cleared, so it
    // cannot label a later stop.
    std::string reason = pending_reason_;
    pending_reason_.clear();
    json body = {{"threadId", 1}, {"allThreadsStopped", true}};
    const PauseInfo& info = pause.info;
    const bool on_breakpoint = core_->targets().breakpoint(pause.line);
    // What the program or a target paused for wins over the command that
    // let the run go (a step over a GOSUB can end at a breakpoint inside).
    switch (info.reason) {
    case PauseReason::Breakpoint:
        reason = "breakpoint";
        break;
    case PauseReason::ConditionError:
        reason = "breakpoint";
        body["description"] = "Breakpoint condition: " + info.detail;
        body["text"] = info.detail;
        break;
    case PauseReason::DataBreakpoint:
        reason = "data breakpoint";
        body["description"] = "Data breakpoint: " + info.detail;
        body["text"] = info.detail;
        break;
    case PauseReason::StopStatement:
        reason = "pause";
        body["description"] = "Paused at STOP";
        break;
    default:
        // After a travel the reason becomes "breakpoint" if the line has a breakpoint, and "step"
        // otherwise.
        if (reason == "reverse") reason = on_breakpoint ? "breakpoint" : "step";
        // After continue (empty reason) a Stop shows as "pause" and anything else as "step";
        // "entry", "goto" and "pause" pass through unchanged.
        if (reason.empty()) reason = info.reason == PauseReason::Stop ? "pause" : "step";
        break;
    }
    // breakpoint_ids_ is indexed by the 0-based line and is empty until setBreakpoints, so the
    // size check covers a pause before any breakpoints.
    if (reason == "breakpoint" && pause.line < static_cast<int>(breakpoint_ids_.size()) &&
        breakpoint_ids_[pause.line] != 0)
        body["hitBreakpointIds"] = json::array({breakpoint_ids_[pause.line]});
    body["reason"] = reason;
    // Flushed first so the program's last output shows before the client reacts to the stop.
    flush_console();
    event("stopped", body);
}

void DapSession::notice(RunNotice notice, unsigned run) {
    // Notices from an earlier run (a run number the core no longer accepts) are dropped.
    if (!core_->accepts(run)) return;
    switch (notice) {
    case RunNotice::LineInput:
    case RunNotice::KeyInput: {
        key_wanted_ = notice == RunNotice::KeyInput;
        bool have = false;
        {
            std::lock_guard lock(pass_mutex_);
            // Launch answers are used first, in order. With ["5","x"], the first INPUT gets "5",
            // the second "x", and the third asks the user.
            if (!answers_.empty()) {
                answer_ = answers_.front();
                answers_.pop_front();
                have = true;
            }
        }
        if (have) {
            core_->input_answered();
            return;
        }
        // input_wanted_ makes ?answer accepted and pause refused until the answer comes.
        input_wanted_ = true;
        flush_console();
        output("console", std::string("The program waits for ") +
                              (key_wanted_ ? "a key" : "a line") +
                              ": answer it in the debug console with ?answer VALUE\n");
        return;
    }
    case RunNotice::Finished:
        // The pass thread is joined before the run is reported as ended.
        join_pass();
        flush_console();
        ended(0);
        return;
    case RunNotice::Failed: {
        join_pass();
        flush_console();
        const Interpreter& interp = core_->interpreter();
        // The error code and line come from the interpreter's atomics, written by the pass that
        // failed.
        const std::string text = error_text(interp.LastError.load(), interp.ErrorLine.load());
        output("stderr", text + "\n");
        core_->run_failed();
        // exit_status_ 1 lets go_on recognise the failed run and end the session with status 1.
        exit_status_ = 1;
        pause_.reset();
        if (no_debug_) {
            ended(1);
            return;
        }
        // Reported as an exception stop rather than an exit, so the user can inspect the final
        // state; a later continue or step ends it.
        json body = {{"reason", "exception"},
                     {"threadId", 1},
                     {"allThreadsStopped", true},
                     {"text", text},
                     {"description", text}};
        event("stopped", body);
        return;
    }
    }
}

void DapSession::ended(int status) {
    // over_ makes exited and terminated go out once, however many paths reach here.
    if (over_) return;
    over_ = true;
    pause_.reset();
    input_wanted_ = false;
    event("exited", {{"exitCode", status}});
    event("terminated");
}

void DapSession::handle_request(const json& request) {
    const std::string command = request["command"];
    if (command == "initialize") return initialize(request);
    // disconnect is allowed before initialize; everything else fails until then.
    if (!initialized_ && command != "disconnect")
        return fail(request, "the session has not been initialized: send initialize first");
    if (command == "launch") return launch(request);
    if (command == "attach")
        return fail(request, "attach is not supported: launch the program instead");
    if (command == "configurationDone") {
        configured_ = true;
        respond(request);
        // configurationDone and launch may come in either order; whichever comes second starts the
        // run.
        start_if_ready();
        return;
    }
    if (command == "setBreakpoints") {
        if (!launched_) return fail(request, "breakpoints come after launch: send launch first");
        return set_breakpoints(request);
    }
    // Accepted so clients that always send it get success; it sets nothing.
    if (command == "setExceptionBreakpoints") return respond(request);
    // The program runs as one thread, id 1, which every stopped event names.
    if (command == "threads")
        return respond(request,
                       {{"threads", json::array({{{"id", 1}, {"name", "BASIC program"}}})}});
    if (command == "disconnect" || command == "terminate") {
        const bool alive = core_->run_alive();
        core_->end_run();
        pause_.reset();
        respond(request);
        // terminate sends terminated only if a run was alive and no end has been reported;
        // disconnect also ends the serve loop.
        if (command == "terminate" && alive && !over_) {
            over_ = true;
            flush_console();
            event("terminated");
        }
        if (command == "disconnect") quit_ = true;
        return;
    }
    if (command == "restart") {
        if (!launched_) return fail(request, "restart needs a launched program");
        core_->end_run();
        pause_.reset();
        over_ = false;
        input_wanted_ = false;
        // The program is read again from its path, and the answers, error state and run state are
        // reset before the new start.
        load_program();
        {
            // The new run is answered from the start of the list again.
            std::lock_guard lock(pass_mutex_);
            answers_ = launch_answers_;
        }
        core_->interpreter().LastError.store(ERR_NONE);
        core_->interpreter().RunState.store(rsReset);
        respond(request);
        // Cleared so that start_if_ready starts again; configured_ stays set from the first
        // configurationDone.
        started_ = false;
        start_if_ready();
        return;
    }
    if (!launched_) return fail(request, "no program is launched: send launch first");
    if (command == "stackTrace") return stack_trace(request);
    if (command == "scopes") {
        if (!require_paused(request)) return;
        // namedVariables 26 gives the client the count of A to Z without opening the scope.
        return respond(request, {{"scopes", json::array({{{"name", "Variables"},
                                                          {"variablesReference", VARIABLES_REF},
                                                          {"namedVariables", 26},
                                                          {"expensive", false}},
                                                         {{"name", "Board"},
                                                          {"variablesReference", BOARD_REF},
                                                          {"expensive", false}},
                                                         {{"name", "FOR loops"},
                                                          {"variablesReference", FOR_LOOPS_REF},
                                                          {"expensive", false}}})}});
    }
    if (command == "variables") return variables(request);
    if (command == "setVariable") return set_variable(request);
    if (command == "evaluate") return evaluate(request);
    if (command == "continue" || command == "stepIn" || command == "next" || command == "stepOut")
        return go_on(request, command);
    if (command == "pause") {
        if (over_) return fail(request, "the program has ended");
        if (pause_) return fail(request, "the program is paused already");
        if (input_wanted_)
            return fail(request, "the program waits for input: answer it with ?answer VALUE");
        pending_reason_ = "pause";
        respond(request);
        // As a breakpoint would: the run pauses at its next statement, and
        // a DELAY under way is cut short for it. (The workbench's Stop ends
        // a run that does not pause within its grace time; an editor's
        // pause never ends the run.)
        TRunState running = rsRunning;
        // Only a run in rsRunning becomes rsStopRequest. In any other state nothing changes, yet
        // the request has already been answered with success.
        if (core_->interpreter().RunState.compare_exchange_strong(running, rsStopRequest))
            wake_sleep();
        return;
    }
    if (command == "stepBack") return travel(request, false);
    if (command == "reverseContinue") return travel(request, true);
    if (command == "dataBreakpointInfo") return data_breakpoint_info(request);
    if (command == "setDataBreakpoints") return set_data_breakpoints(request);
    if (command == "gotoTargets") return goto_targets(request);
    if (command == "goto") return go_to(request);
    fail(request, "unknown request '" + command + "'");
}

void DapSession::initialize(const json& request) {
    // A second initialize fails; the capabilities are sent once.
    if (initialized_) return fail(request, "the session is initialized already");
    initialized_ = true;
    respond(request, {{"supportsConfigurationDoneRequest", true},
                      {"supportsStepBack", true},
                      {"supportsSetVariable", true},
                      {"supportsRestartRequest", true},
                      {"supportsTerminateRequest", true},
                      {"supportsEvaluateForHovers", true},
                      {"supportsConditionalBreakpoints", true},
                      {"supportsHitConditionalBreakpoints", true},
                      {"supportsLogPoints", true},
                      {"supportsDataBreakpoints", true},
                      {"supportsGotoTargetsRequest", true}});
    // The breakpoints come after the initialized event, once launch has
    // loaded the program they are checked against.
}

void DapSession::launch(const json& request) {
    // One launch is allowed for each session; restart is the way to run again.
    if (launched_) return fail(request, "a program is launched already: one launch a session");
    const json args = request.value("arguments", json::object());
    if (!args.contains("program") || !args["program"].is_string())
        return fail(request, "launch needs \"program\": the path of the BASIC program");
    program_path_ = args["program"];
    std::string why;
    // The file is read before anything else changes, so a launch that fails here leaves the
    // session unlaunched.
    if (!read_program_file(program_text_, why))
        return fail(request, "cannot read program file '" + program_path_ + "': " + why);
    stop_on_entry_ = args.value("stopOnEntry", false);
    no_debug_ = args.value("noDebug", false);
    no_delay_ = args.value("noDelay", false);
    if (args.contains("inputs")) {
        const json& inputs = args["inputs"];
        if (!inputs.is_object())
            return fail(request, "\"inputs\" is an object such as {\"1\": true, \"126\": false}");
        for (const auto& [key, value] : inputs.items()) {
            // Booleans count as they are, numbers count when non-zero, and other values count as
            // off: {"1": 1, "126": true} sets input 1 and the RX bit.
            const bool on = value.is_boolean() ? value.get<bool>()
                                               : (value.is_number() && value.get<double>() != 0);
            if (key == "126")
                rx_bit_.store(on);
            else if (key.size() == 1 && key[0] >= '1' && key[0] <= '4')
                inputs_[key[0] - '0'].store(on);
            else
                return fail(request, "\"inputs\" names inputs 1 to 4 and 126 (the RX bit), not '" +
                                         key + "'");
        }
    }
    {
        // adc_ and answers_ are read by the pass thread, so they are written under pass_mutex_.
        std::lock_guard lock(pass_mutex_);
        for (int i = 0; i < 2; ++i) {
            const char* name = i ? "adc2" : "adc1";
            if (!args.contains(name)) continue;
            const json& value = args[name];
            // A value that is not a string is stored as its JSON text, so 512 becomes "512", the
            // same as a typed field.
            adc_[i] = value.is_string() ? value.get<std::string>() : value.dump();
        }
        if (args.contains("answers")) {
            if (!args["answers"].is_array())
                return fail(request, "\"answers\" is a list of texts, one for each INPUT");
            for (const json& answer : args["answers"])
                launch_answers_.push_back(answer.is_string() ? answer.get<std::string>()
                                                             : answer.dump());
            answers_ = launch_answers_;
        }
    }
    launched_ = true;
    core_->load_program(program_text_.data(), program_text_.size());
    core_->interpreter().RunState.store(rsReset);
    respond(request);
    // Sent after the response; the client answers with its breakpoints and then configurationDone.
    event("initialized");
    start_if_ready();
}

void DapSession::start_if_ready() {
    // Starts once, when both launch and configurationDone have arrived.
    if (!launched_ || !configured_ || started_) return;
    started_ = true;
    exit_status_ = 0;
    if (no_debug_) {
        // With noDebug no breakpoint may pause the run.
        core_->targets().clear_breakpoints();
        core_->run();
        return;
    }
    if (stop_on_entry_) {
        pending_reason_ = "entry";
        // stopOnEntry steps instead of running, so the first statement pauses with reason "entry".
        core_->step();
    } else {
        core_->run();
    }
}

void DapSession::set_breakpoints(const json& request) {
    const json args = request.value("arguments", json::object());
    PauseTargets& targets = core_->targets();
    // Each call replaces every line breakpoint; the ids of earlier ones are forgotten.
    targets.clear_breakpoints();
    breakpoint_ids_.assign(PauseTargets::MAX_LINES, 0);
    json result = json::array();
    if (args.contains("breakpoints") && args["breakpoints"].is_array()) {
        for (const json& wanted : args["breakpoints"]) {
            const int line = wanted.value("line", 0);
            json breakpoint = {{"line", line}};
            const int index = line - 1;
            // A line where no statement starts is reported unverified, with a message.
            if (index < 0 || index >= PauseTargets::MAX_LINES || !core_->starts_statement(index)) {
                breakpoint["verified"] = false;
                breakpoint["message"] = "No statement on line " + std::to_string(line) +
                                        ": a breakpoint there is never reached";
            } else {
                BreakpointOptions options;
                std::string refused;
                options.condition = wanted.value("condition", "");
                if (!options.condition.empty()) {
                    const WatchExpression condition(options.condition);
                    if (!condition.ok()) refused = "Condition: " + condition.error();
                }
                const std::string hits(trim_text(wanted.value("hitCondition", "")));
                if (!hits.empty()) {
                    std::int32_t count = 0;
                    // "3" gives hit_count 3, while "0", "-1" or "x" are refused.
                    if (!parse_int32(hits, count) || count < 1)
                        refused = "The hit count is a whole number from 1 up, not '" + hits + "'";
                    options.hit_count = count;
                }
                if (wanted.contains("logMessage")) {
                    // The editor's {expr} syntax is turned into a PRINT list before it is checked.
                    options.log_message = print_list(wanted.value("logMessage", ""));
                    const LogMessage message(options.log_message);
                    if (!message.ok()) refused = "Log message: " + message.error();
                }
                if (!refused.empty()) {
                    breakpoint["verified"] = false;
                    breakpoint["message"] = refused;
                } else {
                    // Under noDebug the breakpoint is verified and given an id but never set in
                    // the core.
                    if (!no_debug_) targets.set_breakpoint_options(index, options);
                    // Ids come from one counter shared with data breakpoints, so no id is ever
                    // given twice.
                    breakpoint_ids_[index] = next_breakpoint_id_++;
                    breakpoint["id"] = breakpoint_ids_[index];
                    breakpoint["verified"] = true;
                }
            }
            result.push_back(std::move(breakpoint));
        }
    }
    respond(request, {{"breakpoints", result}});
}

// An editor's log message ("A is {A}, B is {B+1}") as the PRINT list a
// logpoint takes ("A is ";A;", B is ";B+1).
std::string DapSession::print_list(const std::string& message) {
    std::string list;
    auto add = [&](const std::string& item) {
        if (item.empty()) return;
        if (!list.empty()) list += ';';
        list += item;
    };
    std::string text;
    // Text outside braces collects in text. A '{' without a closing '}' is kept as an ordinary
    // character.
    for (std::size_t i = 0; i < message.size(); ++i) {
        if (message[i] == '{') {
            const std::size_t close = message.find('}', i + 1);
            if (close != std::string::npos) {
                if (!text.empty()) add('"' + text + '"');
                text.clear();
                // An empty pair "{}" adds nothing, since add skips empty items.
                add(message.substr(i + 1, close - i - 1));
                i = close;
                continue;
            }
        }
        if (message[i] != '"') text += message[i]; // a text of the dialect holds no quote
    }
    if (!text.empty()) add('"' + text + '"');
    // An empty or quote-only message becomes the empty string literal, so the logpoint still has a
    // valid PRINT list.
    return list.empty() ? "\"\"" : list;
}

bool DapSession::require_paused(const json& request) {
    // A run that was started and is no longer alive also counts, so the final state can still be
    // inspected after the end.
    if (pause_ || (launched_ && started_ && !core_->run_alive())) return true;
    fail(request,
         started_ ? "the program is running: pause it first" : "the program has not started yet");
    return false;
}

std::string DapSession::gosub_label(std::int32_t return_position) const {
    // The GOSUB's label is the word before the return position.
    const char* program = core_->interpreter().program();
    // Walks back from the return position over spaces and tabs, then over letters and digits:
    // "GOSUB Draw  " gives "Draw".
    std::int32_t end = return_position;
    while (end > 0 && (program[end - 1] == ' ' || program[end - 1] == '\t')) --end;
    std::int32_t begin = end;
    while (begin > 0 && std::isalnum(static_cast<unsigned char>(program[begin - 1]))) --begin;
    return std::string(program + begin, program + end);
}

void DapSession::stack_trace(const json& request) {
    if (!require_paused(request)) return;
    const Interpreter& interp = core_->interpreter();
    // Uses the pause snapshot if there is one, otherwise the live interpreter of an ended run.
    const InterpreterState state = pause_ ? pause_->state : interp.save_state();
    const int line = pause_ ? pause_->line : interp.current_line();
    const json source = {{"name", base_name(program_path_)}, {"path", program_path_}};
    auto call_line = [&](std::int32_t position) {
        return interp.line_number_at(interp.program() + position);
    };
    json frames = json::array();
    // The active GOSUBs, newest first: each stands where its callee called
    // it from; the newest where the run is.
    const int depth = std::clamp(state.gosub_top, 0, SUB_NEST);
    // With depth 2: frame 0 is the current line, named after gosub_stack[1]; frame 1 is at the
    // call in gosub_stack[1], named after gosub_stack[0]; frame 2 is "main program" at the call in
    // gosub_stack[0].
    for (int k = depth - 1; k >= -1; --k) {
        const int frame = depth - 1 - k;
        const int at = frame == 0 ? line : call_line(state.gosub_stack[k + 1]);
        frames.push_back({{"id", frame},
                          {"name", k >= 0 ? "GOSUB " + gosub_label(state.gosub_stack[k])
                                          : std::string("main program")},
                          {"line", at + 1},
                          {"column", 1},
                          {"source", source}});
    }
    respond(request, {{"stackFrames", frames}, {"totalFrames", frames.size()}});
}

std::int16_t DapSession::variable_now(int index) const {
    // While paused, values come from the snapshot, which setVariable keeps up to date; otherwise
    // they are read live.
    if (pause_) return pause_->state.variables[index];
    return core_->interpreter().variables.get(index);
}

BoardState DapSession::board_now() const {
    if (pause_) return pause_->board;
    return core_->history().board();
}

void DapSession::variables(const json& request) {
    if (!require_paused(request)) return;
    const json args = request.value("arguments", json::object());
    // A missing variablesReference is 0, which fails below as an unknown reference.
    const int ref = args.value("variablesReference", 0);
    json list = json::array();
    auto add = [&](const std::string& name, const std::string& value) {
        list.push_back({{"name", name}, {"value", value}, {"variablesReference", 0}});
    };
    if (ref == VARIABLES_REF) {
        for (int i = 0; i < 26; ++i)
            add(std::string(1, static_cast<char>('A' + i)), std::to_string(variable_now(i)));
    } else if (ref == BOARD_REF) {
        const BoardState board = board_now();
        for (int n = 1; n <= 4; ++n)
            add("Lamp" + std::to_string(n), (board.lamps >> (n - 1)) & 1 ? "on" : "off");
        // Inputs, RX and the ADC fields are read live, not from the snapshot; the client sets
        // them.
        for (int n = 1; n <= 4; ++n) add("In" + std::to_string(n), inputs_[n].load() ? "1" : "0");
        add("RX", rx_bit_.load() ? "1" : "0");
        std::string adc[2];
        {
            std::lock_guard lock(pass_mutex_);
            adc[0] = adc_[0];
            adc[1] = adc_[1];
        }
        add("ADC1", adc[0]);
        add("ADC2", adc[1]);
        // A negative adc means no ADC has been selected yet.
        add("ADC selected", board.adc < 0 ? "none" : board.adc == 0 ? "ADC1" : "ADC2");
        add("DAC", std::to_string(board.dac));
    } else if (ref == FOR_LOOPS_REF) {
        const Interpreter& interp = core_->interpreter();
        const InterpreterState state = pause_ ? pause_->state : interp.save_state();
        for (int i = std::clamp(state.for_top, 0, FOR_NEST) - 1; i >= 0; --i) {
            const auto& entry = state.for_stack[i];
            const int line = interp.line_number_at(interp.program() + entry.loop_position);
            add("FOR " + std::string(1, static_cast<char>('A' + entry.var_index)),
                std::string(1, static_cast<char>('A' + entry.var_index)) + "=" +
                    std::to_string(variable_now(entry.var_index)) + " TO " +
                    std::to_string(entry.target) + " (line " + std::to_string(line + 1) + ")");
        }
    } else {
        return fail(request, "no such variables reference: " + std::to_string(ref));
    }
    respond(request, {{"variables", list}});
}

void DapSession::set_variable(const json& request) {
    if (!require_paused(request)) return;
    const json args = request.value("arguments", json::object());
    const int ref = args.value("variablesReference", 0);
    const std::string name = args.value("name", "");
    const std::string value = args.value("value", "");
    const std::string_view trimmed = trim_text(value);
    if (ref == VARIABLES_REF && name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
        std::int32_t number = 0;
        if (!parse_int32(trimmed, number)) return fail(request, invalid_integer_message(trimmed));
        // The low 16 bits, taken as a signed number, as the grid stores them.
        const auto stored = static_cast<std::int16_t>(static_cast<std::uint16_t>(number));
        const int index = name[0] - 'A';
        core_->store_variable(index, stored);
        // The snapshot is updated too, so the next variables request shows the new value.
        if (pause_) pause_->state.variables[index] = stored;
        return respond(request, {{"value", std::to_string(stored)}});
    }
    if (ref == BOARD_REF) {
        const bool input =
            name.size() == 3 && name.rfind("In", 0) == 0 && name[2] >= '1' && name[2] <= '4';
        if (input || name == "RX") {
            std::int32_t number = 0;
            if (!parse_int32(trimmed, number))
                return fail(request, invalid_integer_message(trimmed));
            // Only 0 and 1 are accepted; other integers fail without changing anything.
            if (number != 0 && number != 1)
                return fail(request, "An input is 0 or 1, not " + std::to_string(number));
            if (input)
                inputs_[name[2] - '0'].store(number != 0);
            else
                rx_bit_.store(number != 0);
            return respond(request, {{"value", std::to_string(number)}});
        }
        if (name == "ADC1" || name == "ADC2") {
            // The field keeps the text typed; the program reads its value.
            std::lock_guard lock(pass_mutex_);
            // The untrimmed text is stored; read_adc turns it into a number when the program reads
            // it.
            adc_[name == "ADC2" ? 1 : 0] = value;
            return respond(request, {{"value", value}});
        }
        // Lamps, the DAC and the selected ADC are outputs of the program and cannot be set.
        return fail(request, name + " is set by the program only");
    }
    fail(request, "'" + name + "' cannot be set");
}

void DapSession::evaluate(const json& request) {
    const json args = request.value("arguments", json::object());
    const std::string expression = args.value("expression", "");
    const std::string_view text = trim_text(expression);
    if (text.rfind(ANSWER_COMMAND, 0) == 0) {
        if (!input_wanted_) return fail(request, "the program does not wait for input now");
        // "?answer  42 " gives "42"; "?answer" alone gives an empty answer.
        const std::string answer(trim_text(text.substr(std::strlen(ANSWER_COMMAND))));
        {
            std::lock_guard lock(pass_mutex_);
            answer_ = answer;
        }
        input_wanted_ = false;
        respond(request, {{"result", "answered " + answer}, {"variablesReference", 0}});
        // Responds before letting the pass go on, so the reply comes before anything the program
        // prints next.
        core_->input_answered();
        return;
    }
    if (!require_paused(request)) return;
    std::int16_t values[26];
    // The 26 values are copied from the snapshot or the live run, and the expression is evaluated
    // against the copy.
    for (int i = 0; i < 26; ++i) values[i] = variable_now(i);
    const Evaluation result = WatchExpression(text).evaluate(values);
    if (!result.ok) return fail(request, result.error);
    respond(request, {{"result", std::to_string(result.value)}, {"variablesReference", 0}});
}

void DapSession::travel(const json& request, bool reverse) {
    if (over_) return fail(request, "the program has ended");
    // Travel needs a paused run or a run that is no longer alive.
    if (core_->run_alive() && !pause_)
        return fail(request, "the program is running: pause it first");
    const Debugger::TravelResult result = reverse ? core_->reverse_continue() : core_->step_back();
    if (result.travel != Debugger::Travel::Moved) {
        std::string text = core_->travel_text(result);
        // When the core gives no text, the failure falls back to a generic one.
        if (text.empty()) text = "there is no recorded run to go back in";
        return fail(request, text);
    }
    pause_.reset();
    exit_status_ = 0;
    // The core's new pass pauses at the moment found, and paused() then turns this reason into the
    // stop's reason.
    pending_reason_ = reverse ? "reverse" : "step";
    respond(request);
    // The new pass pauses at the moment found and reports it.
}

void DapSession::go_on(const json& request, const std::string& command) {
    if (over_) return fail(request, "the program has ended");
    if (!pause_) {
        // After a run-time error the run is over: going on ends it.
        if (!core_->run_alive() && exit_status_ == 1 && started_) {
            respond(request,
                    command == "continue" ? json{{"allThreadsContinued", true}} : json::object());
            ended(1);
            return;
        }
        return fail(request, started_ ? "the program is running: pause it first"
                                      : "the program has not started yet");
    }
    // stepOut fails when no GOSUB is active, instead of running to the end.
    if (command == "stepOut" && core_->stacks().gosubs.empty())
        return fail(request,
                    "stepOut needs a GOSUB to return from: the run is in the main program");
    pause_.reset();
    // continue leaves the reason empty, so paused() takes it from the pause info; steps default to
    // "step".
    pending_reason_ = command == "continue" ? "" : "step";
    respond(request, command == "continue" ? json{{"allThreadsContinued", true}} : json::object());
    if (command == "stepIn")
        core_->step();
    else if (command == "next")
        core_->step_over();
    else if (command == "stepOut")
        core_->step_out();
    else
        core_->run();
}

namespace {

// The values a data breakpoint can watch, by the names the scopes show.
std::optional<DataTarget> data_target(int ref, const std::string& name) {
    // Reference 1 (Variables) names A to Z; reference 2 (Board) names Lamp1 to Lamp4 and DAC.
    // ("Lamp3", 2) gives lamp 3.
    if (ref == 1 && name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z')
        return DataTarget::variable(name[0] - 'A');
    if (ref == 2 && name.size() == 5 && name.rfind("Lamp", 0) == 0 && name[4] >= '1' &&
        name[4] <= '4')
        return DataTarget::lamp(name[4] - '0');
    if (ref == 2 && name == "DAC") return DataTarget::dac();
    return std::nullopt;
}

// The id is the scope's own name, so set_data_breakpoints can turn it back into a target with
// data_target.
std::string data_id(DataTarget target) {
    switch (target.kind) {
    case DataTarget::Kind::Variable:
        return std::string(1, static_cast<char>('A' + target.index));
    case DataTarget::Kind::Lamp:
        return "Lamp" + std::to_string(target.index);
    case DataTarget::Kind::Dac:
        return "DAC";
    case DataTarget::Kind::Rx:
        return "RX";
    }
    return {};
}

} // namespace

void DapSession::data_breakpoint_info(const json& request) {
    const json args = request.value("arguments", json::object());
    const std::optional<DataTarget> target =
        data_target(args.value("variablesReference", 0), args.value("name", ""));
    // A null dataId tells the client that the value cannot be watched.
    if (!target)
        return respond(request,
                       {{"dataId", nullptr},
                        {"description", "Only A to Z, the lamps and the DAC can be watched"}});
    respond(request, {{"dataId", data_id(*target)},
                      {"description", "When " + target->name() + " changes"},
                      {"accessTypes", json::array({"write"})},
                      {"canPersist", true}});
}

void DapSession::set_data_breakpoints(const json& request) {
    const json args = request.value("arguments", json::object());
    PauseTargets& targets = core_->targets();
    // Each call replaces every data breakpoint.
    targets.clear_data_breakpoints();
    json result = json::array();
    if (args.contains("breakpoints") && args["breakpoints"].is_array()) {
        for (const json& wanted : args["breakpoints"]) {
            const std::string id = wanted.value("dataId", "");
            // The dataId carries no reference, so it is tried as a variable name and then as a
            // board name.
            std::optional<DataTarget> target = data_target(1, id);
            if (!target) target = data_target(2, id);
            if (!target) {
                result.push_back(
                    {{"verified", false}, {"message", "'" + id + "' cannot be watched"}});
                continue;
            }
            // Under noDebug the breakpoint is verified but not set in the core.
            if (!no_debug_) targets.set_data_breakpoint(*target, true);
            result.push_back({{"verified", true}, {"id", next_breakpoint_id_++}});
        }
    }
    respond(request, {{"breakpoints", result}});
}

void DapSession::goto_targets(const json& request) {
    const json args = request.value("arguments", json::object());
    const int line = args.value("line", 0);
    json targets = json::array();
    // At most one target: the line itself, when a statement starts there. Its id is the 1-based
    // line, which goto reads back as targetId.
    if (line >= 1 && core_->starts_statement(line - 1))
        targets.push_back(
            {{"id", line}, {"label", "Line " + std::to_string(line)}, {"line", line}});
    respond(request, {{"targets", targets}});
}

void DapSession::go_to(const json& request) {
    // goto needs a paused run; a run that has ended or is running fails.
    if (!pause_) return fail(request, "goto needs a paused run");
    const int line = request.value("arguments", json::object()).value("targetId", 0);
    // Set before the core moves and cleared again on failure, so a refused goto leaves no reason
    // behind.
    pending_reason_ = "goto";
    // targetId is the 1-based line from gotoTargets; the core takes the 0-based index.
    if (!core_->set_next_statement(line - 1)) {
        pending_reason_.clear();
        return fail(request, "No statement starts on line " + std::to_string(line));
    }
    pause_.reset();
    respond(request);
    // The run pauses again at once, at the statement set, and reports it.
}

int serve_dap(int in_fd, int out_fd) {
    // The session lives in this stack frame; serve() returns when the client disconnects or the
    // input ends.
    DapSession session(in_fd, out_fd);
    return session.serve();
}

} // namespace orvale::cli
