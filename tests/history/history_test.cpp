// Going back in time, checked against an oracle: the state a history
// rebuilds at statement M must be the state a fresh run of the same program
// on the same script has at M, in every part (variables, stacks, cursor,
// token, labels, board, console text).
#include "script_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace orvale;
using namespace orvale::test;

namespace {

constexpr std::int64_t NEVER = std::numeric_limits<std::int64_t>::max();

// A run without history, stopped at `stop` (or run to its end).
struct FreshRun {
    ScriptHost host;
    Interpreter interp{host};

    FreshRun(const std::string& program, const Script& script, std::int64_t stop) : host(script) {
        host.interp = &interp;
        host.stop_at = stop;
        interp.load_program_bytes(program.data(), program.size());
        interp.RunState.store(rsRunning);
        run_with_large_stack([this] { interp.run_program(); });
    }
    BoardState board() const {
        BoardState b = host.board;
        b.console = host.console_position();
        return b;
    }
};

// A run recorded by a history.
struct RecordedRun {
    ScriptHost host;
    History history{host};
    Interpreter interp{history};

    RecordedRun(const std::string& program, const Script& script) : host(script) {
        history.attach(interp);
        host.history = &history;
        host.interp = &interp;
        interp.load_program_bytes(program.data(), program.size());
    }
    void run_to(std::int64_t stop) {
        host.stop_at = stop;
        interp.RunState.store(rsRunning);
        run_with_large_stack([this] { interp.run_program(); });
    }
    // Goes back to a moment as the workbench does: the console loses what
    // was written after it, the interpreter takes the state, and a new pass
    // goes on from there.
    void go_on_from(const History::Moment& m, std::int64_t stop) {
        host.console.resize(m.board.console);
        history.restore(m);
        host.stop_at = stop;
        interp.RunState.store(rsRunning);
        run_with_large_stack([this] { interp.resume_program(); });
    }
};

// The moment must be exactly the fresh run's state.
void expect_same(const History::Moment& m, const FreshRun& fresh, const std::string& console) {
    ASSERT_TRUE(m.ok()) << static_cast<int>(m.reach);
    EXPECT_TRUE(m.state == fresh.interp.save_state()) << "interpreter state differs";
    EXPECT_EQ(m.state.statements, fresh.interp.save_state().statements);
    for (int i = 0; i < 26; ++i) EXPECT_EQ(m.state.variables[i], fresh.interp.variables.get(i));
    EXPECT_EQ(m.state.prog, fresh.interp.save_state().prog);
    EXPECT_EQ(m.board, fresh.board());
    EXPECT_EQ(console.substr(0, m.board.console), fresh.host.console);
    EXPECT_EQ(m.at_end, !fresh.host.stopped);
    if (m.at_end) {
        EXPECT_EQ(m.error, fresh.host.error ? fresh.interp.LastError.load() : -1);
    }
}

std::uint32_t next_random(std::uint32_t& seed, std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
}

Script script_for(std::uint32_t seed, std::int64_t total) {
    Script s;
    s.seed = seed;
    s.quiet = seed % 3 == 0 ? 0 : 1 + seed % 97;
    std::uint32_t r = seed;
    const int stores = static_cast<int>(next_random(r, 4));
    for (int i = 0; i < stores && total > 2; ++i)
        s.stores.emplace(1 + next_random(r, static_cast<std::uint32_t>(total)),
                         std::make_pair(static_cast<int>(next_random(r, 26)),
                                        static_cast<std::int16_t>(next_random(r, 2000))));
    return s;
}

// Step back k from N (and from the end), for many generated programs, with
// checkpoints from every statement to rarely, quiet pause points or none.
TEST(History, SteppingBackGivesTheStateOfAFreshRun) {
    int compared = 0, ended_runs = 0;
    for (std::uint32_t seed = 1; seed <= 120 && !HasFailure(); ++seed) {
        const std::string program = ProgramGenerator(seed).program();
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + program);
        const FreshRun probe(program, Script{seed, {}, 0}, NEVER);
        const std::int64_t total = probe.interp.statement_count();
        if (total < 3) continue;
        const Script script = script_for(seed, total);

        RecordedRun rec(program, script);
        rec.history.set_checkpoint_interval(1 + seed % 150, 1000000);
        rec.run_to(NEVER);
        ASSERT_GE(rec.history.last(), 1);
        ASSERT_EQ(rec.history.first(), 1);
        EXPECT_EQ(rec.history.board().console, rec.host.console_position());
        const std::int64_t end = rec.history.end_position();
        if (rec.history.ended()) ++ended_runs;

        std::uint32_t r = seed * 7919u;
        for (int i = 0; i < 6; ++i) {
            // The end itself, the last statement, and anywhere before.
            const std::int64_t m = i == 0   ? end
                                   : i == 1 ? rec.history.last()
                                            : 1 + next_random(r, static_cast<std::uint32_t>(end));
            const History::Moment moment = rec.history.seek(m);
            const FreshRun fresh(program, script, m == end && rec.history.ended() ? NEVER : m);
            SCOPED_TRACE("position " + std::to_string(m));
            expect_same(moment, fresh, rec.host.console);
            ++compared;
        }
    }
    EXPECT_GT(compared, 400);
    EXPECT_GT(ended_runs, 20);
}

