#pragma once
// Whether a program text is longer than the interpreter keeps, and where the
// cut falls: both hosts warn with it, since the lines after the cut never run.
#include "interpreter.h"

#include <cstddef>
#include <cstring>

namespace orvale {

struct ProgramCut {
    bool cut = false; // characters after the first PROG_SIZE would have run
    int line = 0;     // 1-based line of the first character dropped
};

// `text` holds the program's first `size` bytes (at least PROG_SIZE + 1 of
// them when there are that many). A NUL within the kept part ends the
// program there, so nothing after it is lost by the cut.
inline ProgramCut program_cut(const char* text, std::size_t size) {
    ProgramCut result;
    if (size <= static_cast<std::size_t>(PROG_SIZE)) return result;
    if (std::memchr(text, '\0', PROG_SIZE + 1) != nullptr) return result;
    result.cut = true;
    result.line = 1;
    for (int i = 0; i < PROG_SIZE; ++i)
        if (text[i] == '\r') ++result.line;
    return result;
}

} // namespace orvale
