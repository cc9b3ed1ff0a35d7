// The debugger core's deeper aids on small programs: Step Over and Step
// Out, the stacks, breakpoint conditions, hit counts and logpoints, data
// breakpoints, Set next statement, watches, and going back to where a value
// was set.
#include "core_fixture.h"
#include "debugger/watch_expression.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace orvale;
using namespace orvale::coretest;

namespace {

// Lines joined with the line ends a file has.
std::string program(std::initializer_list<const char*> lines) {
    std::string text;
    for (const char* line : lines) text += std::string(line) + "\r\n";
    return text;
}

// Steps until the pause is on `line` (0-based); false if the run ends first.
bool step_to_line(Core& c, int line) {
    for (int guard = 0; guard < 1000; ++guard) {
        if (c.core.paused() && c.line() == line) return true;
        const std::int64_t at = c.core.paused() ? c.core.position() : 0;
        c.core.step();
        while (!(c.core.paused() && c.core.position() != at)) {
            if (!c.host.pass_alive() && c.core.state() != rsStopped && guard > 0) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }
    return false;
}

// Four levels of GOSUB: line 11 runs at the fourth.
const std::string nested = program({
    "A=1",           // 0
    "GOSUB 100",     // 1
    "B=2",           // 2
    "END",           // 3
    "100 C=C+1",     // 4
    "GOSUB 200",     // 5
    "RETURN",        // 6
    "200 GOSUB 300", // 7
    "RETURN",        // 8
    "300 GOSUB 400", // 9
    "RETURN",        // 10
    "400 D=D+1",     // 11
    "RETURN",        // 12
});

} // namespace

TEST(DebuggerStepOver, RunsAGosubToItsReturnAndPausesAfterIt) {
    struct Case {
        int from;        // the line the pause is on
        int expect_line; // where Step Over pauses
        int expect_c, expect_d;
    };
    for (const Case k : {Case{1, 2, 1, 1}, Case{5, 6, 1, 1}, Case{9, 10, 1, 1}, Case{0, 1, 0, 0}}) {
        SCOPED_TRACE(k.from);
        Core c;
        c.load(nested);
        ASSERT_TRUE(step_to_line(c, k.from));
        c.core.step_over();
        ASSERT_TRUE(c.wait_paused());
        EXPECT_EQ(c.line(), k.expect_line);
        EXPECT_EQ(c.var('C'), k.expect_c);
        EXPECT_EQ(c.var('D'), k.expect_d);
        EXPECT_EQ(c.core.pause_info().reason, PauseReason::StepOver);
        c.core.close();
    }
}

TEST(DebuggerStepOver, ABreakpointInsideTheSubroutinePausesThere) {
    Core c;
    c.load(nested);
    ASSERT_TRUE(step_to_line(c, 1));
    c.core.targets().set_breakpoint(11, true);
    c.core.step_over();
    ASSERT_TRUE(c.wait_paused());
    EXPECT_EQ(c.line(), 11);
    EXPECT_EQ(c.core.pause_info().reason, PauseReason::Breakpoint);
    // Step Over again from inside goes on from there as usual.
    c.core.step_over();
    ASSERT_TRUE(c.wait_paused());
    EXPECT_EQ(c.line(), 12);
    c.core.close();
}

TEST(DebuggerStepOut, LeavesEachLevelUpToTheTopWhereItRefuses) {
    Core c;
    c.load(nested);
    ASSERT_TRUE(step_to_line(c, 11));
    const StackFrames frames = c.core.stacks();
    ASSERT_EQ(frames.gosubs.size(), 4u);
    const int lines[] = {9, 7, 5, 1};
    const char* targets[] = {"400", "300", "200", "100"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(frames.gosubs[i].line, lines[i]);
        EXPECT_EQ(frames.gosubs[i].target, targets[i]);
    }
    // Each Step Out pauses after the GOSUB that called the level left.
    for (const int after : {10, 8, 6, 2}) {
        ASSERT_TRUE(c.core.step_out());
        ASSERT_TRUE(c.wait_paused());
        EXPECT_EQ(c.line(), after);
        EXPECT_EQ(c.core.pause_info().reason, PauseReason::StepOut);
    }
    EXPECT_TRUE(c.core.stacks().gosubs.empty());
    const std::int64_t at = c.core.position();
    EXPECT_FALSE(c.core.step_out()); // the top level: nothing runs
    EXPECT_TRUE(c.core.paused());
    EXPECT_EQ(c.core.position(), at);
    c.core.close();
}

// A subroutine left by GOTO keeps its GOSUB on the stack: Step Over and Step
// Out wait for a RETURN that brings the depth back, wherever it is, and run
// to the end when none comes.
TEST(DebuggerStepOver, ASubroutineLeftByGoto) {
    const std::string returns_elsewhere = program({
        "GOSUB 100",    // 0
        "A=1",          // 1
        "END",          // 2
        "100 GOTO 300", // 3
        "B=9",          // 4
        "300 B=B+1",    // 5
        "RETURN",       // 6
    });
    const std::string never_returns = program({
        "GOSUB 100",    // 0
        "A=1",          // 1
        "END",          // 2
        "100 GOTO 300", // 3
        "300 B=B+1",    // 4
        "END",          // 5
    });
    {
        Core c;
        c.load(returns_elsewhere);
        ASSERT_TRUE(step_to_line(c, 0));
        c.core.step_over();
        ASSERT_TRUE(c.wait_paused());
        EXPECT_EQ(c.line(), 1);
        EXPECT_EQ(c.var('B'), 1);
        c.core.close();
    }
    {
        Core c;
        c.load(never_returns);
        ASSERT_TRUE(step_to_line(c, 4));
        ASSERT_EQ(c.core.stacks().gosubs.size(), 1u);
        EXPECT_EQ(c.core.stacks().gosubs[0].line, 0);
        EXPECT_TRUE(c.core.step_out());
        EXPECT_FALSE(c.wait_paused()); // ran to END
        EXPECT_EQ(c.var('B'), 1);
        EXPECT_EQ(c.var('A'), 0);
        c.core.close();
    }
}

TEST(DebuggerStacks, ShowTheForLoopsNewestFirst) {
    Core c;
    c.load(program({"FOR I=1 TO 3", "FOR J=5 TO 9", "A=A+1", "NEXT", "NEXT"}));
    ASSERT_TRUE(step_to_line(c, 2));
    const StackFrames frames = c.core.stacks();
    ASSERT_EQ(frames.fors.size(), 2u);
    EXPECT_EQ(frames.fors[0].variable, 'J');
    EXPECT_EQ(frames.fors[0].limit, 9);
    EXPECT_EQ(frames.fors[0].line, 1);
    EXPECT_EQ(frames.fors[1].variable, 'I');
    EXPECT_EQ(frames.fors[1].limit, 3);
    EXPECT_EQ(frames.fors[1].line, 0);
    c.core.close();
}

// Property: over generated programs, Step Over at a GOSUB leaves the same
// state (every variable, the stacks, the cursor, the statement count, the
// lamps) as stepping into it and stepping on until the depth is back.
TEST(DebuggerStepOver, GivesTheStateOfSteppingThroughTheSubroutine) {
    std::mt19937 rng(2318);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const auto var = [&] { return std::string(1, static_cast<char>('A' + pick(6))); };
    const auto expr = [&] {
        switch (pick(4)) {
        case 0:
            return var() + "+" + std::to_string(pick(9));
        case 1:
            return var() + "*" + var();
        case 2:
            return "(" + var() + "-" + std::to_string(pick(5)) + ")%7";
        default:
            return std::to_string(pick(100));
        }
    };
    int compared = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        // Subroutine s may call only later ones: no endless recursion.
        const int subs = 2 + pick(3);
        std::vector<std::string> lines;
        std::vector<int> gosub_lines;
        const auto body = [&](int from_sub, int statements) {
            for (int k = 0; k < statements; ++k) {
                const int kind = pick(6);
                if (kind == 0 && from_sub + 1 < subs) {
                    const int target = from_sub + 1 + pick(subs - from_sub - 1);
                    gosub_lines.push_back(static_cast<int>(lines.size()));
                    lines.push_back("GOSUB " + std::to_string(100 * (target + 1)));
                } else if (kind == 1) {
                    lines.push_back("SETB " + std::to_string(1 + pick(4)));
                } else if (kind == 2) {
                    lines.push_back("FOR K=1 TO " + std::to_string(1 + pick(3)));
                    lines.push_back(var() + "=" + expr());
                    lines.push_back("NEXT");
                } else {
                    lines.push_back(var() + "=" + expr());
                }
            }
        };
        body(-1, 6);
        lines.push_back("END");
        for (int s = 0; s < subs; ++s) {
            lines.push_back(std::to_string(100 * (s + 1)) + " REM sub");
            body(s, 2 + pick(4));
            lines.push_back("RETURN");
        }
        std::string text;
        for (const auto& l : lines) text += l + "\r\n";
        // The first GOSUB of the main program.
        int gosub = -1;
        for (int l : gosub_lines)
            if (l < static_cast<int>(lines.size()) && lines[l].rfind("GOSUB", 0) == 0) {
                gosub = l;
                break;
            }
        if (gosub < 0 || gosub > std::find(lines.begin(), lines.end(), "END") - lines.begin())
            continue;

        Core over, through;
        over.load(text);
        through.load(text);
        ASSERT_TRUE(step_to_line(over, gosub));
        ASSERT_TRUE(step_to_line(through, gosub));
        const int depth = over.core.interpreter().gosub_depth();
        over.core.step_over();
        ASSERT_TRUE(over.wait_paused());
        do {
            const std::int64_t at = through.core.position();
            through.core.step();
            while (!(through.core.paused() && through.core.position() != at))
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        } while (through.core.interpreter().gosub_depth() > depth);
        EXPECT_EQ(over.core.interpreter().save_state(), through.core.interpreter().save_state());
        EXPECT_EQ(over.core.history().board(), through.core.history().board());
        ++compared;
        over.core.close();
        through.core.close();
    }
    EXPECT_GE(compared, 8); // the generator gives GOSUBs in the main program often enough
}

