#include "editor/BasicScanner.h"

namespace orvale {

namespace {

constexpr bool is_line_end(unsigned char c) {
    return c == 0 || c == '\n' || c == '\r';
}

// Control characters and the space, but not LF or CR: one run is one blank.
constexpr bool is_blank(unsigned char c) {
    return c >= 1 && c <= 32 && c != '\n' && c != '\r';
}

constexpr bool is_number_char(unsigned char c) {
    return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E';
}

TSynIdentChars make_ident_chars() {
    TSynIdentChars set;
    for (int c = 0; c < 256; ++c)
        set[c] = is_ident_char(static_cast<unsigned char>(c)) || (c >= 192 && c <= 214) ||
                 (c >= 216 && c <= 246) || c >= 248;
    return set;
}

// Shown by option dialogs next to the colour settings; it holds every kind of
// token, and one statement has an illegal character.
constexpr const char* kSampleLines[] = {
    "' Blinks a lamp and counts the blinks",
    "Function Blink(Lamp As Integer, Times As Integer) As Integer",
    "    Dim Count As Integer",
    "    Const Period = 250",
    "    Const Mask = &H0F, Spare = &O17",
    "    Count = 0",
    "    For I = 1 To Times",
    "        Setb Lamp",
    "        Delay Period * 1.5",
    "        Clrb Lamp",
    "        Count = Count + 1",
    "    Next I",
    "    Print \"Blinked \"; Count; \" times\"",
    "    Rem the next line does not compile",
    "    Blink = Count @ Mask",
    "End Function",
};

} // namespace

BasicScanner::BasicScanner()
    : attributes_{{
          {"Comment", fsItalic},
          {"Identifier", 0},
          {"Reserved Word", fsBold},
          {"Number", 0},
          {"Space", 0},
          {"String", 0},
          {"Symbol", 0},
      }} {
    MakeMethodTables();
}

void BasicScanner::MakeMethodTables() {
    constexpr std::string_view kSymbols = "&()*+,-./:;=^{}";
    for (int c = 0; c < 256; ++c) {
        const auto ch = static_cast<unsigned char>(c);
        TProc proc = &BasicScanner::UnknownProc;
        if (ch == 0)
            proc = &BasicScanner::NullProc;
        else if (ch == '\n')
            proc = &BasicScanner::LFProc;
        else if (ch == '\r')
            proc = &BasicScanner::CRProc;
        else if (is_blank(ch))
            proc = &BasicScanner::SpaceProc;
        else if (ch == '"')
            proc = &BasicScanner::StringProc;
        else if (ch == '#')
            proc = &BasicScanner::DateProc;
        else if (ch == '\'')
            proc = &BasicScanner::ApostropheProc;
        else if (ch >= '0' && ch <= '9')
            proc = &BasicScanner::NumberProc;
        else if (ch == '<')
            proc = &BasicScanner::LowerProc;
        else if (ch == '>')
            proc = &BasicScanner::GreaterProc;
        else if (kSymbols.find(static_cast<char>(ch)) != std::string_view::npos)
            proc = &BasicScanner::SymbolProc;
        else if (is_ident_start(ch))
            proc = &BasicScanner::IdentProc;
        proc_table_[c] = proc;
    }
}

ScannerAttributes* BasicScanner::GetAttribute(int index) {
    return index >= 0 && index < kAttribCount ? &attributes_[index] : nullptr;
}

const ScannerAttributes* BasicScanner::GetAttribute(int index) const {
    return index >= 0 && index < kAttribCount ? &attributes_[index] : nullptr;
}

int BasicScanner::TokenAttributeIndex(TtkTokenKind kind) {
    switch (kind) {
    case tkComment:
        return kCommentAttri;
    case tkIdentifier:
    case tkUnknown:
        return kIdentifierAttri;
    case tkKey:
        return kKeyAttri;
    case tkNumber:
        return kNumberAttri;
    case tkSpace:
        return kSpaceAttri;
    case tkString:
        return kStringAttri;
    case tkSymbol:
        return kSymbolAttri;
    case tkNull:
        break;
    }
    return -1;
}

const ScannerAttributes* BasicScanner::GetDefaultAttribute(int index) const {
    static constexpr int kByRole[] = {kCommentAttri, kIdentifierAttri, kKeyAttri,
                                      kStringAttri,  kSpaceAttri,      kSymbolAttri};
    if (index < 0 || index >= static_cast<int>(std::size(kByRole))) return nullptr;
    return &attributes_[kByRole[index]];
}

const TSynIdentChars& BasicScanner::GetIdentChars() {
    static const TSynIdentChars chars = make_ident_chars();
    return chars;
}

std::string BasicScanner::GetSampleSource() const {
    std::string text;
    for (const char* line : kSampleLines) {
        if (!text.empty()) text += "\r\n";
        text += line;
    }
    return text;
}

const ScannerAttributes* BasicScanner::GetTokenAttribute() const {
    return GetAttribute(TokenAttributeIndex(token_kind_));
}

void BasicScanner::SetLine(std::string_view line, int /*line_number*/) {
    line_text_ = line;
    scan_pos_ = 0;
    Next();
}

void BasicScanner::Next() {
    token_start_ = scan_pos_;
    (this->*proc_table_[At(scan_pos_)])();
}

std::string BasicScanner::GetToken() const {
    return std::string(line_text_.substr(token_start_, scan_pos_ - token_start_));
}

void BasicScanner::SkipToLineEnd() {
    while (!is_line_end(At(scan_pos_))) ++scan_pos_;
}

// The body of a string or a date: up to and with the closing character, or
// to the end of the line when there is none. A CR or LF that ends an open
// string is taken into it, as the closing character would be; the editor
// hands over lines without their line ends, so it never sees one there.
void BasicScanner::SkipQuoted(unsigned char closing) {
    while (!is_line_end(At(scan_pos_))) {
        ++scan_pos_;
        if (At(scan_pos_) == closing) break;
    }
    if (At(scan_pos_) != 0) ++scan_pos_;
}

void BasicScanner::NullProc() {
    token_kind_ = tkNull;
}

void BasicScanner::SpaceProc() {
    token_kind_ = tkSpace;
    ++scan_pos_;
    while (is_blank(At(scan_pos_))) ++scan_pos_;
}

void BasicScanner::LFProc() {
    token_kind_ = tkSpace;
    ++scan_pos_;
}

void BasicScanner::CRProc() {
    token_kind_ = tkSpace;
    ++scan_pos_;
    if (At(scan_pos_) == '\n') ++scan_pos_;
}

void BasicScanner::StringProc() {
    token_kind_ = tkString;
    // A string that opens with three quotes runs to the quote after the
    // third. The second look-ahead happens only when the first one found a
    // quote, so it never passes the end of the line.
    if (At(scan_pos_ + 1) == '"' && At(scan_pos_ + 2) == '"') scan_pos_ += 2;
    SkipQuoted('"');
}

void BasicScanner::DateProc() {
    token_kind_ = tkString;
    SkipQuoted('#');
}

void BasicScanner::ApostropheProc() {
    token_kind_ = tkComment;
    ++scan_pos_;
    SkipToLineEnd();
}

void BasicScanner::NumberProc() {
    token_kind_ = tkNumber;
    ++scan_pos_;
    while (is_number_char(At(scan_pos_))) ++scan_pos_;
}

void BasicScanner::LowerProc() {
    token_kind_ = tkSymbol;
    ++scan_pos_;
    if (At(scan_pos_) == '=' || At(scan_pos_) == '>') ++scan_pos_;
}

void BasicScanner::GreaterProc() {
    token_kind_ = tkSymbol;
    ++scan_pos_;
    if (At(scan_pos_) == '=') ++scan_pos_;
}

void BasicScanner::SymbolProc() {
    token_kind_ = tkSymbol;
    ++scan_pos_;
}

void BasicScanner::IdentProc() {
    token_kind_ = keyword_slots_.Lookup(line_text_.substr(scan_pos_), ident_len_);
    if (token_kind_ == tkComment) {
        // "rem" comments out the rest of the line, like the apostrophe.
        ++scan_pos_;
        SkipToLineEnd();
        ident_len_ = 0;
    }
    scan_pos_ += ident_len_;
    while (is_ident_char(At(scan_pos_))) ++scan_pos_;
}

void BasicScanner::UnknownProc() {
    // Text is single-byte (Latin-1): no character takes two bytes.
    token_kind_ = tkUnknown;
    ++scan_pos_;
}

} // namespace orvale
