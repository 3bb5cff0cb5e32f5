// Window tests run offscreen inside the programs' own application object, so
// that a fault escaping a handler reaches the application's error box as it
// does in the programs.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/Application.h"
#include "platform/MessageBoxes.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir runtimeDir;
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr && runtimeDir.isValid()) {
        QFile::setPermissions(runtimeDir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ExeOwner);
        setenv("XDG_RUNTIME_DIR", runtimeDir.path().toLocal8Bit().constData(), 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    evalcalc::Application application(argc, argv);
    // The title that the program "calculator" gets from its file name.
    application.SetTitle("Calculator");
    evalcalc::InstallRuntimeErrorBox();
    return RUN_ALL_TESTS();
}
