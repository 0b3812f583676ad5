// Shared entry point of every test executable: one QApplication (offscreen under ctest) so that
// widget and event-loop tests can run in any suite.
#include <QApplication>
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
    }
    qunsetenv("KESTRAVA_PORTABLE_DATA");
    qunsetenv("VANTRELAPP_PORTABLE_DATA");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
