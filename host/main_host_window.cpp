#include "main_host_window.h"

MainHostWindow::MainHostWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Kestrova"));
    resize(1280, 800);
    setMinimumSize(960, 640);
}
