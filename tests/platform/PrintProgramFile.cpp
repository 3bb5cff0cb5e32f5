// Prints what a program learns about its own file, one item a line: the
// full name, the name without folder, and the key sound's path beside it.

#include <iostream>

#include "platform/ProgramFile.h"
#include "platform/PlayWave.h"

int main() {
    using namespace evalcalc;
    std::cout << ProgramFilePath() << '\n'
              << ProgramFileName() << '\n'
              << SoundPath("Sounds/flip.wav") << '\n';
}