namespace {
const std::string loop = program({"FOR I=1 TO 10", "A=A+I", "NEXT", "END"});
}

TEST(DebuggerBreakpoints, ConditionAndHitCountInAForLoop) {
    struct Case {
        const char* condition;
        int hit_count;
        std::vector<int> pauses_at_i; // I at each pause, then the run ends
    };
    const Case cases[] = {
        {"I=7", 0, {7}},
        {"I>8", 0, {9, 10}},
        {"", 3, {3, 4, 5, 6, 7, 8, 9, 10}}, // from the 3rd pass on
        {"I>4", 2, {6, 7, 8, 9, 10}},       // the 2nd pass on which the condition holds
        {"A>1000", 0, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.condition);
        SCOPED_TRACE(k.hit_count);
        Core c;
        c.load(loop);
        c.core.targets().set_breakpoint_options(1, {k.condition, k.hit_count, ""});
        std::vector<int> seen;
        c.core.run();
        while (c.wait_paused()) {
            EXPECT_EQ(c.core.pause_info().reason, PauseReason::Breakpoint);
            seen.push_back(c.var('I'));
            c.core.run();
        }
        EXPECT_EQ(seen, k.pauses_at_i);
        EXPECT_EQ(c.var('A'), 55);
        c.core.close();
    }
}

