/*
 * Holds the highlighter's keyword list and the index that groups it by letter sum. The
 * TKeywordSlots constructor counting-sorts the keyword indexes into slots by each word's sum.
 * Lookup then measures one identifier, sums its letters, returns tkComment for "rem" and tkKey
 * only on a case-folded match within that one slot.
 */
#include "editor/BasicKeywords.h"

namespace orvale {

const std::array<std::string_view, kKeywordCount> basic_keywords = {
    "abs",       "adc",          "and",        "appactivate", "array",    "as",
    "asc",       "atn",          "attribute",  "base",        "beep",     "begin",
    "boolean",   "byte",         "call",       "case",        "cbool",    "cbyte",
    "ccur",      "cdate",        "cdbl",       "chdir",       "chdrive",  "chr",
    "cint",      "circle",       "class",      "clear",       "clng",     "close",
    "clrb",      "command",      "compare",    "const",       "cos",      "createobject",
    "csng",      "cstr",         "curdir",     "currency",    "cvar",     "cverr",
    "dac",       "date",         "dateadd",    "datediff",    "datepart", "dateserial",
    "datevalue", "ddb",          "deftype",    "delay",       "dim",      "dir",
    "do",        "doevents",     "double",     "each",        "else",     "elseif",
    "empty",     "end",          "environ",    "eof",         "eqv",      "erase",
    "err",       "error",        "exit",       "exp",         "explicit", "fileattr",
    "filecopy",  "filedatetime", "filelen",    "fix",         "for",      "form",
    "format",    "freefile",     "function",   "fv",          "get",      "getattr",
    "getobject", "gosub",        "goto",       "hex",         "hour",     "if",
    "iif",       "imp",          "input",      "instr",       "int",      "integer",
    "ipmt",      "irr",          "is",         "isarray",     "isdate",   "isempty",
    "iserror",   "ismissing",    "isnull",     "isnumeric",   "isobject", "kill",
    "lbound",    "lcase",        "left",       "len",         "let",      "line",
    "loc",       "lock",         "lof",        "log",         "long",     "loop",
    "lset",      "ltrim",        "me",         "mid",         "minute",   "mirr",
    "mkdir",     "mod",          "module",     "month",       "msgbox",   "name",
    "new",       "next",         "not",        "nothing",     "now",      "nper",
    "npv",       "object",       "oct",        "on",          "open",     "option",
    "or",        "pmt",          "ppmt",       "print",       "private",  "property",
    "pset",      "public",       "put",        "pv",          "qbcolor",  "raise",
    "randomize", "rate",         "rdac",       "redim",       "reset",    "resume",
    "return",    "rgb",          "right",      "rmdir",       "rnd",      "rset",
    "rtrim",     "scale",        "second",     "seek",        "select",   "sendkeys",
    "set",       "setattr",      "setb",       "sgn",         "shell",    "sin",
    "single",    "sln",          "space",      "spc",         "sqr",      "static",
    "stop",      "str",          "strcomp",    "strconv",     "string",   "sub",
    "switch",    "syd",          "system",     "tab",         "tan",      "then",
    "time",      "timer",        "timeserial", "timevalue",   "to",       "trim",
    "tstb",      "typename",     "ubound",     "ucase",       "unlock",   "until",
    "val",       "variant",      "vartype",    "version",     "weekday",  "wend",
    "while",     "width",        "with",       "wradc",       "write",    "xor",
};

namespace {

// Case-blind letter sum used both to place keywords and to pick a slot in Lookup. For example,
// "rem" gives 18 + 5 + 13 = 36.
constexpr int word_sum(std::string_view word) {
    int sum = 0;
    for (char c : word) sum += letter_value(static_cast<unsigned char>(c));
    return sum;
}

// Identifier characters compared without regard to case. Keywords hold only
// lower-case letters, so folding just the upper-case letters is enough.
constexpr unsigned char fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// Reads keyword.size() characters of ident, so the caller must check beforehand that ident is at
// least that long; Lookup checks for equal lengths first.
bool equal_folded(std::string_view ident, std::string_view keyword) {
    for (std::size_t i = 0; i < keyword.size(); ++i)
        if (fold(static_cast<unsigned char>(ident[i])) != static_cast<unsigned char>(keyword[i]))
            return false;
    return true;
}

// "rem" is not in basic_keywords, so Lookup tests it on its own before scanning the slots and
// reports it as tkComment.
constexpr std::string_view kCommentWord = "rem";
constexpr int kCommentWordSum = word_sum(kCommentWord);

} // namespace

TKeywordSlots::TKeywordSlots() {
    // Counting sort of the keywords by their sum: slot_start_ first counts
    // each slot's keywords, then becomes the running start of each slot.
    std::array<int, kSlotCount> count{};
    // Indexes count with the raw sum unchecked, so this relies on every keyword's sum being below
    // kSlotCount.
    for (std::string_view word : basic_keywords) ++count[word_sum(word)];
    int start = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // The running start never exceeds kKeywordCount (222), so it fits in uint8_t.
        slot_start_[slot] = static_cast<std::uint8_t>(start);
        start += count[slot];
    }
    // The sentinel entry lets slot_start_[s + 1] mark the end of the last slot as well.
    slot_start_[kSlotCount] = static_cast<std::uint8_t>(start);
    std::array<int, kSlotCount> next{};
    for (int slot = 0; slot < kSlotCount; ++slot) next[slot] = slot_start_[slot];
    // Walks basic_keywords in order, so the keywords within a slot stay alphabetical.
    for (std::size_t i = 0; i < kKeywordCount; ++i)
        keyword_index_[next[word_sum(basic_keywords[i])]++] = static_cast<std::uint8_t>(i);
}

TtkTokenKind TKeywordSlots::Lookup(std::string_view text, std::size_t& ident_len) const {
    std::size_t len = 0;
    // The sum is long because it adds up every identifier character, with no limit on length.
    long sum = 0;
    // Digits and "_" lengthen the identifier even though digits add nothing to the sum. For
    // example, "Dim2" sums to 4 + 9 + 13 = 26 with length 4, so the length check rejects "dim" and
    // the result is tkIdentifier. Text that starts with a non-identifier character gives length 0
    // and falls through to tkIdentifier.
    while (len < text.size() && is_ident_char(static_cast<unsigned char>(text[len]))) {
        sum += letter_value(static_cast<unsigned char>(text[len]));
        ++len;
    }
    ident_len = len;
    // Besides ruling out keywords, this early return keeps slot_start_[sum + 1] within its array.
    if (sum >= kSlotCount) return tkIdentifier;
    const std::string_view ident = text.substr(0, len);
    if (sum == kCommentWordSum && len == kCommentWord.size() && equal_folded(ident, kCommentWord))
        return tkComment;
    for (int i = slot_start_[sum]; i < slot_start_[sum + 1]; ++i) {
        const std::string_view keyword = basic_keywords[keyword_index_[i]];
        if (keyword.size() == len && equal_folded(ident, keyword)) return tkKey;
    }
    return tkIdentifier;
}

} // namespace orvale
