// The yardstick of bench_startup: a bare Qt Widgets main window of the program's size that paints
// once and exits. Linked against Qt Widgets only, so it costs what any Qt program costs to start.
#include "first_frame_stop.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    app.installEventFilter(new startup_bench::FirstFrameStop([&window](QWidget *painted) { return painted == &window; }, &app));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