// Stopped at N, back k, forward again: the same state at N, and the run then
// goes on live to the same end as a run that never went back.
TEST(History, GoingForwardAgainReplaysToTheSameStateThenGoesOnLive) {
    int checked = 0;
    for (std::uint32_t seed = 200; seed < 300 && !HasFailure(); ++seed) {
        const std::string program = ProgramGenerator(seed).program();
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + program);
        const FreshRun probe(program, Script{seed, {}, 0}, NEVER);
        std::int64_t total = probe.interp.statement_count();
        if (total < 4) continue;
        const Script script = script_for(seed, total);
        const FreshRun whole(program, script, NEVER);
        total = whole.interp.statement_count(); // the stores change the run
        if (total < 4) continue;

        std::uint32_t r = seed;
        const std::int64_t n = 2 + next_random(r, static_cast<std::uint32_t>(total - 1));
        const std::int64_t k = 1 + next_random(r, static_cast<std::uint32_t>(n - 1));
        RecordedRun rec(program, script);
        rec.history.set_checkpoint_interval(1 + seed % 40, 1000000);
        rec.run_to(n);
        ASSERT_TRUE(rec.host.stopped);
        ASSERT_TRUE(rec.interp.resumable());
        const InterpreterState at_n = rec.interp.save_state();
        const BoardState board_at_n = rec.history.board();
        const std::string console_at_n = rec.host.console;

        const History::Moment back = rec.history.seek(n - k);
        expect_same(back, FreshRun(program, script, n - k), rec.host.console);
        rec.go_on_from(back, n);
        EXPECT_TRUE(rec.host.stopped);
        EXPECT_TRUE(rec.interp.save_state() == at_n);
        EXPECT_EQ(rec.history.board(), board_at_n);
        EXPECT_EQ(rec.host.console, console_at_n);
        EXPECT_EQ(rec.history.futures_dropped(), 0);
        EXPECT_FALSE(rec.history.replaying());

        // On past N: live now, and the run ends as one that never went back.
        rec.host.stop_at = NEVER;
        run_with_large_stack([&rec] { rec.interp.resume_program(); });
        EXPECT_TRUE(rec.interp.save_state() == whole.interp.save_state());
        EXPECT_EQ(rec.host.console, whole.host.console);
        EXPECT_EQ(rec.host.finished, whole.host.finished);
        EXPECT_EQ(rec.host.error, whole.host.error);
        ++checked;
    }
    EXPECT_GT(checked, 60);
}

