// orvale-run's manual page lists the same options as `orvale-run --help`: an
// option added to the runner without a manual entry, or a manual entry left
// for an option that is gone, fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

using OptionSet = std::set<std::string>;

// The option words of one term: "--in N=V" gives --in, "-h, --help" gives
// -h and --help.
void add_option_words(const std::string& term, OptionSet& options) {
    std::string word;
    for (char c : term + ' ') {
        if (c == ' ' || c == ',' || c == '\t') {
            if (!word.empty() && word[0] == '-') options.insert(word);
            word.clear();
        } else {
            word += c;
        }
    }
}

// The options of a --help text: its indented lines that start with '-',
// up to the two blanks that separate an option from its meaning.
OptionSet help_options(const std::string& help) {
    OptionSet options;
    std::istringstream in(help);
    for (std::string line; std::getline(in, line);) {
        const auto start = line.find_first_not_of(' ');
        if (start == 0 || start == std::string::npos || line[start] != '-') continue;
        const auto gap = line.find("  ", start);
        add_option_words(line.substr(start, gap == std::string::npos ? gap : gap - start), options);
    }
    return options;
}

// The options of an scdoc manual: in its OPTIONS section, the bold words
// starting with '-' on the term lines (the lines that start with '*-').
OptionSet manual_options(const std::string& manual) {
    OptionSet options;
    std::istringstream in(manual);
    bool in_options = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("# ", 0) == 0) {
            in_options = line == "# OPTIONS";
            continue;
        }
        if (!in_options || line.rfind("*-", 0) != 0) continue;
        for (std::size_t open = line.find('*'); open != std::string::npos;) {
            const std::size_t close = line.find('*', open + 1);
            if (close == std::string::npos) break;
            const std::string bold = line.substr(open + 1, close - open - 1);
            if (!bold.empty() && bold[0] == '-') options.insert(bold);
            open = line.find('*', close + 1);
        }
    }
    return options;
}

std::string run_help() {
    std::string output;
    FILE* pipe = ::popen("'" ORVALE_RUN "' --help", "r");
    if (!pipe) return output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, n);
    EXPECT_EQ(::pclose(pipe), 0) << "orvale-run --help did not exit with 0";
    return output;
}

std::string read_file(const char* path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

std::string difference(const OptionSet& a, const OptionSet& b) {
    std::string listed;
    for (const std::string& option : a)
        if (!b.count(option)) listed += " " + option;
    return listed.empty() ? " (none)" : listed;
}

TEST(ManualPage, ReadsOptionListsAsWritten) {
    const std::string help = "Usage: prog [OPTIONS] FILE\n"
                             "Options:\n"
                             "  --wrap          wrap lines\n"
                             "  --in N=V        set an input\n"
                             "  -q, --quiet     say less\n"
                             "  --              end of the options\n"
                             "Exit status: 5 finished without the\n"
                             "--expect text.\n";
    const std::string manual = "prog(1)\n"
                               "# SYNOPSIS\n"
                               "*prog* [*--help*]\n"
                               "# OPTIONS\n"
                               "*--wrap*\n"
                               "\tWrap lines; see *--in*.\n"
                               "*--in* _N_=_V_\n"
                               "\tSet an input.\n"
                               "*-q*, *--quiet*\n"
                               "\tSay less.\n"
                               "# EXIT STATUS\n"
                               "*--expect*\n";
    EXPECT_EQ(help_options(help), (OptionSet{"--wrap", "--in", "-q", "--quiet", "--"}));
    EXPECT_EQ(manual_options(manual), (OptionSet{"--wrap", "--in", "-q", "--quiet"}));
}

TEST(ManualPage, ListsTheSameOptionsAsHelp) {
    const std::string manual = read_file(ORVALE_RUN_MANUAL);
    ASSERT_FALSE(manual.empty()) << "cannot read " ORVALE_RUN_MANUAL;
    const OptionSet from_help = help_options(run_help());
    const OptionSet from_manual = manual_options(manual);
    ASSERT_TRUE(from_help.count("--help")) << "no option list found in orvale-run --help";
    EXPECT_EQ(from_manual, from_help)
        << "in --help but not in " ORVALE_RUN_MANUAL ":" << difference(from_help, from_manual)
        << "\nin the manual but not in --help:" << difference(from_manual, from_help);
}

} // namespace