// Breakpoints set, changed and cleared while the run goes on, on a program
// that never ends: each change is seen at once, with or without the
// history's statement marks.
TEST(DebuggerBreakpoints, FollowChangesWhileTheRunGoesOn) {
    for (const bool recording : {true, false}) {
        SCOPED_TRACE(recording);
        Core c;
        c.core.set_recording(recording);
        c.load(program({"10 K=K+1", "A=K%50", "B=A*2", "GOTO 10"}));
        const auto wait_for_k = [&](int k) {
            while (c.var('K') < k && c.var('K') >= 0) std::this_thread::yield();
        };
        c.core.run();
        wait_for_k(100);
        // A condition comparing a variable with a number, then two variables.
        c.core.targets().set_breakpoint_options(2, {"A=7", 0, ""});
        ASSERT_TRUE(c.wait_paused());
        EXPECT_EQ(c.core.pause_info().reason, PauseReason::Breakpoint);
        EXPECT_EQ(c.line(), 2);
        EXPECT_EQ(c.var('A'), 7);
        c.core.targets().set_breakpoint_options(2, {"B<A", 0, ""});
        c.core.targets().set_breakpoint(1, true);
        c.core.targets().set_breakpoint_options(1, {"K>K", 0, ""}); // never holds
        c.core.run();
        ASSERT_TRUE(c.wait_paused());
        EXPECT_EQ(c.line(), 2);
        EXPECT_EQ(c.var('A'), 1); // B, still 2 * the last pass's A, is below A only at A=1
        // A run to cursor stops on its line whatever a condition there says.
        c.core.targets().run_to(1);
        c.core.run();
        ASSERT_TRUE(c.wait_paused());
        EXPECT_EQ(c.core.pause_info().reason, PauseReason::RunToCursor);
        EXPECT_EQ(c.line(), 1);
        // Without breakpoints the run goes on freely until Stop.
        c.core.targets().clear_breakpoints();
        const int k = c.var('K');
        c.core.run();
        wait_for_k(k + 1000);
        c.core.stop();
        ASSERT_TRUE(c.wait_paused());
        EXPECT_EQ(c.core.pause_info().reason, PauseReason::Stop);
        c.core.close();
    }
}

