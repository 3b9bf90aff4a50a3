#pragma once

#include "features/family/presentation/kit/family_home_records.h"

#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// A child's home lesson: its state and a play or continue button that runs `start` only while
// the lesson is available and the device is neither offline nor busy.
class HomeLessonCard : public QWidget
{
    Q_OBJECT
public:
    HomeLessonCard(std::optional<QVariantMap> presentation, std::function<void()> start, bool offline, bool busy,
                   std::optional<LearningProviderIdentity> identity = std::nullopt, QWidget *parent = nullptr);

    QString stateText() const;
    // Null when the lesson cannot be played.
    QPushButton *startButton() const { return m_start; }

private:
    QLabel *m_state = nullptr;
    QPushButton *m_start = nullptr;
};
