/*
 * Tests BasicScanner, which splits one editor line into typed tokens. The case tables go through
 * scan(), which drives the scanner with SetLine, GetEol and Next as the editor does. scan() checks
 * on the way that each token starts where the last one ended and that GetTokenKind agrees with
 * GetTokenID, then compares the kind and text pairs with the expected list. The other tests cover
 * the end-of-line state, SetLine referring to the caller's text, the attribute list and how token
 * kinds map onto it, the workbench colours, the editor's word characters, when the file filter is
 * stored, and the sample source.
 */
#include "editor/BasicScanner.h"
#include "editor/WorkbenchColours.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace orvale {
namespace {

// Kind and text of one token; the defaulted == lets whole vectors be compared in EXPECT_EQ.
struct Token {
    TtkTokenKind kind;
    std::string text;
    friend bool operator==(const Token&, const Token&) = default;
};

std::ostream& operator<<(std::ostream& out, const Token& token) {
    // Indexed by the enum's numeric value, so the array relies on the TtkTokenKind enumerators
    // running 0 to 8 in this order.
    static const char* const kNames[] = {"tkComment", "tkIdentifier", "tkKey",
                                         "tkNull",    "tkNumber",     "tkSpace",
                                         "tkString",  "tkSymbol",     "tkUnknown"};
    return out << kNames[token.kind] << " \"" << token.text << "\"";
}

// Walks a line the way the editor does and checks on the way that the tokens
// follow each other without gaps.
std::vector<Token> scan(BasicScanner& hl, std::string_view line) {
    std::vector<Token> tokens;
    std::size_t expected_pos = 0;
    // SetLine makes the first token current, and GetEol turns true once Next has passed the last
    // one. For an empty line the body never runs.
    for (hl.SetLine(line, 1); !hl.GetEol(); hl.Next()) {
        // expected_pos is the sum of the earlier token lengths; for "PRINT A" the tokens must
        // start at 0, 5 and 6.
        EXPECT_EQ(hl.GetTokenPos(), expected_pos) << "gap before token " << tokens.size();
        EXPECT_EQ(hl.GetTokenKind(), static_cast<int>(hl.GetTokenID()));
        tokens.push_back({hl.GetTokenID(), hl.GetToken()});
        expected_pos += tokens.back().text.size();
        // A line of n characters can have at most n tokens, each at least one character long. Past
        // that the scanner is stuck, and without this break a token that never advances would keep
        // the loop running forever.
        if (tokens.size() > line.size()) break; // a token that does not advance would loop for ever
    }
    return tokens;
}

struct ScanCase {
    const char* name;
    std::string line;
    std::vector<Token> tokens;
};

std::ostream& operator<<(std::ostream& out, const ScanCase& c) {
    return out << c.name;
}

// Each INSTANTIATE_TEST_SUITE_P below runs one table through this fixture and names each case by
// its name field, so names must be unique within a table and valid in a test name.
class ScanTable : public testing::TestWithParam<ScanCase> {};

TEST_P(ScanTable, GivesTheExpectedTokens) {
    BasicScanner hl;
    EXPECT_EQ(scan(hl, GetParam().line), GetParam().tokens);
}

// Digits and '_' join onto an identifier, so only the whole word is compared with the keywords:
// "PRINT1" and "_print" stay identifiers.
const ScanCase kKeywordCases[] = {
    {"statement_and_variable", "PRINT A", {{tkKey, "PRINT"}, {tkSpace, " "}, {tkIdentifier, "A"}}},
    {"any_case",
     "print Print pRiNT",
     {{tkKey, "print"}, {tkSpace, " "}, {tkKey, "Print"}, {tkSpace, " "}, {tkKey, "pRiNT"}}},
    {"only_whole_identifiers",
     "PRINT1 PRINT_ _print xprint",
     {{tkIdentifier, "PRINT1"},
      {tkSpace, " "},
      {tkIdentifier, "PRINT_"},
      {tkSpace, " "},
      {tkIdentifier, "_print"},
      {tkSpace, " "},
      {tkIdentifier, "xprint"}}},
    {"device_words",
     "rdac WRADC Setb DELAY",
     {{tkKey, "rdac"},
      {tkSpace, " "},
      {tkKey, "WRADC"},
      {tkSpace, " "},
      {tkKey, "Setb"},
      {tkSpace, " "},
      {tkKey, "DELAY"}}},
    {"keyword_before_symbol",
     "IF(A)THEN",
     {{tkKey, "IF"}, {tkSymbol, "("}, {tkIdentifier, "A"}, {tkSymbol, ")"}, {tkKey, "THEN"}}},
};
INSTANTIATE_TEST_SUITE_P(Keywords, ScanTable, testing::ValuesIn(kKeywordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// REM as a whole identifier makes the rest of the line one comment, quotes included, even when
// glued to the ':' after it. An apostrophe starts a comment anywhere, even straight after a
// number.
const ScanCase kCommentCases[] = {
    {"rem_to_line_end",
     "10 REM set B: SETB 1 \"x",
     {{tkNumber, "10"}, {tkSpace, " "}, {tkComment, "REM set B: SETB 1 \"x"}}},
    {"rem_alone", "rem", {{tkComment, "rem"}}},
    {"rem_glued_to_symbol", "Rem:x", {{tkComment, "Rem:x"}}},
    {"rem_only_as_whole_identifier",
     "REMARK REM1",
     {{tkIdentifier, "REMARK"}, {tkSpace, " "}, {tkIdentifier, "REM1"}}},
    {"apostrophe_anywhere",
     "A=1' rem \"q\" #d",
     {{tkIdentifier, "A"}, {tkSymbol, "="}, {tkNumber, "1"}, {tkComment, "' rem \"q\" #d"}}},
    {"apostrophe_alone", "'", {{tkComment, "'"}}},
};
INSTANTIATE_TEST_SUITE_P(Comments, ScanTable, testing::ValuesIn(kCommentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A number is a run of digits, '.' and 'e' with no check of its form. A sign after 'e', a leading
// '.' and the "&H" prefix are not taken into the number.
const ScanCase kNumberCases[] = {
    {"decimal_and_exponent", "1.5e3 2E7", {{tkNumber, "1.5e3"}, {tkSpace, " "}, {tkNumber, "2E7"}}},
    {"no_check_of_form", "1.2.3 12e.", {{tkNumber, "1.2.3"}, {tkSpace, " "}, {tkNumber, "12e."}}},
    {"no_sign_in_exponent", "1e-5", {{tkNumber, "1e"}, {tkSymbol, "-"}, {tkNumber, "5"}}},
    {"digits_then_identifier", "12abc", {{tkNumber, "12"}, {tkIdentifier, "abc"}}},
    {"hex_prefix", "&H4C", {{tkSymbol, "&"}, {tkIdentifier, "H4C"}}},
    {"leading_dot_is_symbol", ".5", {{tkSymbol, "."}, {tkNumber, "5"}}},
};
INSTANTIATE_TEST_SUITE_P(Numbers, ScanTable, testing::ValuesIn(kNumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Only "<>", "<=" and ">=" are joined into one symbol; "=>", "=<" and "><" come out as two single
// symbols.
const ScanCase kSymbolCases[] = {
    {"joined_pairs",
     "a<>b<=c>=d",
     {{tkIdentifier, "a"},
      {tkSymbol, "<>"},
      {tkIdentifier, "b"},
      {tkSymbol, "<="},
      {tkIdentifier, "c"},
      {tkSymbol, ">="},
      {tkIdentifier, "d"}}},
    {"pairs_not_joined",
     "=> =< ><",
     {{tkSymbol, "="},
      {tkSymbol, ">"},
      {tkSpace, " "},
      {tkSymbol, "="},
      {tkSymbol, "<"},
      {tkSpace, " "},
      {tkSymbol, ">"},
      {tkSymbol, "<"}}},
    {"lone_comparisons_at_line_end", "<", {{tkSymbol, "<"}}},
    {"single_symbols",
     "&()*+,-./:;=^{}",
     {{tkSymbol, "&"},
      {tkSymbol, "("},
      {tkSymbol, ")"},
      {tkSymbol, "*"},
      {tkSymbol, "+"},
      {tkSymbol, ","},
      {tkSymbol, "-"},
      {tkSymbol, "."},
      {tkSymbol, "/"},
      {tkSymbol, ":"},
      {tkSymbol, ";"},
      {tkSymbol, "="},
      {tkSymbol, "^"},
      {tkSymbol, "{"},
      {tkSymbol, "}"}}},
};
INSTANTIATE_TEST_SUITE_P(Symbols, ScanTable, testing::ValuesIn(kSymbolCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two adjacent quotes inside a string do not escape: they close one string and open the next. An
// opening run of three quotes instead keeps the string open up to the next quote. '#' delimits a
// date the same way, and either kind runs to the line end when left open.
const ScanCase kStringCases[] = {
    {"closed", "\"Hi, A\" A", {{tkString, "\"Hi, A\""}, {tkSpace, " "}, {tkIdentifier, "A"}}},
    {"unterminated_runs_to_line_end",
     "PRINT \"abc 'x",
     {{tkKey, "PRINT"}, {tkSpace, " "}, {tkString, "\"abc 'x"}}},
    {"lone_quote", "\"", {{tkString, "\""}}},
    {"empty", "\"\"x", {{tkString, "\"\""}, {tkIdentifier, "x"}}},
    {"two_quotes_inside_are_two_strings",
     "\"ab\"\"cd\"",
     {{tkString, "\"ab\""}, {tkString, "\"cd\""}}},
    {"three_quotes_open_to_the_next_quote",
     "\"\"\"said\" x",
     {{tkString, "\"\"\"said\""}, {tkSpace, " "}, {tkIdentifier, "x"}}},
    {"three_quotes_alone", "\"\"\"", {{tkString, "\"\"\""}}},
    {"four_quotes", "\"\"\"\"x", {{tkString, "\"\"\"\""}, {tkIdentifier, "x"}}},
    {"date", "#1/2/99# x", {{tkString, "#1/2/99#"}, {tkSpace, " "}, {tkIdentifier, "x"}}},
    {"lone_hash_runs_to_line_end", "# open \"", {{tkString, "# open \""}}},
    {"empty_date_then_quote", "##\"", {{tkString, "##"}, {tkString, "\""}}},
};
INSTANTIATE_TEST_SUITE_P(Strings, ScanTable, testing::ValuesIn(kStringCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Each unknown byte is its own token, high bytes included, and a Latin-1 letter splits an
// identifier. Control characters, CR and LF join blanks into one space run. A line break ends a
// comment, and a NUL ends the whole line.
const ScanCase kOtherCases[] = {
    {"unknown_ascii",
     "$%!?@[\\]`|~",
     {{tkUnknown, "$"},
      {tkUnknown, "%"},
      {tkUnknown, "!"},
      {tkUnknown, "?"},
      {tkUnknown, "@"},
      {tkUnknown, "["},
      {tkUnknown, "\\"},
      {tkUnknown, "]"},
      {tkUnknown, "`"},
      {tkUnknown, "|"},
      {tkUnknown, "~"}}},
    {"unknown_high_bytes_one_each",
     "\x7f\x80\xe9\xff",
     {{tkUnknown, "\x7f"}, {tkUnknown, "\x80"}, {tkUnknown, "\xe9"}, {tkUnknown, "\xff"}}},
    {"suffix_after_identifier", "A$", {{tkIdentifier, "A"}, {tkUnknown, "$"}}},
    {"latin1_letter_ends_identifier",
     "caf\xe9s",
     {{tkIdentifier, "caf"}, {tkUnknown, "\xe9"}, {tkIdentifier, "s"}}},
    {"blanks_and_tabs_in_one_run", " \t  \tX", {{tkSpace, " \t  \t"}, {tkIdentifier, "X"}}},
    {"control_characters_are_blanks", "\x01\x1f A", {{tkSpace, "\x01\x1f "}, {tkIdentifier, "A"}}},
    {"empty_line", "", {}},
    {"line_breaks_are_blanks",
     "a\r\nb\nc\rd",
     {{tkIdentifier, "a"},
      {tkSpace, "\r\n"},
      {tkIdentifier, "b"},
      {tkSpace, "\n"},
      {tkIdentifier, "c"},
      {tkSpace, "\r"},
      {tkIdentifier, "d"}}},
    {"comment_stops_at_line_break",
     "'c\r\nx",
     {{tkComment, "'c"}, {tkSpace, "\r\n"}, {tkIdentifier, "x"}}},
    {"nul_ends_the_line", std::string("ab\0cd", 5), {{tkIdentifier, "ab"}}},
};
INSTANTIATE_TEST_SUITE_P(Other, ScanTable, testing::ValuesIn(kOtherCases),
                         [](const auto& info) { return std::string(info.param.name); });

// After the end, further Next calls must keep GetEol true with an empty token at the line length;
// on an empty line there is no attribute at all.
TEST(Scanner, StaysAtTheLineEndOnceReached) {
    BasicScanner hl;
    hl.SetLine("", 1);
    EXPECT_TRUE(hl.GetEol());
    EXPECT_EQ(hl.GetTokenAttribute(), nullptr);

    // Ends in an open string, so the last token runs to the line end.
    const std::string line = "X \"open";
    hl.SetLine(line, 2);
    while (!hl.GetEol()) hl.Next();
    for (int i = 0; i < 3; ++i) {
        hl.Next();
        EXPECT_TRUE(hl.GetEol());
        EXPECT_EQ(hl.GetTokenPos(), line.size());
        EXPECT_EQ(hl.GetToken(), "");
    }
}

TEST(Scanner, ScansLineHandedOverWithoutCopy) {
    BasicScanner hl;
    std::string line = "PRINT A";
    hl.SetLine(line, 1);
    // The change made after SetLine shows in the first token, so the string handed to SetLine must
    // outlive the scan.
    line[1] = '#'; // the scanner refers to the caller's text
    EXPECT_EQ(hl.GetToken(), "P#INT");
}

TEST(Scanner, TokenKindsMapToAttributes) {
    BasicScanner hl;
    // "$" scans as tkUnknown but is shown with the Identifier attribute, and "#" starts a date,
    // which uses String.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"'x", "Comment"},       {"x", "Identifier"}, {"$", "Identifier"},
        {"if", "Reserved Word"}, {"1", "Number"},     {" ", "Space"},
        {"\"", "String"},        {"#", "String"},     {"+", "Symbol"},
    };
    for (const auto& [line, name] : cases) {
        hl.SetLine(line, 1);
        ASSERT_NE(hl.GetTokenAttribute(), nullptr) << line;
        EXPECT_EQ(hl.GetTokenAttribute()->Name, name) << line;
    }
}

TEST(Scanner, AttributesInCreationOrderWithTheirStyles) {
    BasicScanner hl;
    // Seven attributes in this order; tkUnknown and tkNull have none of their own.
    const std::vector<std::pair<std::string, TFontStyles>> expected = {
        {"Comment", fsItalic}, {"Identifier", 0}, {"Reserved Word", fsBold},
        {"Number", 0},         {"Space", 0},      {"String", 0},
        {"Symbol", 0}};
    ASSERT_EQ(hl.GetAttribCount(), static_cast<int>(expected.size()));
    for (int i = 0; i < hl.GetAttribCount(); ++i) {
        EXPECT_EQ(hl.GetAttribute(i)->Name, expected[i].first);
        EXPECT_EQ(hl.GetAttribute(i)->Style, expected[i].second) << expected[i].first;
        EXPECT_EQ(hl.GetAttribute(i)->Foreground, clNone) << expected[i].first;
        EXPECT_EQ(hl.GetAttribute(i)->Background, clNone) << expected[i].first;
    }
    // An index one past the last attribute gives nullptr, not an error.
    EXPECT_EQ(hl.GetAttribute(hl.GetAttribCount()), nullptr);

    // The roles the editor asks for: there is none for numbers.
    const char* const roles[] = {"Comment", "Identifier", "Reserved Word",
                                 "String",  "Space",      "Symbol"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(hl.GetDefaultAttribute(i)->Name, roles[i]);
    EXPECT_EQ(hl.GetDefaultAttribute(6), nullptr);
    EXPECT_EQ(hl.GetDefaultAttribute(-1), nullptr);
}

TEST(Scanner, WorkbenchColours) {
    BasicScanner hl;
    // Only the key, identifier, number and string colours are set, and keywords also become bold
    // italic. Comment, space and symbol keep clNone, and no background is set.
    ApplyWorkbenchColours(hl);
    EXPECT_EQ(hl.KeyAttri().Foreground, (TRgb{255, 255, 255}));
    EXPECT_EQ(hl.KeyAttri().Style, fsBold | fsItalic);
    EXPECT_EQ(hl.IdentifierAttri().Foreground, (TRgb{255, 255, 0}));
    EXPECT_EQ(hl.NumberAttri().Foreground, (TRgb{0, 255, 255}));
    EXPECT_EQ(hl.StringAttri().Foreground, (TRgb{128, 255, 255}));
    for (auto* unset : {&hl.CommentAttri(), &hl.SpaceAttri(), &hl.SymbolAttri()})
        EXPECT_EQ(unset->Foreground, clNone) << unset->Name;
    for (int i = 0; i < hl.GetAttribCount(); ++i) EXPECT_EQ(hl.GetAttribute(i)->Background, clNone);
}

TEST(Scanner, WordCharactersForTheEditor) {
    // Indexed by byte value. The count is 10 digits, 26 + 26 letters, '_', bytes 192–214 (23),
    // 216–246 (31) and 248–255 (8), which is 125 in all, leaving out 215 and 247. This set is
    // wider than what the scanner takes into an identifier: byte 0xE9 counts here but ends an
    // identifier in the scan.
    const TSynIdentChars& chars = BasicScanner::GetIdentChars();
    for (int c : std::initializer_list<int>{'0', '9', 'A', 'Z', 'a', 'z', '_', 192, 214, 216, 246,
                                            248, 255})
        EXPECT_TRUE(chars[c]) << c;
    for (int c : std::initializer_list<int>{0, ' ', '$', '@', '[', '`', '{', 127, 191, 215, 247})
        EXPECT_FALSE(chars[c]) << c;
    EXPECT_EQ(chars.count(), 10u + 26u + 26u + 1u + 23u + 31u + 8u);
}

// The filter counts as stored only while it differs from the default, so setting the default back
// clears it.
TEST(Scanner, FileFilterIsStoredOnlyWhenChanged) {
    BasicScanner hl;
    EXPECT_EQ(hl.GetDefaultFilter(), "Visual Basic Files (*.bas)|*.bas");
    EXPECT_FALSE(hl.IsFilterStored());
    hl.SetDefaultFilter("BASIC (*.bas)|*.bas");
    EXPECT_TRUE(hl.IsFilterStored());
    hl.SetDefaultFilter("Visual Basic Files (*.bas)|*.bas");
    EXPECT_FALSE(hl.IsFilterStored());
    EXPECT_EQ(BasicScanner::GetLanguageName(), "Visual Basic");
}

TEST(Scanner, SampleSourceShowsEveryKind) {
    BasicScanner hl;
    const std::string sample = hl.GetSampleSource();
    std::vector<std::string> lines;
    for (std::size_t from = 0;;) {
        const std::size_t crlf = sample.find("\r\n", from);
        // When no CRLF is left, crlf - from overflows to a huge count, which substr clamps to the
        // rest of the sample. A trailing CRLF therefore yields one last empty line, which counts
        // toward the 16.
        lines.push_back(sample.substr(from, crlf - from));
        if (crlf == std::string::npos) break;
        from = crlf + 2;
    }
    EXPECT_EQ(lines.size(), 16u);
    // Checks only the first line break: it must be the CR of a CR LF pair.
    EXPECT_EQ(sample.find_first_of("\r\n"), sample.find("\r\n")) << "lines end in CR LF";

    std::set<TtkTokenKind> kinds;
    for (const std::string& line : lines)
        for (const Token& token : scan(hl, line)) kinds.insert(token.kind);
    // tkNull never appears, since the loop in scan() stops at the line end before reading it.
    EXPECT_EQ(kinds, (std::set<TtkTokenKind>{tkComment, tkIdentifier, tkKey, tkNumber, tkSpace,
                                             tkString, tkSymbol, tkUnknown}));
}

} // namespace
} // namespace orvale
