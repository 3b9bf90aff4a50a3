#pragma once

#include <QJsonObject>
#include <QWidget>

class QPushButton;

// The rocket mission's entry: welcomes the learner, builds the sectors for their level, language
// and story after the first frame, and opens the sector list.
class RocketMissionOverviewScreen : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QJsonObject arguments READ arguments CONSTANT)
public:
    explicit RocketMissionOverviewScreen(QJsonObject arguments, QWidget *parent = nullptr);

    const QJsonObject &arguments() const { return m_arguments; }

private:
    void bootstrapSectors();
    void refreshButton();
    void openSectors();

    QJsonObject m_arguments;
    QPushButton *m_start = nullptr;
};
