#pragma once

namespace orvale {

// The kinds of token the BASIC highlighter tells apart. The order is fixed:
// GetTokenKind hands these values to the editor as plain integers.
enum TtkTokenKind : int {
    tkComment,
    tkIdentifier,
    tkKey,
    tkNull,
    tkNumber,
    tkSpace,
    tkString,
    tkSymbol,
    tkUnknown,
};

} // namespace orvale
