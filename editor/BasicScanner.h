#pragma once

#include "editor/BasicKeywords.h"
#include "editor/ScannerAttributes.h"
#include "editor/TokenKind.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>

namespace orvale {

// The set of characters the editor treats as parts of a word.
using TSynIdentChars = std::bitset<256>;

// The BASIC highlighter: a scanner for one line at a time. The editor hands
// it a line with SetLine, then, until GetEol, reads the current token and
// calls Next. Nothing carries over from one line to the next.
//
// The line is referred to, not copied: it must stay unchanged until the next
// SetLine. Its end acts as a NUL, and so does a NUL byte inside it.
class BasicScanner {
public:
    BasicScanner();
    BasicScanner(const BasicScanner&) = delete;
    BasicScanner& operator=(const BasicScanner&) = delete;

    // Attributes, in creation order (GetAttribute counts them in this order).
    enum : int {
        kCommentAttri,
        kIdentifierAttri,
        kKeyAttri,
        kNumberAttri,
        kSpaceAttri,
        kStringAttri,
        kSymbolAttri,
        kAttribCount
    };
    int GetAttribCount() const { return kAttribCount; }
    ScannerAttributes* GetAttribute(int index);
    const ScannerAttributes* GetAttribute(int index) const;
    ScannerAttributes& CommentAttri() { return attributes_[kCommentAttri]; }
    ScannerAttributes& IdentifierAttri() { return attributes_[kIdentifierAttri]; }
    ScannerAttributes& KeyAttri() { return attributes_[kKeyAttri]; }
    ScannerAttributes& NumberAttri() { return attributes_[kNumberAttri]; }
    ScannerAttributes& SpaceAttri() { return attributes_[kSpaceAttri]; }
    ScannerAttributes& StringAttri() { return attributes_[kStringAttri]; }
    ScannerAttributes& SymbolAttri() { return attributes_[kSymbolAttri]; }

    // The attribute index a token kind is drawn with; -1 for tkNull.
    static int TokenAttributeIndex(TtkTokenKind kind);

    // The attributes the editor asks for by role: 0 comment, 1 identifier,
    // 2 keyword, 3 string, 4 blank, 5 symbol; nullptr for any other index.
    const ScannerAttributes* GetDefaultAttribute(int index) const;

    static const TSynIdentChars& GetIdentChars();
    static std::string_view GetLanguageName() { return "Visual Basic"; }
    std::string GetSampleSource() const;

    static constexpr std::string_view kDefaultFilter = "Visual Basic Files (*.bas)|*.bas";
    const std::string& GetDefaultFilter() const { return default_filter_; }
    void SetDefaultFilter(std::string filter) { default_filter_ = std::move(filter); }
    // Only a filter that differs from the default needs saving.
    bool IsFilterStored() const { return default_filter_ != kDefaultFilter; }

    // Scanning. SetLine readies the first token; line_number is not used.
    void SetLine(std::string_view line, int line_number = 0);
    void Next();
    bool GetEol() const { return token_kind_ == tkNull; }
    std::string GetToken() const;
    std::size_t GetTokenPos() const { return token_start_; }
    // The token's length, for callers that need no copy of its text.
    std::size_t GetTokenLength() const { return scan_pos_ - token_start_; }
    int GetTokenKind() const { return token_kind_; }
    TtkTokenKind GetTokenID() const { return token_kind_; }
    const ScannerAttributes* GetTokenAttribute() const;

private:
    using TProc = void (BasicScanner::*)();

    void MakeMethodTables();

    // One routine per kind of first character; each starts with scan_pos_
    // on the token's first character and leaves it just after the token.
    void NullProc();
    void SpaceProc();
    void LFProc();
    void CRProc();
    void StringProc();
    void DateProc();
    void ApostropheProc();
    void NumberProc();
    void LowerProc();
    void GreaterProc();
    void SymbolProc();
    void IdentProc();
    void UnknownProc();

    // The character at i, or NUL past the end of the line.
    unsigned char At(std::size_t i) const {
        return i < line_text_.size() ? static_cast<unsigned char>(line_text_[i]) : 0;
    }
    void SkipToLineEnd();
    void SkipQuoted(unsigned char closing);

    std::array<ScannerAttributes, kAttribCount> attributes_;
    std::array<TProc, 256> proc_table_{};
    TKeywordSlots keyword_slots_;
    std::string default_filter_{kDefaultFilter};

    std::string_view line_text_; // the line of the last SetLine
    std::size_t scan_pos_ = 0;   // next character to scan
    std::size_t token_start_ = 0;
    TtkTokenKind token_kind_ = tkNull;
    std::size_t ident_len_ = 0; // identifier length measured by the keyword look-up
};

} // namespace orvale
