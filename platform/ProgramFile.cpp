#include "platform/ProgramFile.h"

#include <filesystem>
#include <system_error>

namespace evalcalc {

std::string ProgramFilePath() {
    std::error_code error;
    const std::filesystem::path path = std::filesystem::canonical("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string ProgramFileName() {
    const std::string path = ProgramFilePath();
    return path.substr(path.find_last_of('/') + 1);
}

}  // namespace evalcalc