// A run that ends in the replayed past (Stop, Reset) ends the recording
// there: its end is that statement, stepping back from it goes to the one
// before, and the moments kept are still those of a fresh run.
TEST(History, ARunEndedInThePastEndsTheRecordingThere) {
    int checked = 0;
    for (std::uint32_t seed = 700; seed < 760 && !HasFailure(); ++seed) {
        const std::string program = ProgramGenerator(seed).program();
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + program);
        const Script script{seed, {}, seed % 2 ? 0 : 1 + seed % 23};
        const std::int64_t total = FreshRun(program, script, NEVER).interp.statement_count();
        if (total < 8) continue;
        std::uint32_t r = seed;
        const std::int64_t n = 6 + next_random(r, static_cast<std::uint32_t>(total - 5));
        const std::int64_t m = 1 + next_random(r, static_cast<std::uint32_t>(n - 4));
        const std::int64_t k = m + 1 + next_random(r, static_cast<std::uint32_t>(n - m - 1));
        ASSERT_LT(k, n);

        RecordedRun rec(program, script);
        rec.history.set_checkpoint_interval(1 + seed % 11, 1000000);
        rec.run_to(n);
        rec.go_on_from(rec.history.seek(m), k); // the pass ends at k, still in the past
        ASSERT_TRUE(rec.host.stopped);
        ASSERT_TRUE(rec.history.replaying());
        rec.history.pass_ended(k, false);
        EXPECT_FALSE(rec.history.replaying());
        EXPECT_EQ(rec.history.last(), k);
        EXPECT_EQ(rec.history.end_position(), k);
        EXPECT_FALSE(rec.history.ended());
        EXPECT_EQ(rec.history.seek(k + 1).reach, History::Reach::NotRecorded);
        for (std::int64_t at : {k, k - 1, m})
            expect_same(rec.history.seek(at), FreshRun(program, script, at), rec.host.console);
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

// Two answers whose echo RunState alone cannot tell, said by the host: one
// filled in with "0" while an end request is pending (nothing echoed, the
// run ends at its next pause point), and a cancel while a stop request is
// pending already. The history's console count stays the host's, live and
// in every moment rebuilt.
TEST(History, TheHostSaysHowItAnsweredAnInput) {
    class AnsweringHost : public ScriptHost {
    public:
        AnsweringHost(bool ending) : ScriptHost(Script{1, {}, 0}), ending_(ending) {}
        void pause_point(Interpreter& in) override {
            if (in.RunState.load() == rsResetRequest) throw RunEnded{};
            ScriptHost::pause_point(in);
            // While the INPUT statement runs: Reset, or Stop, was pressed.
            if (in.statement_count() == 2)
                in.RunState.store(ending_ ? rsResetRequest : rsStopRequest);
        }
        const char* request_line_input() override {
            history->note_input_outcome(ending_ ? History::InputOutcome::Ended
                                                : History::InputOutcome::Cancelled);
            return "0"; // nothing echoed
        }

    private:
        bool ending_;
    };
    for (bool ending : {true, false}) {
        SCOPED_TRACE(ending ? "filled in while ending" : "cancelled while a stop is pending");
        AnsweringHost host(ending);
        History history(host);
        Interpreter interp(history);
        history.attach(interp);
        host.history = &history;
        host.interp = &interp;
        const std::string program = "A=1\r\nINPUT \"N? \",N PRINT \"after \";N\r\n"
                                    "PRINT \"more\"\r\nEND\r\n";
        interp.load_program_bytes(program.data(), program.size());
        interp.RunState.store(rsRunning);
        run_with_large_stack([&] { interp.run_program(); });
        EXPECT_EQ(history.ended(), !ending);
        EXPECT_EQ(host.console.find("N? 0"), std::string::npos); // no echo
        EXPECT_EQ(history.board().console, host.console_position());
        const History::Moment end = history.seek(history.end_position());
        ASSERT_TRUE(end.ok());
        EXPECT_EQ(end.board.console, host.console_position());
        for (std::int64_t at = 1; at < history.end_position(); ++at)
            EXPECT_LE(history.seek(at).board.console, host.console_position());
    }
}

// A value typed into the grid in the past drops the recorded future: the
// run goes on live as a run in which the value was typed there.
TEST(History, AStoreInThePastDropsTheRecordedFuture) {
    int checked = 0;
    for (std::uint32_t seed = 400; seed < 460 && !HasFailure(); ++seed) {
        const std::string program = ProgramGenerator(seed).program();
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + program);
        const FreshRun probe(program, Script{seed, {}, 0}, NEVER);
        std::int64_t total = probe.interp.statement_count();
        if (total < 6) continue;
        const Script script = script_for(seed, total);
        total = FreshRun(program, script, NEVER).interp.statement_count();
        if (total < 6) continue;
        std::uint32_t r = seed;
        const std::int64_t n = 3 + next_random(r, static_cast<std::uint32_t>(total - 2));
        const std::int64_t back_to = 1 + next_random(r, static_cast<std::uint32_t>(n - 1));

        RecordedRun rec(program, script);
        rec.history.set_checkpoint_interval(7, 1000000);
        rec.run_to(n);
        const History::Moment m = rec.history.seek(back_to);
        ASSERT_TRUE(m.ok());
        rec.history.queue_store(16, 1234); // Q
        rec.go_on_from(m, n);
        EXPECT_EQ(rec.history.futures_dropped(), 1);
        EXPECT_EQ(rec.history.last(), rec.host.stopped ? n : rec.history.last());

        // The oracle: the scripted stores before back_to, then Q at back_to.
        Script changed = script;
        changed.stores.erase(changed.stores.lower_bound(back_to), changed.stores.end());
        changed.stores.emplace(back_to, std::make_pair(16, std::int16_t{1234}));
        const FreshRun fresh(program, changed, n);
        EXPECT_TRUE(rec.interp.save_state() == fresh.interp.save_state());
        EXPECT_EQ(rec.host.console, fresh.host.console);
        // And the history now holds the new past: going back into it again
        // rebuilds the changed run.
        const std::int64_t again = std::max<std::int64_t>(1, back_to - 1 + (n - back_to) / 2);
        expect_same(rec.history.seek(again), FreshRun(program, changed, again), rec.host.console);
        ++checked;
    }
    EXPECT_GT(checked, 30);
}

