// The yardstick of bench_startup: a bare Qt Widgets main window of the program's size. Linked
// against Qt Widgets only, so it costs what any Qt program costs to start; the probe bench_startup
// loads into it stops it at its first frame.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
