#pragma once

#include "features/arcade/hub/platform/arcade_platform_page.h"

#include <QWidget>

#include <functional>

class ArcadePlatformScreenState;
class QVBoxLayout;

// A hub page drawn afresh from the hub state whenever it changes; it keeps nothing of its own.
class ArcadeStatePage : public QWidget
{
    Q_OBJECT
public:
    ArcadeStatePage(ArcadePlatformScreenState &state, const QString &objectName, QWidget *parent = nullptr);

    void refresh();

protected:
    virtual void build(QVBoxLayout *column) = 0;
    // Call at the end of a subclass's constructor.
    void start();
    // An action that turns the hub to `page`; it does nothing once the hub state is gone.
    std::function<void()> goTo(ArcadePlatformPage page) const;

    ArcadePlatformScreenState &m_state;

private:
    QVBoxLayout *m_column = nullptr;
};
