// orvale-run --scenario: a YAML file drives the board's inputs over
// simulated time and checks the lamps, the DAC, the variables, the console
// and the run's end. Every step kind passing and failing, every malformed
// file refused with its line before anything runs, a clock no wall time
// enters, --fail-text, the JUnit report against its schema, and many
// programs x scenarios in separate processes.
#include "runner_process.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace orvale::test;

namespace {

// Prints READY, waits for input 1, lights lamp 2, writes 42 to the DAC,
// reads ADC1 into B, asks for D and prints D+1.
const std::string BOARD_PROGRAM = "PRINT \"READY\"\r\n"
                                  "10 TSTB A,1\r\n"
                                  "IF A=0 THEN GOTO 10\r\n"
                                  "SETB 2\r\n"
                                  "DAC 42\r\n"
                                  "ADC B\r\n"
                                  "INPUT D\r\n"
                                  "PRINT \"Total: \";D+1\r\n";

RunResult run_scenario(const ScratchDir& dir, const std::string& yaml,
                       const std::string& program = BOARD_PROGRAM,
                       std::vector<std::string> args = {}) {
    write_file(dir.file("s.yaml"), yaml);
    // Inserted at the front, so the caller's options follow it.
    args.insert(args.begin(), {"--scenario", dir.file("s.yaml")});
    return run_program(dir, args, program);
}

// One scenario run: its steps, the expected status and the failure text.
struct StepCase {
    const char* name;
    const char* steps;   // after "steps:\n"
    int status;          // 0 passed, 7 failed
    const char* message; // in stderr when it failed: the step and what was seen
                         // ("%" stands for the scratch folder)
};

class ScenarioSteps : public testing::TestWithParam<StepCase> {};

TEST_P(ScenarioSteps, PassOrFailWithTheStepAndWhatWasSeen) {
    const ScratchDir dir;
    const StepCase& c = GetParam();
    const RunResult r =
        run_scenario(dir, std::string("name: board\ntimeout: 2s\nsteps:\n") + c.steps);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 0) {
        EXPECT_EQ(r.err, "");
    } else {
        std::string message = c.message;
        // Only the first '%' is replaced; each message here names the folder once.
        if (const auto at = message.find('%'); at != std::string::npos)
            message.replace(at, 1, dir.path());
        // The message need only appear somewhere in stderr, after the fixed opening.
        EXPECT_NE(r.err.find("Scenario 'board' failed at step " + message), std::string::npos)
            << r.err;
    }
}

// A passing run of every step kind, then each kind failing on its own. A
// step is taken the moment the one before it is: the delay lets DAC 42 run
// after SETB 2.
const std::string ALL_PASS = "  - wait-console: READY\n"
                             "  - expect-lamp: {lamp: 2, value: 0}\n"
                             "  - delay: 250ms\n"
                             "  - set-adc: {adc: 1, value: \" $200 \"}\n"
                             "  - set-input: {input: 1, value: 1}\n"
                             "  - wait-lamp: {lamp: 2, value: 1, timeout: 100ms}\n"
                             "  - delay: 1ms\n"
                             "  - expect-dac: 42\n"
                             "  - answer: \"6\"\n"
                             "  - wait-end: {status: finished}\n"
                             "  - expect-variable: {name: B, value: 512}\n"
                             "  - expect-console: \"Total: 7\"\n";

