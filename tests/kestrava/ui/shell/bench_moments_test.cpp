#include "kestrava/ui/shell/bench_moments.h"

#include "kestrava/ui/shell/launch_agreement_dialog.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using kestrava::LaunchAgreementDialog;
using kestrava::UiSettings;

namespace {

long long steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// KESTRAVA_BENCH_MOMENTS naming a pipe's end while the test runs; the watch it installs is ended
// before the pipe closes.
class MomentsPipe {
public:
    MomentsPipe()
    {
        if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) == 0) {
            qputenv("KESTRAVA_BENCH_MOMENTS", QByteArray::number(fds_[1]));
        }
    }
    ~MomentsPipe()
    {
        for (QObject* watch : installed_) {
            delete watch;
        }
        qunsetenv("KESTRAVA_BENCH_MOMENTS");
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    MomentsPipe(const MomentsPipe&) = delete;
    MomentsPipe& operator=(const MomentsPipe&) = delete;

    // Installs the watch and keeps what it added to the application.
    void install()
    {
        const QList<QObject*> before = qApp->children();
        kestrava::install_bench_moments(qApp);
        for (QObject* child : qApp->children()) {
            if (!before.contains(child)) {
                installed_ << child;
            }
        }
    }
    int installed() const { return installed_.size(); }

    // The lines written so far, each split into its words.
    std::vector<std::vector<std::string>> lines()
    {
        char buffer[4096];
        ssize_t n = 0;
        while ((n = ::read(fds_[0], buffer, sizeof buffer)) > 0) {
            text_.append(buffer, static_cast<size_t>(n));
        }
        std::vector<std::vector<std::string>> out;
        std::istringstream all(text_);
        for (std::string line; std::getline(all, line);) {
            std::istringstream words(line);
            std::vector<std::string> split;
            for (std::string word; words >> word;) {
                split.push_back(word);
            }
            out.push_back(split);
        }
        return out;
    }
    // The first line of `event`; empty when none was written.
    std::vector<std::string> first(const std::string& event)
    {
        for (const auto& line : lines()) {
            if (!line.empty() && line[0] == event) {
                return line;
            }
        }
        return {};
    }

private:
    int fds_[2] = {-1, -1};
    QList<QPointer<QObject>> installed_;
    std::string text_;
};

void run_events_until(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

}  // namespace

// The benches read the launch gate's paint, the key that accepts it and a button's click from the
// program's own moments, each "<event> <ns>" on the steady clock they read too; the gate's line
// names its centre on the screen, where the bench's key goes.
TEST(BenchMoments, TheGatesPaintAKeyAndAClickAreWrittenOnTheSteadyClock)
{
    MomentsPipe pipe;
    pipe.install();
    ASSERT_EQ(pipe.installed(), 1);
    const long long before = steady_ns();
    LaunchAgreementDialog gate(UiSettings{"dark_graphite", 1.0});
    gate.set_startup_update_prompt([](QWidget*) { return true; });
    gate.show();
    run_events_until([&] { return !pipe.first("gate_shown").empty(); });
    const std::vector<std::string> shown = pipe.first("gate_shown");
    ASSERT_EQ(shown.size(), 4u);
    const long long shown_ns = std::stoll(shown[1]);
    EXPECT_GE(shown_ns, before);
    EXPECT_LE(shown_ns, steady_ns());
    const QPoint centre = gate.mapToGlobal(gate.rect().center());
    EXPECT_EQ(std::stoi(shown[2]), centre.x());
    EXPECT_EQ(std::stoi(shown[3]), centre.y());

    // A key the button leaves goes on to the dialog, through the application's filters again:
    // still one key.
    auto* agree = gate.findChild<QPushButton*>(QStringLiteral("agreeButton"));
    ASSERT_NE(agree, nullptr);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(agree, &key);
    int keys = 0;
    for (const auto& line : pipe.lines()) {
        keys += !line.empty() && line[0] == "gate_key" ? 1 : 0;
    }
    EXPECT_EQ(keys, 1);

    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), agree->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(agree, &release);
    EXPECT_EQ(pipe.first("click").size(), 2u);
}

// Without the variable the program installs nothing: no watch, no timer, nothing written.
TEST(BenchMoments, NothingIsInstalledWithoutTheVariable)
{
    qunsetenv("KESTRAVA_BENCH_MOMENTS");
    const qsizetype before = qApp->children().size();
    kestrava::install_bench_moments(qApp);
    EXPECT_EQ(qApp->children().size(), before);
    qputenv("KESTRAVA_BENCH_MOMENTS", "not a descriptor");
    kestrava::install_bench_moments(qApp);
    EXPECT_EQ(qApp->children().size(), before);
    qunsetenv("KESTRAVA_BENCH_MOMENTS");
}
