// What the page's own thread takes from the C++ side: the highlighter's
// scanner with the workbench's colours (so the editor colours a program
// exactly as the desktop editor does) and the integer conversion of the
// variables grid.
#include "editor/BasicScanner.h"
#include "editor/WorkbenchColours.h"
#include "interpreter/int_text.h"
#include "interpreter/interpreter.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

using namespace orvale;

namespace {

// A line to scan (or a text to convert) is written here by the page.
char text_buffer[1 << 16];
// Three integers per token: start, length, attribute index.
std::int32_t tokens[3 * (1 << 16)];
// Per attribute: foreground RGB (-1 none), background RGB (-1 none), style bits.
std::int32_t attribute_table[3 * BasicScanner::kAttribCount];
std::string message;

BasicScanner& scanner() {
    static BasicScanner* s = [] {
        auto* h = new BasicScanner();
        ApplyWorkbenchColours(*h);
        return h;
    }();
    return *s;
}

std::int32_t rgb(const TColor& c) {
    return c ? (c->r << 16) | (c->g << 8) | c->b : -1;
}

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* tools_text_buffer() {
    return text_buffer;
}
EMSCRIPTEN_KEEPALIVE std::int32_t* tools_tokens() {
    return tokens;
}

// The attribute colours and styles, and the editor's own two colours after them.
EMSCRIPTEN_KEEPALIVE std::int32_t* tools_attributes() {
    BasicScanner& s = scanner();
    for (int i = 0; i < BasicScanner::kAttribCount; ++i) {
        const ScannerAttributes* a = s.GetAttribute(i);
        attribute_table[3 * i] = rgb(a->Foreground);
        attribute_table[3 * i + 1] = rgb(a->Background);
        attribute_table[3 * i + 2] = static_cast<std::int32_t>(a->Style);
    }
    return attribute_table;
}
EMSCRIPTEN_KEEPALIVE int tools_attribute_count() {
    return BasicScanner::kAttribCount;
}
EMSCRIPTEN_KEEPALIVE int tools_editor_text() {
    return rgb(kEditorText);
}
EMSCRIPTEN_KEEPALIVE int tools_editor_background() {
    return rgb(kEditorBackground);
}

// Scans the `length` bytes of the text buffer as one line; returns the
// number of tokens written to the token table.
EMSCRIPTEN_KEEPALIVE int tools_scan_line(int length) {
    BasicScanner& s = scanner();
    s.SetLine(std::string_view(text_buffer, static_cast<std::size_t>(length)));
    int n = 0;
    while (!s.GetEol() && n < (1 << 16)) {
        tokens[3 * n] = static_cast<std::int32_t>(s.GetTokenPos());
        tokens[3 * n + 1] = static_cast<std::int32_t>(s.GetTokenLength());
        tokens[3 * n + 2] = BasicScanner::TokenAttributeIndex(s.GetTokenID());
        ++n;
        s.Next();
    }
    return n;
}

// The grid's conversion of the `length` bytes of the text buffer: returns 1
// and the value in *value, or 0 and the error message in the text buffer.
EMSCRIPTEN_KEEPALIVE int tools_convert(int length, std::int32_t* value) {
    const std::string_view trimmed =
        trim_text(std::string_view(text_buffer, static_cast<std::size_t>(length)));
    if (parse_int32(trimmed, *value)) return 1;
    message = invalid_integer_message(trimmed);
    message.copy(text_buffer, sizeof text_buffer - 1);
    text_buffer[std::min(message.size(), sizeof text_buffer - 1)] = '\0';
    return 0;
}

EMSCRIPTEN_KEEPALIVE const char* tools_version(int which) {
    return which == 0 ? SIMULATOR_VERSION : INTERPRETER_VERSION;
}

} // extern "C"
