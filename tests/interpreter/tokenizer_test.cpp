/*
 * These tests check the tokenizer, with load_program_bytes as their setup. Each get_token call
 * reads one token from the cursor and sets its kind, its text (token_text) and its code
 * (token_code); putback steps the cursor back over the last token, and find_eol moves it to the
 * next line start. Words come out lowercased and cut to 63 characters. A line end or the end of
 * the text is a delimiter token with the code EOL or FINISHED.
 */
#include "recording_host.h"

#include <gtest/gtest.h>

using namespace orvale;
using namespace orvale::test;

namespace {

// Reads tokens until the first line end (included) and describes them as
// "kind:text:code" separated by blanks; the line end shows as EOL.
std::string tokens_of(const std::string& line) {
    RecordingHost host;
    Interpreter in(host);
    in.load_program_bytes(line.data(), line.size());
    std::string out;
    // The guard stops after 100 tokens and marks the output with " ...", so a tokenizer that never
    // reaches a line end cannot hang the test.
    for (int guard = 0; guard < 100; ++guard) {
        const TokenType kind = in.get_token();
        if (!out.empty()) out += ' ';
        // The line end and the end of the text are read as delimiter tokens, so their codes are
        // checked before the kind.
        if (in.token_code() == EOL) return out + "EOL";
        if (in.token_code() == FINISHED) return out + "END";
        // Indexed by the TokenType value, so this table assumes that enum's order.
        static const char* names[] = {"NONE", "DELIM", "VAR", "NUM", "CMD", "STRING", "QUOTE"};
        out += std::string(names[kind]) + ":" + in.token_text();
        if (kind == COMMAND) out += ":" + std::to_string(in.token_code());
        // A NONE token leaves the cursor in place, so reading on would give the same token again.
        if (kind == NONE) return out; // the cursor does not move
    }
    return out + " ...";
}

struct TokenCase {
    const char* line;
    const char* tokens;
};

class TokenTable : public testing::TestWithParam<TokenCase> {};

TEST_P(TokenTable, GivesTheExpectedTokens) {
    EXPECT_EQ(tokens_of(GetParam().line), GetParam().tokens) << "line: " << GetParam().line;
}

// Only a whole word is matched against the commands: "PRINTX" and "GOTO10" are variables. "<="
// gives two delimiters, and a number takes the letters after it.
INSTANTIATE_TEST_SUITE_P(
    Lines, TokenTable,
    testing::Values(
        TokenCase{"A = 5", "VAR:a DELIM:= NUM:5 EOL"},
        TokenCase{"Print PRINT print", "CMD:print:1 CMD:print:1 CMD:print:1 EOL"},
        TokenCase{"ABC A$ X.Y", "VAR:abc VAR:a$ VAR:x.y EOL"},
        TokenCase{"12AB 1.5 3#", "NUM:12AB NUM:1.5 NUM:3# EOL"},
        TokenCase{"IF A<=B", "CMD:if:3 VAR:a DELIM:< DELIM:= VAR:b EOL"},
        TokenCase{"PRINTX GOTO10 goto", "VAR:printx VAR:goto10 CMD:goto:8 EOL"},
        TokenCase{"\"\" \"a b\"", "QUOTE: QUOTE:a b EOL"}, TokenCase{"  \t  ", "EOL"},
        TokenCase{"#", "NONE:"}, TokenCase{"  .5", "NONE:"}, TokenCase{"a\tb", "VAR:a VAR:b EOL"},
        TokenCase{"x\xe9y", "VAR:x\xe9y EOL"},
        TokenCase{"input if then for next to gosub return adc dac setb clrb tstb delay end scale "
                  "rem stop",
                  "CMD:input:2 CMD:if:3 CMD:then:4 CMD:for:5 CMD:next:6 CMD:to:7 CMD:gosub:12 "
                  "CMD:return:15 CMD:adc:17 CMD:dac:18 CMD:setb:19 CMD:clrb:20 CMD:tstb:21 "
                  "CMD:delay:22 CMD:end:16 CMD:scale:24 CMD:rem:25 CMD:stop:23 EOL"},
        TokenCase{"&|+-*/%=;(),><",
                  "DELIM:& DELIM:| DELIM:+ DELIM:- DELIM:* DELIM:/ DELIM:% DELIM:= "
                  "DELIM:; DELIM:( DELIM:) DELIM:, DELIM:> DELIM:< EOL"}));

TEST(Tokenizer, EndOfTextRepeatsFinished) {
    RecordingHost host;
    Interpreter in(host);
    in.load_program_bytes("", 0);
    // An empty text still holds the two appended CR LF pairs, so two line ends come before the end
    // of the text.
    EXPECT_EQ(in.get_token(), DELIMITER); // CR LF
    EXPECT_EQ(in.token_code(), EOL);
    in.get_token();
    // Once the text has ended, every further read gives FINISHED again with empty text.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(in.get_token(), DELIMITER);
        EXPECT_EQ(in.token_code(), FINISHED);
        EXPECT_STREQ(in.token_text(), "");
    }
}

TEST(Tokenizer, PutbackRereadsTheSameToken) {
    RecordingHost host;
    Interpreter in(host);
    const std::string text = "  print abc 123 ; \"xyz\" ";
    in.load_program_bytes(text.data(), text.size());
    for (const char* expected : {"print", "abc", "123", ";"}) {
        in.get_token();
        in.putback();
        in.get_token();
        EXPECT_STREQ(in.token_text(), expected);
    }
    // A quoted string does not hold its quotes: putback after "xyz" leaves
    // the cursor on its second character.
    in.get_token();
    // The cursor stands after the closing quote. Stepping back by the three characters of "xyz"
    // lands on 'y'.
    in.putback();
    EXPECT_EQ(in.program()[in.cursor()], 'y');
}

TEST(Tokenizer, LongTokensAreCutWithoutOverflow) {
    RecordingHost host;
    Interpreter in(host);
    const std::string word(200, 'w');
    const std::string text = word + " 1";
    in.load_program_bytes(text.data(), text.size());
    EXPECT_EQ(in.get_token(), VARIABLE);
    // The 200-character word keeps only 63 characters in its text, yet the cursor has passed the
    // whole word.
    EXPECT_EQ(std::string(in.token_text()), std::string(63, 'w'));
    in.putback(); // steps back over the whole word
    // putback goes back to 0 rather than 63 characters, so the next two reads give the word, then
    // the number.
    EXPECT_EQ(in.cursor(), 0u);
    in.get_token();
    EXPECT_EQ(in.get_token(), NUMBER);
}

TEST(Tokenizer, FindEolStopsAtLineStartOrEnd) {
    RecordingHost host;
    Interpreter in(host);
    const std::string text = "abc\r\nxyz";
    in.load_program_bytes(text.data(), text.size());
    in.find_eol();
    // "abc\r\n" takes five bytes, so the next line starts at 5.
    EXPECT_EQ(in.cursor(), 5u);
    in.find_eol();
    in.find_eol();
    in.find_eol();
    // The calls pass "xyz\r\n" and the appended "\r\n". Once the cursor reaches the NUL after the
    // loaded text, it stays there.
    EXPECT_EQ(in.program()[in.cursor()], '\0');
}

TEST(Tokenizer, UnterminatedStringIsError1) {
    ProgramRun r(lines({"PRINT 1", "PRINT \"abc", "PRINT 2"}));
    r.go();
    EXPECT_EQ(r.error(), ERR_UNBALANCED_PARENTHESES);
    EXPECT_EQ(r.error_line(), 2);
    EXPECT_EQ(r.host.console, "1\n\nERROR:1,2\n");
}

} // namespace
