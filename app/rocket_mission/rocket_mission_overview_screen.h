/*
 * Declares a widget that takes a JSON object at construction and exposes it read-only, also as a
 * constant Qt property.
 */
#pragma once

#include <QWidget>
#include <QJsonObject>

// The rocket mission overview.
class RocketMissionOverviewScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QJsonObject arguments READ arguments CONSTANT)
public:
    explicit RocketMissionOverviewScreen(QJsonObject arguments, QWidget *parent = nullptr);

    const QJsonObject &arguments() const { return m_arguments; }

private:
    QJsonObject m_arguments;
};