TEST(DebuggerBreakpoints, AConditionThatFailsPausesWithItsError) {
    struct Case {
        const char* condition;
        int i;             // I at the pause
        const char* error; // the pause's detail
    };
    for (const Case k :
         {Case{"I/(I-3)=9", 3, "Division by zero"}, Case{"I=", 1, "No expression present"},
          Case{"(I=2", 1, "Unbalanced parentheses"}}) {
        SCOPED_TRACE(k.condition);
        Core c;
        c.load(loop);
        c.core.targets().set_breakpoint_options(1, {k.condition, 0, ""});
        c.core.run();
        ASSERT_TRUE(c.wait_paused());
        EXPECT_EQ(c.var('I'), k.i);
        const PauseInfo info = c.core.pause_info();
        EXPECT_EQ(info.reason, PauseReason::ConditionError);
        EXPECT_EQ(info.detail, k.error);
        EXPECT_EQ(info.line, 1);
        EXPECT_EQ(c.core.pause_text(), std::string("Breakpoint condition in line 2: ") + k.error);
        c.core.close();
    }
}

TEST(DebuggerBreakpoints, ALogpointLogsWithoutPausingOrWritingToTheConsole) {
    Core c;
    c.load(program({"FOR I=1 TO 4", "A=A+I", "NEXT", "PRINT A"}));
    int notices = 0;
    c.core.set_log_notice([&] { ++notices; });
    c.core.targets().set_breakpoint_options(1, {"I>1", 0, "\"A=\";A,\"I=\";I"});
    c.core.run();
    EXPECT_FALSE(c.wait_paused());
    c.wait_over();
    const std::vector<LogEntry> log = c.core.take_log();
    std::vector<std::string> texts;
    for (const LogEntry& e : log) {
        EXPECT_EQ(e.line, 1);
        texts.push_back(e.text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"A=1 I=2", "A=3 I=3", "A=6 I=4"}));
    EXPECT_EQ(notices, 3);
    EXPECT_TRUE(c.core.take_log().empty());
    EXPECT_EQ(c.board.console.find("A="), std::string::npos); // only PRINT A's line
    EXPECT_NE(c.board.console.find("10"), std::string::npos);
    c.core.close();
}

TEST(DebuggerDataBreakpoints, PauseAfterTheStatementThatChangedTheValue) {
    Core c;
    c.load(program({
        "FOR I=1 TO 5",       // 0
        "IF I=3 THEN SETB 2", // 1
        "SETB 1",             // 2: lamp 1 is set again and again, but changes once
        "NEXT",               // 3
        "CLRB 2",             // 4
        "B=B",                // 5
    }));
    c.core.targets().set_data_breakpoint(DataTarget::lamp(2), true);
    c.core.run();
    ASSERT_TRUE(c.wait_paused());
    EXPECT_EQ(c.line(), 2);
    EXPECT_EQ(c.var('I'), 3);
    EXPECT_EQ(c.core.pause_info().reason, PauseReason::DataBreakpoint);
    EXPECT_EQ(c.core.pause_text(), "Data breakpoint: lamp 2 changed from 0 to 1");
    // Steps in between are not taken for a change once the run goes on.
    c.core.step();
    ASSERT_TRUE(c.wait_paused());
    c.core.run();
    ASSERT_TRUE(c.wait_paused());
    EXPECT_EQ(c.line(), 5);
    EXPECT_EQ(c.core.pause_info().detail, "lamp 2 changed from 1 to 0");
    c.core.run();
    EXPECT_FALSE(c.wait_paused());
    c.core.close();
}