// Reverse continue finds the most recent earlier statement on a line: from
// line summaries taken while recording (with the host called at every
// statement, as with breakpoints set, or with quiet pause points), from
// summaries a first search leaves behind, and by replaying.
TEST(History, FindBackFindsTheMostRecentStatementOnTheLines) {
    int found = 0;
    for (std::uint32_t seed = 500; seed < 560 && !HasFailure(); ++seed) {
        const std::string program = ProgramGenerator(seed).program();
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + program);
        // The oracle: the line of every statement.
        const FreshRun oracle(program, Script{seed, {}, 0}, NEVER);
        const std::vector<int>& lines = oracle.host.lines;
        if (lines.size() < 3) continue;
        RecordedRun rec(program, Script{seed, {}, seed % 2 ? 13 : 0});
        rec.history.set_checkpoint_interval(1 + seed % 60, 1000000);
        rec.run_to(NEVER);
        ASSERT_EQ(rec.history.last(), static_cast<std::int64_t>(lines.size()));
        std::uint32_t r = seed;
        for (int i = 0; i < 5; ++i) {
            const std::vector<int> wanted = {
                lines[next_random(r, static_cast<std::uint32_t>(lines.size()))],
                static_cast<int>(next_random(r, 30))};
            const std::int64_t before =
                1 + next_random(r, static_cast<std::uint32_t>(rec.history.end_position()));
            std::optional<std::int64_t> expected;
            for (std::int64_t c = before - 1; c >= 1 && !expected; --c)
                if (std::find(wanted.begin(), wanted.end(), lines[c - 1]) != wanted.end())
                    expected = c;
            EXPECT_EQ(rec.history.find_back(before, wanted), expected) << "before " << before;
            EXPECT_EQ(rec.history.find_back(before, wanted), expected) << "again, " << before;
            found += expected.has_value();
        }
    }
    EXPECT_GT(found, 100);
}

