// The highlighter's scanner over arbitrary lines: the tokens must tile the
// line from its start to its first NUL (or its end) without gaps or
// overlaps, each token must make progress, and the kinds must be known.
#include "editor/BasicScanner.h"
#include "fuzz_check.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace orvale;

namespace {

void scan(BasicScanner& syn, std::string_view line) {
    // The scanner treats a NUL as the end of the line.
    const std::size_t end = std::min(line.find('\0'), line.size());
    syn.SetLine(line);
    std::size_t pos = 0;
    std::size_t tokens = 0;
    while (!syn.GetEol()) {
        FUZZ_CHECK(++tokens <= line.size()); // each token takes a character at least
        FUZZ_CHECK(syn.GetTokenPos() == pos);
        const std::string token = syn.GetToken();
        FUZZ_CHECK(!token.empty());
        FUZZ_CHECK(token.size() == syn.GetTokenLength());
        FUZZ_CHECK(pos + token.size() <= end);
        FUZZ_CHECK(token == line.substr(pos, token.size()));
        const int kind = syn.GetTokenKind();
        FUZZ_CHECK(kind >= tkComment && kind <= tkUnknown && kind != tkNull);
        FUZZ_CHECK(BasicScanner::TokenAttributeIndex(syn.GetTokenID()) >= 0);
        FUZZ_CHECK(syn.GetTokenAttribute() != nullptr);
        pos += token.size();
        syn.Next();
    }
    FUZZ_CHECK(pos == end);
    FUZZ_CHECK(syn.GetTokenKind() == tkNull);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static BasicScanner syn; // one scanner for many lines, as the editor uses it
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The whole input as one line, then its LF-separated parts: nothing may
    // carry over from one line to the next.
    scan(syn, input);
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t lf = input.find('\n', start);
        if (lf == std::string_view::npos) lf = input.size();
        // A copy that ends exactly at its last byte, so that a read past
        // the end of the line is caught by ASan.
        const std::size_t n = lf - start;
        char* exact = new char[n ? n : 1];
        std::copy(input.begin() + start, input.begin() + lf, exact);
        scan(syn, std::string_view(exact, n));
        delete[] exact;
        start = lf + 1;
    }
    return 0;
}
