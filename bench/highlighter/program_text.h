#pragma once

#include <string>

namespace orvale::bench {

// A realistic program: statements, keywords, numbers, strings, comments and
// labels in the proportions of the example programs, repeated to `lines`
// lines that end in CR LF.
std::string program_text(int lines);

} // namespace orvale::bench