// Recorded with statements passing quietly (no breakpoint set while the
// run went on), every stretch between checkpoints still knows its lines:
// a search for a line set afterwards replays only the stretches that hold
// it, and finds the oracle's statement. The same search in slices, each
// replaying at most one stretch, ends with the same answer.
TEST(History, SummariesOfEveryLineAreKeptWhileStatementsPassQuietly) {
    int searched = 0;
    for (std::uint32_t seed = 600; seed < 640 && !HasFailure(); ++seed) {
        const std::string program = ProgramGenerator(seed).program() + "REM never\r\n";
        SCOPED_TRACE("seed " + std::to_string(seed) + "\n" + program);
        const FreshRun oracle(program, Script{seed, {}, 0}, NEVER);
        const std::vector<int>& lines = oracle.host.lines;
        if (lines.size() < 50) continue;
        const int dead = static_cast<int>(std::count(program.begin(), program.end(), '\r')) - 1;
        RecordedRun rec(program, Script{seed, {}, 3 + seed % 7});
        rec.history.set_checkpoint_interval(4 + seed % 9, 1000000);
        rec.run_to(NEVER);
        const std::int64_t end = rec.history.end_position();
        const std::int64_t stretches = static_cast<std::int64_t>(rec.history.checkpoint_count());
        if (stretches < 6) continue;

        // A line that never ran: no stretch but the last (still open) is replayed.
        EXPECT_EQ(rec.history.find_back(end, std::vector<int>{dead}), std::nullopt);
        EXPECT_LE(rec.history.stretches_replayed(), 1);

        std::uint32_t r = seed;
        const int wanted = lines[next_random(r, static_cast<std::uint32_t>(lines.size() / 2))];
        std::optional<std::int64_t> expected;
        for (std::int64_t c = end - 1; c >= 1 && !expected; --c)
            if (c <= static_cast<std::int64_t>(lines.size()) && lines[c - 1] == wanted)
                expected = c;
        const std::int64_t before = rec.history.stretches_replayed();
        rec.history.begin_find_back(end, std::vector<int>{wanted});
        double progress = 0;
        int steps = 0;
        bool over = false;
        while (!over) {
            const std::int64_t replayed = rec.history.stretches_replayed();
            over = rec.history.find_back_step(std::chrono::microseconds(0));
            EXPECT_LE(rec.history.stretches_replayed() - replayed, 1) << "one slice";
            EXPECT_GE(rec.history.find_back_progress(), progress);
            progress = rec.history.find_back_progress();
            EXPECT_LE(progress, 1.0);
            ASSERT_LE(++steps, stretches + 1);
        }
        EXPECT_EQ(rec.history.find_back_result(), expected);
        EXPECT_FALSE(rec.history.searching());
        EXPECT_EQ(rec.history.find_back(end, std::vector<int>{wanted}), expected);
        ++searched;
    }
    EXPECT_GT(searched, 20);
}

const std::string POLLING = "FOR I=1 TO 3000\r\n"
                            "TSTB A,1 ADC B TSTB C,126\r\n"
                            "IF A=1 THEN SETB 1\r\n"
                            "IF A=0 THEN CLRB 1\r\n"
                            "PRINT B;\r\n"
                            "NEXT\r\n";

// A search under way ends when the history changes under it: a moment is
// restored, or a new run starts.
TEST(History, ASearchEndsWhenTheHistoryChanges) {
    const Script script{9, {}, 10};
    RecordedRun rec(POLLING + "REM never\r\n", script);
    rec.history.set_checkpoint_interval(10, 1000000);
    rec.run_to(9000);
    const std::vector<int> never = {6};
    rec.history.begin_find_back(rec.history.last(), never);
    ASSERT_TRUE(rec.history.searching());
    EXPECT_FALSE(rec.history.find_back_step(std::chrono::microseconds(0)));
    const double progress = rec.history.find_back_progress();
    EXPECT_GT(progress, 0.0);
    EXPECT_LT(progress, 1.0);
    rec.history.restore(rec.history.seek(100));
    EXPECT_FALSE(rec.history.searching());
    EXPECT_TRUE(rec.history.find_back_step(std::chrono::microseconds(0)));
    EXPECT_EQ(rec.history.find_back_result(), std::nullopt);

    rec.history.begin_find_back(rec.history.last(), never);
    ASSERT_TRUE(rec.history.searching());
    rec.run_to(NEVER);
    EXPECT_FALSE(rec.history.searching());
}