// In all_pass, READY prints while input 1 is 0, so lamp 2 is off. ADC1 is set to "$200", read
// later as 512, before input 1 frees the loop. Lamp 2 lights within 100 ms, and the 1 ms delay
// lets DAC 42 run. Answering 6 finishes the run, B holds 512 and the console shows "Total: 7". In
// expect_variable_after_adc, the name b is accepted and B holds 77, not 78.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ScenarioSteps,
    testing::Values(
        StepCase{"all_pass", ALL_PASS.c_str(), 0, ""},
        StepCase{"wait_console_times_out", "  - wait-console: {text: STEADY, timeout: 1s}\n", 7,
                 "1 ("
                 "%/s.yaml:4: wait-console: {text: STEADY, timeout: 1s}) at 1.000 s "
                 "simulated: not within 1.000 s: the console does not hold \"STEADY\""},
        StepCase{"wait_lamp_times_out",
                 "  - set-input: {input: 1, value: 1}\n"
                 "  - wait-lamp: {lamp: 3, value: 1, timeout: 100ms}\n",
                 7, "2 (%/s.yaml:5: wait-lamp: {lamp: 3, value: 1, timeout: 100ms})"},
        StepCase{"input_never_set_so_lamp_never_lights", "  - wait-lamp: {lamp: 2, value: 1}\n", 7,
                 "1 (%/s.yaml:4: wait-lamp: {lamp: 2, value: 1}) at 2.000 s simulated: the "
                 "scenario's timeout of 2.000 s passed: lamp 2 is 0"},
        StepCase{"expect_lamp", "  - wait-console: READY\n  - expect-lamp: {lamp: 2, value: 1}\n",
                 7, "2 (%/s.yaml:5: expect-lamp: {lamp: 2, value: 1}) at "},
        StepCase{"expect_dac", "  - set-input: {input: rx, value: 1}\n  - expect-dac: 42\n", 7,
                 "2 (%/s.yaml:5: expect-dac: 42) at 0 ms simulated: the DAC is 0"},
        StepCase{"expect_variable_after_adc",
                 "  - set-adc: {adc: 1, value: \"77\"}\n  - set-input: {input: 1, value: 1}\n"
                 "  - answer: \"1\"\n  - wait-end: finished\n"
                 "  - expect-variable: {name: b, value: 78}\n",
                 7, "5 (%/s.yaml:8: expect-variable: {name: b, value: 78})"},
        StepCase{"expect_console_after_the_end",
                 "  - set-input: {input: 1, value: 1}\n  - answer: \"6\"\n  - wait-end: {}\n"
                 "  - expect-console: \"Total: 8\"\n",
                 7, "4 (%/s.yaml:7: expect-console: \"Total: 8\")"},
        StepCase{"wait_end_with_another_status",
                 "  - set-input: {input: 1, value: 1}\n  - answer: \"6\"\n"
                 "  - wait-end: {status: error}\n",
                 7, "3 (%/s.yaml:6: wait-end: {status: error})"},
        StepCase{"set_after_the_end",
                 "  - set-input: {input: 1, value: 1}\n  - answer: \"6\"\n  - wait-end: finished\n"
                 "  - set-input: {input: 2, value: 1}\n",
                 7, "4 (%/s.yaml:7: set-input: {input: 2, value: 1})"},
        StepCase{"unanswered_input_waits_in_simulated_time",
                 "  - set-input: {input: 1, value: 1}\n  - delay: 500ms\n  - answer: \"6\"\n"
                 "  - wait-end: {status: finished, timeout: 1ms}\n",
                 0, ""}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Seven lines print, then 1.5 s of DELAY before lamp 1 lights. Lamp 4 is never set, so the second
// step fails at that moment.
TEST(ScenarioFailure, ShowsTheLastFiveConsoleLinesAndTheTimeOfTheFailure) {
    const ScratchDir dir;
    const std::string program = "FOR I=1 TO 7\r\nPRINT \"line \";I\r\nNEXT\r\nDELAY 1500\r\n"
                                "SETB 1\r\n10 GOTO 10\r\n";
    const RunResult r = run_scenario(
        dir, "steps:\n  - wait-lamp: {lamp: 1, value: 1}\n  - expect-lamp: {lamp: 4, value: 1}\n",
        program);
    EXPECT_EQ(r.status, 7);
    const std::string step =
        "at step 2 (" + dir.file("s.yaml") + ":3: expect-lamp: {lamp: 4, value: 1}) at ";
    EXPECT_NE(r.err.find(step), std::string::npos) << r.err;
    // FOR, 7 times PRINT and NEXT, DELAY and SETB: 17 statements of 10 us,
    // and 1.5 s of DELAY.
    EXPECT_NE(r.err.find(" 1.500170 s simulated: lamp 4 is 0\n"), std::string::npos) << r.err;
    // Only the last five console lines are shown, each after "  | ".
    EXPECT_NE(r.err.find("last lines:\n  | line 3\n  | line 4\n  | line 5\n  | line 6\n"
                         "  | line 7\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("line 2"), std::string::npos) << r.err;
}

TEST(ScenarioFailure, ARunTimeErrorFailsUnlessAWaitEndExpectsIt) {
    const ScratchDir dir;
    const std::string program = "PRINT \"go\"\r\nA=1/0\r\n";
    // A division by zero ends the run while wait-lamp still waits, so the scenario fails with the
    // program's error.
    RunResult r = run_scenario(dir, "steps:\n  - wait-lamp: {lamp: 1, value: 1}\n", program);
    EXPECT_EQ(r.status, 7);
    EXPECT_NE(r.err.find("the run ended: ERROR: Division by zero in line 2"), std::string::npos)
        << r.err;
    // wait-end: error expects that end, so the same program passes, and the console step after it
    // still sees "go".
    r = run_scenario(dir, "steps:\n  - wait-end: error\n  - expect-console: go\n", program);
    EXPECT_EQ(r.status, 0) << r.err;
    // The program's own message still tells what happened.
    EXPECT_NE(r.err.find("ERROR: Division by zero in line 2"), std::string::npos) << r.err;
    // A STOP matches the status stopped.
    r = run_scenario(dir, "steps:\n  - wait-end: stopped\n", "STOP\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ScenarioFailure, TheScenarioTimeoutEndsAnEndlessLoop) {
    const ScratchDir dir;
    // An endless loop never lets wait-end pass, so the scenario timeout ends the run at 1 s
    // simulated.
    const RunResult r =
        run_scenario(dir, "timeout: 1s\nsteps:\n  - wait-end: finished\n", "10 GOTO 10\r\n");
    EXPECT_EQ(r.status, 7);
    EXPECT_NE(r.err.find("at 1.000 s simulated: the scenario's timeout of 1.000 s passed: the "
                         "run goes on"),
              std::string::npos)
        << r.err;
}

TEST(ScenarioFailure, OptionsGiveTheBoardWhatTheFileDoesNotSet) {
    const ScratchDir dir;
    const std::string program = "TSTB A,1\r\nTSTB B,2\r\nADC C\r\n";
    // The file's inputs: {2: 0} wins over --in 2=1. --in 1=1 and --adc1 9 reach the board because
    // the file does not set them.
    const RunResult r = run_scenario(dir,
                                     "inputs: {2: 0}\nsteps:\n  - wait-end: finished\n"
                                     "  - expect-variable: {name: A, value: 1}\n"
                                     "  - expect-variable: {name: B, value: 0}\n"
                                     "  - expect-variable: {name: C, value: 9}\n",
                                     program, {"--in", "1=1", "--in", "2=1", "--adc1", "9"});
    EXPECT_EQ(r.status, 0) << r.err;
}

// One malformed file, with the line and reason its refusal must start with.
struct MalformedCase {
    const char* name;
    const char* yaml;
    int line;
    const char* reason;
};

class MalformedScenario : public testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedScenario, IsRefusedWithItsLineBeforeAnythingRuns) {
    const ScratchDir dir;
    const MalformedCase& c = GetParam();
    // --vcd is given so that any output file created before the refusal would be noticed.
    const RunResult r =
        run_scenario(dir, c.yaml, "PRINT \"ran\"\r\n", {"--vcd", dir.file("v.vcd")});
    // Status 2 with nothing on stdout: the program, which would print "ran", never started.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // rfind from 0 checks that stderr starts with the path, the line and the reason.
    EXPECT_EQ(r.err.rfind("orvale-run: " + dir.file("s.yaml") + ":" + std::to_string(c.line) +
                              ": " + c.reason,
                          0),
              0u)
        << r.err;
    EXPECT_NE(::access(dir.file("v.vcd").c_str(), F_OK), 0) << "an output was created";
}

INSTANTIATE_TEST_SUITE_P(
    EveryFault, MalformedScenario,
    testing::Values(
        MalformedCase{"unknown_top_key", "name: x\ncolour: red\nsteps:\n  - delay: 1\n", 2,
                      "unknown key 'colour' in the scenario"},
        MalformedCase{"unknown_step", "steps:\n  - delay: 1\n  - press: 3\n", 3,
                      "unknown step 'press'"},
        MalformedCase{"unknown_step_key", "steps:\n  - wait-lamp: {lamp: 1, value: 1, colour: 2}\n",
                      2, "unknown key 'colour' in wait-lamp"},
        MalformedCase{"lamp_5", "steps:\n  - delay: 1\n  - expect-lamp: {lamp: 5, value: 1}\n", 3,
                      "lamp must be a whole number from 1 to 4, not '5'"},
        MalformedCase{"input_5", "steps:\n  - set-input: {input: 5, value: 1}\n", 2,
                      "an input must be 1 to 4 or rx, not '5'"},
        MalformedCase{"value_2", "inputs: {1: 2}\nsteps:\n  - delay: 1\n", 1,
                      "an input's value must be a whole number from 0 to 1, not '2'"},
        MalformedCase{"bad_duration", "steps:\n  - delay: 1\n  - delay: 10 parsecs\n", 3,
                      "delay must be a duration"},
        MalformedCase{"negative_timeout", "timeout: -5s\nsteps:\n  - delay: 1\n", 1,
                      "timeout must be a duration"},
        MalformedCase{"step_timeout", "steps:\n  - wait-lamp: {lamp: 1, value: 1, timeout: soon}\n",
                      2, "timeout must be a duration"},
        MalformedCase{"wrong_type_map_for_text", "steps:\n  - expect-console: {a: 1}\n", 2,
                      "the text of expect-console must be a text or a number"},
        MalformedCase{"wrong_type_list_for_map", "steps:\n  - set-input: [1, 1]\n", 2,
                      "set-input must be a map"},
        MalformedCase{"missing_field", "steps:\n  - set-adc: {adc: 1}\n", 2,
                      "set-adc needs 'value'"},
        MalformedCase{"dac_out_of_range", "steps:\n  - expect-dac: 40000\n", 2,
                      "the DAC value must be a whole number from -32768 to 32767"},
        MalformedCase{"variable_name", "steps:\n  - expect-variable: {name: AB, value: 1}\n", 2,
                      "name must be one of the variables A to Z, not 'AB'"},
        MalformedCase{"status", "steps:\n  - wait-end: crashed\n", 2,
                      "status must be finished, error or stopped, not 'crashed'"},
        MalformedCase{"two_keys_in_a_step", "steps:\n  - delay: 1\n    answer: 2\n", 2,
                      "a step must be a map of one key"},
        MalformedCase{"no_steps", "name: x\n", 1, "the scenario needs 'steps'"},
        MalformedCase{"key_twice", "steps:\n  - delay: 1\nsteps:\n  - delay: 2\n", 3,
                      "'steps' is given twice in the scenario"},
        MalformedCase{"yaml_syntax", "steps:\n  - wait-lamp: {lamp: 1,\n", 3, "not valid YAML"},
        MalformedCase{"empty_file", "", 1, "the file holds no scenario"}),
    [](const testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

TEST(MalformedScenario, AnUnreadableFileIsAFileError) {
    const ScratchDir dir;
    const RunResult r = run_program(dir, {"--scenario", dir.path()}, "PRINT 1\r\n");
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "orvale-run: " + dir.path() + ":0: cannot read the scenario: Is a directory\n");
}

// An hour of DELAY, a clock read from the VCD and the failure message.
TEST(ScenarioClock, AnHourOfDelayIsSimulated) {
    const ScratchDir dir;
    const std::string program = "FOR I=1 TO 120\r\nDELAY 30000\r\nNEXT\r\nSETB 1\r\n";
    const RunResult r = run_scenario(dir,
                                     "timeout: 2h\nsteps:\n  - wait-lamp: {lamp: 1, value: 1}\n"
                                     "  - expect-lamp: {lamp: 1, value: 0}\n",
                                     program, {"--vcd", dir.file("v.vcd")});
    // The second step fails on purpose so that the message shows the simulated time. The 2 h
    // timeout is longer than the hour of DELAY.
    EXPECT_EQ(r.status, 7) << r.err;
    // 3600 s of DELAY and 242 statements of 10 us (FOR, 120 times DELAY and
    // NEXT, SETB): the lamp goes on at 3600.00242 s, the VCD's microseconds.
    EXPECT_NE(read_file(dir.file("v.vcd")).find("#3600002420\n1!\n"), std::string::npos)
        << read_file(dir.file("v.vcd"));
    EXPECT_NE(r.err.find("at 3600.002420 s simulated: lamp 1 is 1"), std::string::npos) << r.err;
}

TEST(ScenarioClock, StatementTimeSetsTheCostOfAStatement) {
    const ScratchDir dir;
    const std::string yaml = "steps:\n  - wait-lamp: {lamp: 1, value: 1}\n  - expect-dac: 1\n";
    const RunResult r =
        run_scenario(dir, yaml, "A=1\r\nA=2\r\nSETB 1\r\n", {"--statement-time", "1000"});
    EXPECT_NE(r.err.find("at 3 ms simulated: the DAC is 0"), std::string::npos) << r.err;
}

// A busy machine: both cores spinning while the same run is made again.
class Load {
public:
    // Each child spins on a volatile counter the compiler cannot drop, and only the parent records
    // the pids.
    Load() {
        for (int i = 0; i < 2; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                for (volatile unsigned long n = 0;; n = n + 1) {
                }
            }
            pids_.push_back(pid);
        }
    }
    // SIGKILL then waitpid, so no spinning child outlives the scope or stays a zombie.
    ~Load() {
        for (pid_t pid : pids_) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }

private:
    std::vector<pid_t> pids_;
};

TEST(ScenarioClock, TheSameRunUnderLoadGivesTheSameOutputTraceAndVcd) {
    const ScratchDir dir;
    // 300 passes of board statements, PRINT and DELAY 7, while the steps switch input 1 on at 333
    // ms and off 1 s later.
    const std::string program = "FOR I=1 TO 300\r\nTSTB A,1\r\nIF A=1 THEN SETB 2\r\n"
                                "IF A=0 THEN CLRB 2\r\nDAC I\r\nPRINT I;\r\nDELAY 7\r\nNEXT\r\n";
    const std::string yaml = "steps:\n  - delay: 333ms\n  - set-input: {input: 1, value: 1}\n"
                             "  - delay: 1s\n  - set-input: {input: 1, value: 0}\n"
                             "  - wait-end: finished\n";
    // Each run writes its own VCD and trace, and the result joins stdout with both files.
    auto run = [&](const std::string& tag) {
        const RunResult r =
            run_scenario(dir, yaml, program,
                         {"--vcd", dir.file(tag + ".vcd"), "--trace", dir.file(tag + ".txt")});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out + "\n--\n" + read_file(dir.file(tag + ".vcd")) + "\n--\n" +
               read_file(dir.file(tag + ".txt"));
    };
    const std::string idle = run("idle");
    std::string busy;
    {
        // Load lives only for the busy run; its destructor ends the children before the
        // comparison.
        const Load load;
        busy = run("busy");
    }
    // The outputs must match byte for byte: the simulated clock lets no wall time into what the
    // run writes.
    EXPECT_EQ(idle, busy);
    // The joined output must contain the line the message ties to lamp 2 going on, so the
    // switching really took effect.
    EXPECT_NE(idle.find("1\"\n"), std::string::npos) << "lamp 2 never went on";
}

TEST(FailText, EndsTheRunAsSoonAsAnyOfItsTextsIsWritten) {
    const ScratchDir dir;
    const std::string program = "PRINT \"step 1\"\r\nPRINT \"Oops: bad\"\r\nPRINT \"step 3\"\r\n";
    // Either text ends the run. Output stops right after "Oops", the status is 5 and stderr names
    // the text.
    RunResult r = run_program(dir, {"--fail-text", "Panic", "--fail-text", "Oops"}, program);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, "step 1\nOops");
    EXPECT_EQ(r.err, "Failed: the output contains 'Oops'\n");
    // With no fail text written, the run goes to its end.
    r = run_program(dir, {"--fail-text", "Panic"}, program);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "step 1\nOops: bad\nstep 3\n");
    // A fail text ends a scenario as well, before its steps are done.
    r = run_scenario(dir, "steps:\n  - wait-end: finished\n", program, {"--fail-text", "bad"});
    // The status is 5 even though the wait-end step alone would pass.
    EXPECT_EQ(r.status, 5);
}

// Writes N programs and two scenarios; program `loop` never ends, program
// `error` divides by zero, the others print their number and light lamp 1.
std::vector<std::string> class_of_programs(const ScratchDir& dir, int count, int loop, int error) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        const std::string name = dir.file("p" + std::to_string(i) + ".bas");
        std::string text = "PRINT \"pupil " + std::to_string(i) + "\"\r\nSETB 1\r\n";
        if (i == loop) text += "10 GOTO 10\r\n";
        if (i == error) text += "A=1/0\r\n";
        write_file(name, text);
        names.push_back(name);
    }
    write_file(dir.file("lamp.yaml"),
               "name: lamp\ntimeout: 1s\nsteps:\n  - wait-lamp: {lamp: 1, value: 1}\n"
               "  - wait-end: finished\n");
    write_file(dir.file("text.yaml"), "name: text & more\ntimeout: 500ms\nsteps:\n"
                                      "  - wait-end: finished\n  - expect-console: pupil\n");
    // The paths come back in index order.
    return names;
}

