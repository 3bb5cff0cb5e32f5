#pragma once

#include <QCoreApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/FuzzCheck.h"

namespace evalcalc::fuzz {

// The file a target writes each input to, for code that reads files; one per
// process, removed at exit. In memory where the system has a tmpfs: every
// input is written and read back several times, and opening a file on disk
// costs more than the reading. Call after the application object exists.
inline const std::string& ScratchFile(const char* stem) {
    static const std::string path = [stem] {
        const QString folder =
            QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
        return (folder + "/" + stem + "-" + QString::number(QCoreApplication::applicationPid()) +
                ".wav")
            .toStdString();
    }();
    static const int removedAtExit = std::atexit([] { std::remove(path.c_str()); });
    static_cast<void>(removedAtExit);
    return path;
}

inline void WriteScratchFile(const std::string& path, std::string_view input) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(input.data(), static_cast<std::streamsize>(input.size()));
    Require(static_cast<bool>(file), "the sound file can be written", input);
}

}  // namespace evalcalc::fuzz
