#pragma once

#include "editor/TokenKind.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orvale {

// The highlighter's vocabulary: a broad BASIC word list that holds the
// interpreter's statement words (all but "rem") and the board's device words.
// Lower case, alphabetical.
inline constexpr std::size_t kKeywordCount = 222;
extern const std::array<std::string_view, kKeywordCount> basic_keywords;

// Character classes of the scanner. Only ASCII letters, digits and "_" make
// identifiers; the wider set the editor uses for words is GetIdentChars.
constexpr bool is_ident_start(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
constexpr bool is_ident_char(unsigned char c) {
    return is_ident_start(c) || (c >= '0' && c <= '9');
}

// The weight of an identifier character in the slot sum: letters count 1 to
// 26 whatever their case, "_" counts 31, digits (and everything else) 0.
constexpr int letter_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A' + 1;
    if (c >= 'a' && c <= 'z') return c - 'a' + 1;
    return c == '_' ? 31 : 0;
}

// Keyword look-up by letter sum: the sum of an identifier's letter values
// picks one slot, and only the few keywords with that same sum are compared.
// Every keyword's sum is below kSlotCount, so a larger sum is no keyword.
class TKeywordSlots {
public:
    static constexpr int kSlotCount = 134;

    TKeywordSlots();

    // Measures the identifier that starts text (ident_len: the number of
    // identifier characters from the start) and classifies it: tkKey for a
    // keyword, tkComment for "rem", tkIdentifier otherwise. Case does not
    // matter; the text need not be NUL-terminated.
    TtkTokenKind Lookup(std::string_view text, std::size_t& ident_len) const;

    // The keywords of one slot, as indexes into basic_keywords.
    std::size_t SlotSize(int slot) const { return slot_start_[slot + 1] - slot_start_[slot]; }

private:
    // Slot s holds keyword_index_[slot_start_[s] .. slot_start_[s + 1]).
    std::array<std::uint8_t, kSlotCount + 1> slot_start_{};
    std::array<std::uint8_t, kKeywordCount> keyword_index_{};
};

} // namespace orvale
