#include "platform/ProgramFile.h"

#include <climits>
#include <cstdlib>

namespace evalcalc {

// The C library's realpath rather than std::filesystem::canonical: the
// programs ask this at start, and the C++ library's path code would be
// about 190 KB more of it paged in for one answer.
std::string ProgramFilePath() {
    char resolved[PATH_MAX];
    if (realpath("/proc/self/exe", resolved) == nullptr) {
        return {};
    }
    return resolved;
}

std::string ProgramFileName() {
    const std::string path = ProgramFilePath();
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace evalcalc
