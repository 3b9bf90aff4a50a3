#pragma once

#include <QMainWindow>

// The program's main window, made before anything of the application is loaded: the app's view
// takes its central place once the app has started in it.
class MainHostWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainHostWindow(QWidget *parent = nullptr);
};
