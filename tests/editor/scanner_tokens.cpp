// Prints the workbench highlighter's tokens of each line read from standard
// input (lines end with LF), for the editor extension's grammar test: one
// output line per input line, each token as KIND:START:LENGTH, separated by
// blanks, KIND being the scanner's TtkTokenKind number.
#include "editor/BasicScanner.h"

#include <iostream>
#include <string>

int main() {
    std::ios::sync_with_stdio(false);
    orvale::BasicScanner scanner;
    std::string line, out;
    while (std::getline(std::cin, line)) {
        out.clear();
        for (scanner.SetLine(line); !scanner.GetEol(); scanner.Next()) {
            if (!out.empty()) out += ' ';
            out += std::to_string(scanner.GetTokenKind()) + ':' +
                   std::to_string(scanner.GetTokenPos()) + ':' +
                   std::to_string(scanner.GetTokenLength());
        }
        out += '\n';
        std::cout << out;
    }
    return std::cout.good() ? 0 : 1;
}
