/*
 * Carries a screen size from a running test to a child copy of the same test program and back. The
 * parent writes the size into the child's environment as text, and the child parses that text to
 * learn that it is the child. A test must ask for the size before it starts a rerun, or each child
 * would start another child.
 */
#include "support/screen_runs.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

namespace test_support {

namespace {

const char* const SCREEN_VARIABLE = "KESTRAVA_TEST_SCREEN";

}  // namespace

std::optional<QSize> test_screen_size()
{
    // Both anchors count: " 1366x768 " is trimmed and gives 1366 by 768, while "1366x" or an unset
    // variable gives nullopt.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QRegularExpressionMatch match = pattern.match(qEnvironmentVariable(SCREEN_VARIABLE).trimmed());
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return QSize(match.captured(1).toInt(), match.captured(2).toInt());
}

QByteArray offscreen_screen_configuration(QSize size)
{
    const QJsonObject screen{{"name", QStringLiteral("%1x%2").arg(size.width()).arg(size.height())},
                             {"x", 0},
                             {"y", 0},
                             {"width", size.width()},
                             {"height", size.height()}};
    return QJsonDocument(QJsonObject{{"screens", QJsonArray{screen}}}).toJson(QJsonDocument::Compact);
}

ScreenRun rerun_on_screen(QSize size)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (test == nullptr) {
        return {false, QStringLiteral("no test is running")};
    }
    // Starts from this process's own environment, so the child differs from it only in the two
    // variables set below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(SCREEN_VARIABLE), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter is the exact Suite.Name of the running test, so the child runs none of the
    // program's other plain tests.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
    if (!child.waitForStarted(10000)) {
        return {false, QStringLiteral("the test program did not start again: ") + child.errorString()};
    }
    child.waitForFinished(300000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    return {child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output};
}

}  // namespace test_support
