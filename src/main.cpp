// Program entry. A plain main window until the start-up sequence is built.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrava"));
    QMainWindow win;
    win.setWindowTitle(QStringLiteral("Kestrava - Journal. Review. Improve."));
    win.resize(1100, 720);
    win.show();
    return app.exec();
}