TEST(ScenarioBatch, FiftyProgramsTimesTwoScenariosKeepEachOthersResults) {
    const ScratchDir dir;
    // 50 programs times 2 scenarios make 100 runs. Programs 17 and 33 fail both, so 4 fail, 96
    // pass and the batch ends with status 7.
    const std::vector<std::string> programs = class_of_programs(dir, 50, 17, 33);
    std::vector<std::string> args = {"--scenario", dir.file("lamp.yaml"),
                                     "--scenario", dir.file("text.yaml"),
                                     "--junit",    dir.file("report.xml")};
    args.insert(args.end(), programs.begin(), programs.end());
    RunSpec call;
    call.args = args;
    const RunResult r = run_runner(call, dir);
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_NE(r.out.find("\n96 passed, 4 failed\n"), std::string::npos) << r.out;
    for (const char* scenario : {"[lamp]", "[text & more]"}) {
        EXPECT_NE(r.out.find("FAIL " + programs[17] + " " + scenario + " (exit status 7)\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("FAIL " + programs[33] + " " + scenario + " (exit status 7)\n"),
                  std::string::npos)
            << r.out;
        EXPECT_NE(r.out.find("PASS " + programs[16] + " " + scenario + "\n"), std::string::npos);
        EXPECT_NE(r.out.find("PASS " + programs[49] + " " + scenario + "\n"), std::string::npos);
    }
    EXPECT_NE(r.out.find("the scenario's timeout of 1.000 s passed"), std::string::npos);
    EXPECT_NE(r.out.find("the run ended: ERROR: Division by zero in line 3"), std::string::npos);

    const std::string xml = read_file(dir.file("report.xml"));
    std::size_t cases = 0, failures = 0;
    // Each match is counted, and the search moves one byte past it.
    for (std::size_t at = 0; (at = xml.find("<testcase ", at)) != std::string::npos; ++at) ++cases;
    for (std::size_t at = 0; (at = xml.find("<failure ", at)) != std::string::npos; ++at)
        ++failures;
    EXPECT_EQ(cases, 100u);
    EXPECT_EQ(failures, 4u);
    // Each testcase keeps its console output; program 49's output is the one checked.
    EXPECT_NE(xml.find("<system-out>pupil 49\n</system-out>"), std::string::npos);
}

TEST(ScenarioBatch, TheJUnitReportFollowsTheSchemaCiParsersRead) {
    const ScratchDir dir;
    // Programs 1 and 2 fail, and program 0 passes.
    std::vector<std::string> programs = class_of_programs(dir, 3, 1, 2);
    // Console text that XML must escape or that is not UTF-8 as it stands.
    const std::string odd = dir.file("odd.bas");
    // XML markup, a byte that is not UTF-8 on its own, and the control byte 1.
    write_file(odd, "PRINT \"<a href='x'>&amp;</a> \xE9\x01\"\r\nSETB 1\r\n");
    programs.push_back(odd);
    std::vector<std::string> args = {"--scenario", dir.file("lamp.yaml"),
                                     "--scenario", dir.file("text.yaml"),
                                     "--junit",    dir.file("report.xml")};
    args.insert(args.end(), programs.begin(), programs.end());
    RunSpec call;
    call.args = args;
    const RunResult r = run_runner(call, dir);
    EXPECT_EQ(r.status, 7) << r.err;
    // ORVALE_JUNIT_XSD is a string literal joined at compile time. xmllint's complaints go to
    // lint.txt, which is shown on failure.
    const std::string command = "xmllint --noout --schema '" ORVALE_JUNIT_XSD "' '" +
                                dir.file("report.xml") + "' 2>'" + dir.file("lint.txt") + "'";
    // std::system returns 0 when xmllint exits with 0.
    EXPECT_EQ(std::system(command.c_str()), 0)
        << read_file(dir.file("lint.txt")) << read_file(dir.file("report.xml"));
    // Markup comes out escaped, "&amp;" included. The lone byte becomes a two-byte UTF-8 sequence,
    // and byte 1, which XML 1.0 forbids, becomes '?'.
    EXPECT_NE(read_file(dir.file("report.xml"))
                  .find("&lt;a href='x'&gt;&amp;amp;"
                        "&lt;/a&gt; \xC3\xA9?"),
              std::string::npos);
}

TEST(ScenarioBatch, AMalformedScenarioStopsEveryRunBeforeItStarts) {
    const ScratchDir dir;
    // -1 for both means neither program loops or fails.
    const std::vector<std::string> programs = class_of_programs(dir, 2, -1, -1);
    // Lamp 9 makes the second scenario malformed.
    write_file(dir.file("bad.yaml"), "steps:\n  - wait-lamp: {lamp: 9, value: 1}\n");
    RunSpec call;
    call.args = {"--scenario", dir.file("lamp.yaml"),  "--scenario", dir.file("bad.yaml"),
                 "--junit",    dir.file("report.xml"), programs[0],  programs[1]};
    const RunResult r = run_runner(call, dir);
    // One bad scenario refuses the whole batch: status 2, no run output and no report file.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(::access(dir.file("report.xml").c_str(), F_OK), 0);
}

TEST(ScenarioBatch, OneFileOutputIsRefusedForManyRuns) {
    const ScratchDir dir;
    const std::vector<std::string> programs = class_of_programs(dir, 2, -1, -1);
    RunSpec call;
    call.args = {"--scenario",      dir.file("lamp.yaml"), "--vcd",
                 dir.file("v.vcd"), programs[0],           programs[1]};
    const RunResult r = run_runner(call, dir);
    EXPECT_EQ(r.status, 2);
    // A single --vcd file cannot hold several runs, so the options are refused before any run
    // starts.
    EXPECT_EQ(r.err.rfind("orvale-run: --vcd names one file: it cannot be given for several "
                          "programs or scenarios\n",
                          0),
              0u)
        << r.err;
    // Several programs without a scenario stay a usage error.
    call.args = {programs[0], programs[1]};
    EXPECT_EQ(run_runner(call, dir).status, 2);
}

} // namespace
