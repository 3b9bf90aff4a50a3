#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

// Shown when the session could not be loaded after sign-in: the reason, a retry, the way back to
// sign-in, and a reset of the saved sign-in.
class PostLoginErrorScreen : public QWidget
{
    Q_OBJECT
public:
    using RetryAction = std::function<QCoro::Task<>()>;

    static const QString kTitle;
    static const QString kHeading;

    PostLoginErrorScreen(QString message, RetryAction retry, QWidget *parent = nullptr);

    const QString &message() const { return m_message; }

private:
    static QCoro::Task<> resetSavedSignIn(QPointer<QWidget> page);

    QString m_message;
    RetryAction m_retry;
};
