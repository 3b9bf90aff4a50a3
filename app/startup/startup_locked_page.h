#pragma once

#include <QWidget>

class QPushButton;

// The whole app while start-up cannot go on: by default the page shown while Kid Mode could not
// shield the parent's account (a lock, an explanation and Retry, which runs the start-up again);
// the same page with its own icon, title and message when the data on the device cannot be used.
class StartupLockedPage : public QWidget
{
    Q_OBJECT
public:
    explicit StartupLockedPage(QWidget *parent = nullptr);
    StartupLockedPage(const QString &icon, const QString &title, const QString &message, QWidget *parent = nullptr);

    static const QString kTitle;
    static const QString kMessage;
    static const QString kRetry;
    static const QString kDatabaseTitle;

    bool retrying() const { return m_retrying; }

Q_SIGNALS:
    // Once per page: the button stays disabled until a new start-up run replaces the page.
    void retryRequested();

private:
    void retry();

    QPushButton *m_retryButton = nullptr;
    bool m_retrying = false;
};
