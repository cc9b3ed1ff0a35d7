/*
 * Tests TKeywordSlots::Lookup against a plain reference: the identifier lowercased and looked up
 * in a std::set built from basic_keywords, with "rem" giving tkComment. One test checks every
 * keyword in lower, upper and mixed case. Another runs near misses and every identifier of one to
 * three lowercase letters through expect_agrees. A third checks that Lookup measures only the
 * leading identifier of longer text. The last checks that the word list itself is sorted, has no
 * duplicates and holds the interpreter and device words.
 */
#include "editor/BasicKeywords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

namespace orvale {
namespace {

// The argument is taken by value, so the caller's string is left alone.
std::string lower(std::string word) {
    // Each char goes through unsigned char first, because handing std::tolower a negative char
    // value is undefined.
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return word;
}

// What the slot look-up must agree with: the whole identifier, without
// regard to case, looked up in the plain keyword set.
TtkTokenKind plain_lookup(const std::string& ident) {
    // Static, so the set is built from basic_keywords once and reused by every call.
    static const std::set<std::string> keywords(basic_keywords.begin(), basic_keywords.end());
    const std::string folded = lower(ident);
    // "rem" is checked before the set because it is not in basic_keywords (the last test checks
    // this), so this is the only way to tkComment.
    if (folded == "rem") return tkComment;
    return keywords.count(folded) ? tkKey : tkIdentifier;
}

void expect_agrees(const TKeywordSlots& slots, const std::string& ident) {
    // Starts at 99 rather than 0, so the length check below fails if Lookup never writes len.
    std::size_t len = 99;
    EXPECT_EQ(slots.Lookup(ident, len), plain_lookup(ident)) << ident;
    EXPECT_EQ(len, ident.size()) << ident;
}

TEST(KeywordLookup, FindsEveryKeywordInAnyCase) {
    const TKeywordSlots slots;
    for (std::string_view keyword : basic_keywords) {
        std::string word(keyword);
        std::string upper = word;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        std::string mixed = word;
        // Even positions take the capital, so "print" becomes "PrInT".
        for (std::size_t i = 0; i < mixed.size(); i += 2) mixed[i] = upper[i];
        for (const std::string& form : {word, upper, mixed}) {
            std::size_t len = 0;
            EXPECT_EQ(slots.Lookup(form, len), tkKey) << form;
            EXPECT_EQ(len, form.size()) << form;
        }
    }
}

TEST(KeywordLookup, AgreesWithPlainLookupOnNonKeywords) {
    const TKeywordSlots slots;
    std::vector<std::string> idents = {"rem",
                                       "REM",
                                       "Rem",
                                       "remark",
                                       "re",
                                       "r_m",
                                       "x",
                                       "_",
                                       "__",
                                       "a1",
                                       "print1",
                                       "PRINT_",
                                       std::string(40, 'z'),
                                       "zzzzzz",
                                       "zzzzz_",
                                       "A_b_C_d_9"};
    // Near misses that share a slot with a keyword: rotations and a swapped
    // pair keep the letter sum; changed or added characters move it.
    for (std::string_view keyword : basic_keywords) {
        const std::string word(keyword);
        if (word.size() > 1) {
            // A rotation moves the first letter to the end, so "goto" becomes "otog"; the swap
            // below gives "ogto".
            idents.push_back(word.substr(1) + word[0]);
            std::string swapped = word;
            std::swap(swapped[0], swapped[1]);
            idents.push_back(swapped);
        }
        idents.push_back(word + "0");
        idents.push_back(word + "_");
        idents.push_back("_" + word);
        // Drops the last letter, so "then" becomes "the".
        idents.push_back(word.substr(0, word.size() - 1));
        std::string shifted = word;
        // Bumps the last letter and wraps 'z' to 'a', so "then" becomes "theo".
        shifted.back() = shifted.back() == 'z' ? 'a' : static_cast<char>(shifted.back() + 1);
        idents.push_back(shifted);
    }
    // Every identifier of up to three letters covers the short keywords'
    // slots densely.
    for (char a = 'a'; a <= 'z'; ++a) {
        idents.push_back(std::string(1, a));
        for (char b = 'a'; b <= 'z'; ++b) {
            idents.push_back(std::string{a, b});
            for (char c = 'a'; c <= 'z'; ++c) idents.push_back(std::string{a, b, c});
        }
    }
    for (const std::string& ident : idents) expect_agrees(slots, ident);
}

// Lookup reads only the identifier at the start of the text and reports its length. Digits and '_'
// belong to it, but '(', a blank, '=', byte 0xE9 and an embedded NUL end it.
TEST(KeywordLookup, MeasuresOnlyTheIdentifier) {
    const TKeywordSlots slots;
    const struct {
        std::string text;
        std::size_t len;
        TtkTokenKind kind;
    } cases[] = {
        {"print(1)", 5, tkKey},
        {"Goto10 x", 6, tkIdentifier},
        {"a1_b c", 4, tkIdentifier},
        {"rem=1", 3, tkComment},
        {"then", 4, tkKey},
        {"x\xe9", 1, tkIdentifier},
        {std::string("if\0x", 4), 2, tkKey},
    };
    for (const auto& c : cases) {
        std::size_t len = 0;
        EXPECT_EQ(slots.Lookup(c.text, len), c.kind) << c.text;
        EXPECT_EQ(len, c.len) << c.text;
    }
}

TEST(KeywordLookup, HoldsTheInterpreterAndDeviceWords) {
    const std::set<std::string_view> keywords(basic_keywords.begin(), basic_keywords.end());
    // A duplicate word would make the set smaller than kKeywordCount.
    EXPECT_EQ(keywords.size(), kKeywordCount) << "no word twice";
    // Compares string_views byte by byte, so the order is plain ASCII order.
    EXPECT_TRUE(std::is_sorted(basic_keywords.begin(), basic_keywords.end()));
    for (std::string_view word : {"print", "input", "if",     "then",  "for",   "next", "to",
                                  "goto",  "gosub", "return", "end",   "stop",  "adc",  "dac",
                                  "setb",  "clrb",  "tstb",   "delay", "scale", "rdac", "wradc"})
        EXPECT_TRUE(keywords.count(word)) << word;
    EXPECT_FALSE(keywords.count("rem"));
}

} // namespace
} // namespace orvale
