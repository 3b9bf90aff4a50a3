#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>

class PostLoginRouterController;
class QLabel;
class QProgressBar;
class QPushButton;

// The landing page of a family account restored from its identity token alone: finds out who the
// account is, lets an affiliated account without a username pick one, and opens the parent
// dashboard. When it cannot, it says why and offers to retry or to go back to sign-in.
class PostLoginRouter : public QWidget
{
    Q_OBJECT
public:
    explicit PostLoginRouter(QString token, QWidget *parent = nullptr,
                             std::chrono::milliseconds meLimit = std::chrono::milliseconds(12000));

    PostLoginRouterController *controller() const { return m_controller; }

private:
    void render();
    static QCoro::Task<bool> pickUsername(QPointer<PostLoginRouter> page);
    static QCoro::Task<> returnToLogin(QPointer<PostLoginRouter> page, bool full);

    PostLoginRouterController *m_controller;
    QProgressBar *m_progress = nullptr;
    QWidget *m_panel = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_primary = nullptr;
};