TEST(History, OldestHistoryGoesFirstWithinTheBudget) {
    const Script script{77, {}, 5};
    RecordedRun rec(POLLING, script);
    rec.history.set_checkpoint_interval(100, 1000000);
    rec.history.set_budget(64 * 1024);
    rec.run_to(NEVER);
    EXPECT_LE(rec.history.memory_used(), 64u * 1024u);
    const std::int64_t first = rec.history.first();
    ASSERT_GT(first, 1);
    EXPECT_EQ(rec.history.seek(first - 1).reach, History::Reach::TooOld);
    EXPECT_EQ(rec.history.seek(rec.history.end_position() + 1).reach, History::Reach::NotRecorded);
    // What is kept is exact, the oldest point included.
    for (std::int64_t m : {first, first + 1, (first + rec.history.last()) / 2})
        expect_same(rec.history.seek(m), FreshRun(POLLING, script, m), rec.host.console);
    EXPECT_FALSE(rec.history.find_back(first + 1, std::vector<int>{99}).has_value());
}

TEST(History, APolledInputIsLoggedOnlyWhenItChanges) {
    // 30000 reads of inputs that change every 30 statements: the log holds
    // the changes, not the reads.
    const Script script{5, {}, 0};
    RecordedRun rec("FOR I=1 TO 10000\r\nTSTB A,2\r\nNEXT\r\n", script);
    rec.history.set_checkpoint_interval(std::int64_t{1} << 40, 1000000000);
    rec.run_to(NEVER);
    ASSERT_EQ(rec.history.checkpoint_count(), 1u);
    EXPECT_LT(rec.history.memory_used(), sizeof(InterpreterState) + 20000u);
    expect_same(rec.history.seek(20000),
                FreshRun("FOR I=1 TO 10000\r\nTSTB A,2\r\nNEXT\r\n", script, 20000),
                rec.host.console);
}

TEST(History, ConsoleTextAlreadyDroppedIsReported) {
    const Script script{3, {}, 0};
    RecordedRun rec("FOR I=1 TO 50\r\nPRINT I\r\nNEXT\r\n", script);
    rec.run_to(NEVER);
    rec.history.console_dropped_before(60); // cleared after 60 characters
    EXPECT_FALSE(rec.history.seek(10).console_complete);
    const History::Moment late = rec.history.seek(rec.history.last());
    ASSERT_GE(late.board.console, 60u);
    EXPECT_TRUE(late.console_complete);
}

TEST(History, RefusesWhatCannotBeResumed) {
    const Script script{3, {}, 0};
    RecordedRun rec("A=1\r\nB=2\r\n", script);
    rec.run_to(NEVER);
    const History::Moment end = rec.history.seek(rec.history.end_position());
    ASSERT_TRUE(end.ok());
    EXPECT_TRUE(end.at_end);
    EXPECT_THROW(rec.history.restore(end), std::logic_error);
    EXPECT_FALSE(rec.interp.resumable()); // a run that ended cannot go on

    // A state belongs to its program text.
    const InterpreterState state = rec.history.seek(1).state;
    rec.interp.load_program_bytes("C=3", 3);
    EXPECT_THROW(rec.interp.restore_state(state), std::logic_error);
    EXPECT_EQ(rec.history.seek(0).reach, History::Reach::TooOld);
}

TEST(History, RecordingOffKeepsNothingButStillAppliesStores) {
    Script script{3, {}, 0};
    script.stores.emplace(2, std::make_pair(25, std::int16_t{9}));
    RecordedRun rec("A=1\r\nB=Z\r\n", script);
    rec.history.set_recording(false);
    rec.run_to(NEVER);
    EXPECT_TRUE(rec.history.empty());
    EXPECT_EQ(rec.history.seek(1).reach, History::Reach::NothingRecorded);
    EXPECT_EQ(rec.interp.variables.get(1), 9); // Z typed before B=Z ran
}

} // namespace