TEST(DebuggerSetNextStatement, MovesTheNextStatementAndTheHistoryFollows) {
    Core c;
    c.load(program({"A=1", "", "100", "200 B=2", "C=3", "D=4"}));
    ASSERT_TRUE(step_to_line(c, 0));
    for (const int refused : {1, 2, 99}) EXPECT_FALSE(c.core.set_next_statement(refused));
    EXPECT_TRUE(c.core.starts_statement(3));
    EXPECT_FALSE(c.core.starts_statement(2));
    const int dropped = c.core.history().futures_dropped();
    ASSERT_TRUE(c.core.set_next_statement(4));
    ASSERT_TRUE(c.wait_paused());
    EXPECT_EQ(c.line(), 4);
    EXPECT_EQ(c.core.pause_info().reason, PauseReason::Moved);
    EXPECT_GT(c.core.history().futures_dropped(), dropped);
    c.core.step();
    while (c.line() != 5 || !c.core.paused())
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    // Back one statement and forward again: the history rebuilds the moved run.
    EXPECT_EQ(c.core.step_back().travel, Debugger::Travel::Moved);
    EXPECT_EQ(c.line(), 4);
    EXPECT_EQ(c.var('C'), 0);
    c.core.run();
    EXPECT_FALSE(c.wait_paused());
    EXPECT_EQ(c.var('A'), 0);
    EXPECT_EQ(c.var('B'), 0);
    EXPECT_EQ(c.var('C'), 3);
    EXPECT_EQ(c.var('D'), 4);
    c.core.close();
}

TEST(DebuggerWatches, EvaluateDialectExpressionsWithoutTouchingTheRun) {
    std::int16_t values[26]{};
    values[0] = 3; // A
    values[1] = 4; // B
    values[8] = 6; // I
    struct Case {
        const char* text;
        bool ok;
        int value;
        const char* error;
    };
    const Case cases[] = {
        {"A*2+B", true, 10, ""},
        {"(I+1)%4", true, 3, ""},
        {"-A+ b", true, 1, ""},
        {"ALPHA*BETA", true, 12, ""}, // a word names the variable of its first letter
        {"32767+1", true, -32768, ""},
        {"A>B", true, 0, ""},
        {"I=6", true, 1, ""},
        {"B<A", true, 0, ""},
        {"A<4", true, 1, ""},
        {"5>I", true, 0, ""},
        {"6=I", true, 1, ""},
        {"A=B-1", true, 1, ""},
        {"7&3|8", true, 11, ""},
        {"A/(B-4)", false, 0, "Division by zero"},
        {"A+", false, 0, "No expression present"},
        {"", false, 0, "No expression present"},
        {"(A", false, 0, "Unbalanced parentheses"},
        {"A)", false, 0, "Unbalanced parentheses"},
        {"PRINT", false, 0, "Syntax error"},
        {"A B", false, 0, "Syntax error"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.text);
        const Evaluation e = WatchExpression(k.text).evaluate(values);
        EXPECT_EQ(e.ok, k.ok);
        if (k.ok)
            EXPECT_EQ(e.value, k.value);
        else
            EXPECT_EQ(e.error, k.error);
    }

    Core c;
    c.load(program({"A=5", "B=A*3", "END"}));
    ASSERT_TRUE(step_to_line(c, 2));
    const std::int64_t at = c.core.position();
    EXPECT_EQ(c.core.evaluate("A+B").value, 20);
    EXPECT_EQ(c.core.evaluate("B/0").error, "Division by zero");
    EXPECT_EQ(c.core.position(), at);
    EXPECT_EQ(c.core.interpreter().LastError.load(), ERR_NONE);
    // At a moment in the past the watch reads that moment.
    EXPECT_EQ(c.core.step_back().travel, Debugger::Travel::Moved);
    EXPECT_EQ(c.core.evaluate("A+B").value, 5);
    c.core.close();
}

