// Shared entry point of every test executable: one QApplication (offscreen under ctest) so that
// widget and event-loop tests can run in any suite.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Keep every test's data files and logs out of the user's real data folder.
    QTemporaryDir data_home;
    if (data_home.isValid()) {
        qputenv("KESTRAVA_DATA_DIR", data_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("VANTRELAPP_DATA_DIR", data_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_DATA_HOME", data_home.filePath(QStringLiteral("xdg")).toUtf8());
        // Without one Qt makes /tmp/runtime-<user> and leaves it there.
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            const QString runtime = data_home.filePath(QStringLiteral("runtime"));
            if (QDir().mkdir(runtime)) {
                QFile::setPermissions(runtime,
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
                qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
            }
        }
    }
    qunsetenv("KESTRAVA_PORTABLE_DATA");
    qunsetenv("VANTRELAPP_PORTABLE_DATA");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
