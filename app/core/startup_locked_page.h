#pragma once

#include <QWidget>

class QPushButton;

// The whole app while Kid Mode could not shield the parent's account: a lock, an explanation and
// Retry, which runs the start-up again.
class StartupLockedPage : public QWidget
{
    Q_OBJECT
public:
    explicit StartupLockedPage(QWidget *parent = nullptr);

    static const QString kTitle;
    static const QString kMessage;
    static const QString kRetry;

    bool retrying() const { return m_retrying; }

Q_SIGNALS:
    // Once per page: the button stays disabled until a new start-up run replaces the page.
    void retryRequested();

private:
    void retry();

    QPushButton *m_retryButton = nullptr;
    bool m_retrying = false;
};
