#pragma once

#include <QWidget>

class NavigatorKey;

// Sits between the root scope and the root application. When the session authority ends the
// session it resets the screens' session record and leaves for sign-in, or for the player
// reconnect screen when the ended credential was a child's player credential. It acts after
// the authority's notice has returned, never inside it.
class KestrovaSessionBoundary : public QWidget
{
    Q_OBJECT
public:
    // Shows `child` unchanged and takes ownership of it.
    KestrovaSessionBoundary(NavigatorKey &navigatorKey, QWidget *child, QWidget *parent = nullptr);

private:
    void authorityChanged();
    void sessionEndedAfterFrame();

    NavigatorKey &m_navigatorKey;
};
