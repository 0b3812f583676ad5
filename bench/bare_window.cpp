// A bare Qt Widgets window in a program of its own, linked with Qt Widgets alone: a label and a
// table of 20 rows, the reference trader_path_bench sets the program's start over an empty
// journal against. Started as the program is (xcb platform, KESTRAVA_BENCH_MOMENTS naming a
// descriptor), it writes "painted <ns>" on the steady clock once its first paint has ended, and
// then waits to be ended.
#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QObject>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

namespace {

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, int fd)
    {
        out_.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle);
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, watched, [this] {
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                    std::chrono::steady_clock::now().time_since_epoch())
                                    .count();
                out_.write("painted " + QByteArray::number(static_cast<qint64>(ns)) + '\n');
            });
        }
        return false;
    }

private:
    QFile out_;
    bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.resize(1280, 860);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Journal. Review. Improve."), &window));
    auto* table = new QTableWidget(20, 5, &window);
    for (int row = 0; row < 20; ++row) {
        for (int column = 0; column < 5; ++column) {
            table->setItem(row, column,
                           new QTableWidgetItem(QStringLiteral("Row %1, column %2").arg(row + 1).arg(column + 1)));
        }
    }
    layout->addWidget(table);
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("KESTRAVA_BENCH_MOMENTS", &ok);
    FirstPaint watch(&window, ok ? fd : 2);
    window.show();
    return QApplication::exec();
}
