#pragma once

#include <QWidget>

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

    ArcadePlatformScreenState &m_state;

private:
    QVBoxLayout *m_column = nullptr;
};
