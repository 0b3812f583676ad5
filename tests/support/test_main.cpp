// Shared entry point of every test executable: one QApplication (offscreen under ctest) so that
// widget and event-loop tests can run in any suite.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSize>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "support/screen_runs.h"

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
        // Qt's own file dialogs keep their last folder and layout there.
        qputenv("XDG_CONFIG_HOME", data_home.filePath(QStringLiteral("xdg-config")).toUtf8());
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
    // A test run again on a screen of a given size (support/screen_runs.h) gets it as the offscreen
    // platform's only screen; the option goes on the command line, so no program it starts
    // inherits it.
    std::vector<char*> args(argv, argv + argc);
    QByteArray platform_flag("-platform");
    QByteArray platform;
    const std::optional<QSize> screen = test_support::test_screen_size();
    if (screen && qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen") && data_home.isValid()) {
        QFile config(data_home.filePath(QStringLiteral("screen.json")));
        if (config.open(QIODevice::WriteOnly) &&
            config.write(test_support::offscreen_screen_configuration(*screen)) > 0 && config.flush()) {
            platform = "offscreen:configfile=" + QFile::encodeName(config.fileName());
            args.push_back(platform_flag.data());
            args.push_back(platform.data());
        }
    }
    int app_argc = static_cast<int>(args.size());
    args.push_back(nullptr);
    QApplication app(app_argc, args.data());
    ::testing::InitGoogleTest(&app_argc, args.data());
    return RUN_ALL_TESTS();
}
