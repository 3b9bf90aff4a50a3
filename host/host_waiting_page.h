#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The page the window opens with, before anything of the application is loaded: the sign-in
// screen's waiting page as the app draws it (the family backdrop, a busy indicator above the
// line "Checking your saved sign-in…", the family colours and text font), so that the app's own
// page takes its place without a visible change. When the application cannot be loaded it says
// why instead.
class HostWaitingPage : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *kObjectName = "host-waiting-page";

    explicit HostWaitingPage(QWidget *parent = nullptr);

    // The busy indicator goes and `message` takes the line's place.
    void showFailure(const QString &message);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QProgressBar *m_spinner = nullptr;
    QLabel *m_line = nullptr;
};
