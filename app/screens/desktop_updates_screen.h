#pragma once

#include <QWidget>

class DesktopUpdatesScreenController;
class QLabel;
class QPushButton;
class QToolButton;

// "About & updates": the installed version and the button that asks the host for an update check.
class DesktopUpdatesScreen : public QWidget
{
    Q_OBJECT
public:
    // `controller` null: one over the app's bus and this build's package information. The screen
    // takes ownership.
    explicit DesktopUpdatesScreen(QWidget *parent = nullptr, DesktopUpdatesScreenController *controller = nullptr);

    DesktopUpdatesScreenController *controller() const { return m_controller; }
    QToolButton *backButton() const { return m_back; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void startCheck();
    void leave();

    DesktopUpdatesScreenController *m_controller;
    QToolButton *m_back;
    QLabel *m_version;
    QPushButton *m_checkButton;
    QLabel *m_message;
};
