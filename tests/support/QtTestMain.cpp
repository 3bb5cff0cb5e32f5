// main() of the Qt test binaries: the real application object (its
// notify() is under test too) on the offscreen platform unless the caller
// chose another. Test discovery runs the binary at build time without the
// test's environment, hence the default here.

#include "tests/support/QtTestMain.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <utility>

namespace evalcalc::testing {

namespace {
std::function<void(Application&)>& SetUpStep() {
    static std::function<void(Application&)> step;
    return step;
}
}  // namespace

ApplicationSetUp::ApplicationSetUp(std::function<void(Application&)> step) {
    SetUpStep() = std::move(step);
}

}  // namespace evalcalc::testing

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray folder = QDir::tempPath().toLocal8Bit() + "/evalcalc-runtime";
        QDir().mkpath(QString::fromLocal8Bit(folder));
        QFile::setPermissions(QString::fromLocal8Bit(folder),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", folder);
    }
    ::testing::InitGoogleTest(&argc, argv);
    evalcalc::Application application(argc, argv);
    if (const auto& step = evalcalc::testing::SetUpStep()) {
        step(application);
    }
    return RUN_ALL_TESTS();
}