TEST(DebuggerOrigin, GoesBackToTheStatementThatSetTheValue) {
    Core c;
    c.host.answer = "17";
    c.board.adc_value = 42;
    c.load(program({
        "INPUT A",      // 0
        "ADC B",        // 1
        "C=A+B",        // 2
        "FOR I=1 TO 3", // 3
        "D=I",          // 4
        "NEXT",         // 5
        "STOP",         // 6
        "C=C",          // 7
    }));
    c.core.run();
    ASSERT_TRUE(c.wait_paused());
    ASSERT_EQ(c.line(), 6);
    ASSERT_EQ(c.var('C'), 59);
    struct Step {
        DataTarget target;
        Debugger::Origin::Source source;
        int line;
        int i; // I at the moment reached
        const char* text;
    };
    using Source = Debugger::Origin::Source;
    const Step steps[] = {
        // The last NEXT set I to 4; again: the NEXT before it, then the FOR.
        {DataTarget::variable(8), Source::ForStep, 5, 3, "I: set by the FOR step (NEXT) at line 6"},
        {DataTarget::variable(8), Source::ForStep, 5, 2, "I: set by the FOR step (NEXT) at line 6"},
        {DataTarget::variable(8), Source::ForStep, 5, 1, "I: set by the FOR step (NEXT) at line 6"},
        {DataTarget::variable(8), Source::ForStart, 3, 0, "I: set by the FOR at line 4"},
        {DataTarget::variable(2), Source::Assignment, 2, 0, "C: set by the assignment at line 3"},
        {DataTarget::variable(1), Source::AdcField, 1, 0, "B: set by the ADC1 field at line 2"},
        {DataTarget::variable(0), Source::InputAnswer, 0, 0,
         "A: set by the INPUT answer at line 1"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.text);
        const Debugger::Origin origin = c.core.go_to_origin(s.target);
        ASSERT_EQ(origin.outcome, Debugger::Origin::Outcome::Found);
        EXPECT_EQ(origin.source, s.source);
        EXPECT_EQ(origin.line, s.line);
        EXPECT_EQ(origin.text, s.text);
        ASSERT_TRUE(c.wait_paused());
        EXPECT_EQ(c.line(), s.line);
        EXPECT_EQ(c.core.position(), origin.position);
        EXPECT_EQ(c.var('I'), s.i);
    }
    const Debugger::Origin none = c.core.go_to_origin(DataTarget::variable(0));
    EXPECT_EQ(none.outcome, Debugger::Origin::Outcome::NotSet);
    EXPECT_EQ(none.text, "A: not set since the run started");
    c.core.close();
}

// A write far back, over many checkpoints, and a lamp's write with the
// same value it had (a write all the same).
TEST(DebuggerOrigin, FindsAWriteManyCheckpointsBack) {
    Core c;
    c.core.history().set_checkpoint_interval(1000, 1000000);
    c.load(program({"SETB 3", "A=7", "FOR I=1 TO 20000", "B=B+1", "NEXT", "SETB 3", "STOP"}));
    c.core.run();
    ASSERT_TRUE(c.wait_paused());
    ASSERT_GT(c.core.history().checkpoint_count(), 30u);
    const Debugger::Origin lamp = c.core.go_to_origin(DataTarget::lamp(3));
    ASSERT_EQ(lamp.outcome, Debugger::Origin::Outcome::Found);
    EXPECT_EQ(lamp.line, 5);
    const Debugger::Origin a = c.core.go_to_origin(DataTarget::variable(0));
    ASSERT_EQ(a.outcome, Debugger::Origin::Outcome::Found);
    EXPECT_EQ(a.line, 1);
    EXPECT_EQ(a.position, 2);
    EXPECT_EQ(c.core.go_to_origin(DataTarget::lamp(3)).line, 0);
    c.core.close();
}
