#pragma once

#include <QString>
#include <QWidget>

// The fixed page a route shows when its arguments cannot open its screen.
class RouteMessagePage : public QWidget
{
    Q_OBJECT
public:
    // An empty title shows no header.
    RouteMessagePage(const QString &title, const QString &message, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const QString &message() const { return m_message; }

private:
    QString m_title;
    QString m_message;
};
