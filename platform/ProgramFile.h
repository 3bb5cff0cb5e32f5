#pragma once

#include <string>

namespace evalcalc {

// The program's own file as the kernel reports it (/proc/self/exe), with every
// symbolic link resolved: a program started through a link still finds its
// sound library and its Sounds folder beside the real file.
std::string ProgramFilePath();

// The program's file name without its folder ("eval", "calculator-b").
std::string ProgramFileName();

}  // namespace evalcalc
