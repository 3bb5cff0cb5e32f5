// Evaluates each argument in the second build, with the C++ interface, and
// shows the maths reports that the first build would put in boxes.
#include <evalcalc/evalcalc.hpp>
#include <iostream>

int main(int argc, char** argv) {
    evalcalc::Context context(evalcalc::Build::Second);
    context.SetDecimalSeparator(",");
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const evalcalc::Outcome outcome = context.Evaluate(argv[i]);
        std::cout << argv[i] << " -> " << outcome.text << " (code " << outcome.code << ")\n";
        for (const evalcalc::Box& box : outcome.boxes) {
            std::cout << "  box: " << box.text << '\n';
        }
        if (outcome.faultEscaped) {
            std::cout << "  fault: " << outcome.faultMessage << '\n';
        }
        failed |= outcome.code != 0 || outcome.faultEscaped;
    }
    return failed;
}
