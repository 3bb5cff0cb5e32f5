// The peer of eval-cli in the whole-process comparison: evaluates each line
// of standard input with muparser and prints the value, or the parser's
// message, one a line.

#include <muParser.h>

#include <cstdio>
#include <iostream>
#include <string>

int main() {
    std::ios::sync_with_stdio(false);
    mu::Parser parser;
    std::string line;
    while (std::getline(std::cin, line)) {
        try {
            parser.SetExpr(line);
            std::printf("%.15g\n", parser.Eval());
        } catch (const mu::Parser::exception_type& error) {
            std::printf("%s\n", error.GetMsg().c_str());
        }
    }
    return 0;
}
