// The outcome contract as a C++ caller meets it: answers each case of
// standard input (build, mode, decimal separator and expression, separated
// by tabs) with one JSON object a line in the contract's own terms, and
// names in "broken" each rule of the C++ interface that the outcome broke.
#include <cmath>
#include <cstdio>
#include <evalcalc/evalcalc.hpp>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // The cast in the test above matters where char is signed: a UTF-8 byte would be
            // negative there and be taken for a control character. The six characters of the
            // escape and the terminator fit in eight.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + '"';
}

// JSON has no literals for NaN and the infinities, so these go out as strings; finite values go
// out as bare numbers.
std::string Number(double value) {
    if (std::isnan(value)) {
        return "\"nan\"";
    }
    if (std::isinf(value)) {
        return value > 0 ? "\"inf\"" : "\"-inf\"";
    }
    char digits[32];
    // Seventeen significant digits let a reader get the same double back: 0.1 is written
    // 0.10000000000000001.
    std::snprintf(digits, sizeof digits, "%.17g", value);
    return digits;
}

// Needs four fields in the order build, mode, separator, expression; main checks the count before
// it calls.
std::string Answer(const std::vector<std::string>& fields) {
    evalcalc::Settings settings;
    settings.build = fields[0] == "second" ? evalcalc::Build::Second : evalcalc::Build::First;
    settings.decimalSeparator = fields[2];
    evalcalc::Context context(settings);
    const evalcalc::Outcome outcome = context.Evaluate(fields[3], fields[1] != "showing");

    std::string name;
    std::string description;
    // A code that has no row leaves name and description empty.
    for (const evalcalc::CodeDescription& row : evalcalc::CodeDescriptions()) {
        if (static_cast<int>(row.code) == outcome.code) {
            name = row.name;
            description = row.description;
        }
    }
    std::string answer = "{\"code\":" + std::to_string(outcome.code) + ",\"name\":" + Quoted(name) +
                         ",\"description\":" + Quoted(description) +
                         ",\"text\":" + Quoted(outcome.text) +
                         ",\"value\":" + (outcome.Ok() ? Number(outcome.value) : "null") +
                         ",\"raw\":" + Quoted(std::isnan(outcome.value) ? "NaN" : "") +
                         ",\"ok\":" + (outcome.Ok() ? "true" : "false") + ",\"boxes\":[";
    for (std::size_t i = 0; i < outcome.boxes.size(); ++i) {
        const evalcalc::Box& box = outcome.boxes[i];
        answer += (i == 0 ? "[" : ",[") + Quoted(evalcalc::BoxKindName(box.kind)) + "," +
                  Quoted(box.text) + "]";
    }
    answer += "],\"fault\":" + (outcome.faultEscaped ? Quoted(outcome.faultMessage) : "null");
    // C++ has no "none" either: a value that is not a number is NaN.
    std::vector<std::string> broken;
    if (!outcome.Ok() && !std::isnan(outcome.value)) {
        broken.emplace_back("the value of an outcome that is no number is not NaN");
    }
    if (!outcome.faultEscaped && !outcome.faultMessage.empty()) {
        broken.emplace_back("a fault message without a fault");
    }
    answer += ",\"broken\":[";
    for (std::size_t i = 0; i < broken.size(); ++i) {
        answer += (i == 0 ? "" : ",") + Quoted(broken[i]);
    }
    return answer + "]}";
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        // Splits at the first three tabs only; whatever follows is the expression, further tabs
        // included. A line with two tabs yields three fields and gets the fixed "broken" answer
        // without reaching Answer.
        for (std::size_t tab;
             fields.size() < 3 && (tab = line.find('\t', start)) != std::string::npos;
             start = tab + 1) {
            fields.push_back(line.substr(start, tab - start));
        }
        fields.push_back(line.substr(start));
        std::cout << (fields.size() == 4 ? Answer(fields)
                                         : "{\"broken\":[\"the case could not be evaluated\"]}")
                  << '\n';
    }
    // Flushing first lets a failed write show in the stream state, which decides the exit code.
    std::cout.flush();
    return std::cout ? 0 : 1;
}
