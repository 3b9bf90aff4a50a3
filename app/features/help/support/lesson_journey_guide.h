#pragma once

#include "features/help/support/coachmark_runner.h"
#include "features/help/support/yarla_help_actions.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

// A chosen activity of a lesson as the guide needs it: its stored id ("reading") and its label
// ("Reading & Comprehension").
struct LessonJourneySection
{
    QString id;
    QString label;
};

// Makes a guide target exist, for example by scrolling the lesson's lazily built list to it.
using LessonJourneyReveal = std::function<QCoro::Task<>(CoachmarkTarget)>;

// The lesson screen's help list: a walkthrough of the screen ("header", "details", "finish",
// "arcade", "rewards"), then one short guide per chosen activity, in lesson order. `keys` maps
// those names and the activities' ids to their controls. A guide never starts, completes or
// scores an activity.
QList<YarlaScreenHelpAction> lessonJourneyHelpActions(QHash<QString, CoachmarkTarget> keys, LessonJourneyReveal reveal,
                                                      QList<LessonJourneySection> sections);

// The title and body of one activity's guide; empty for an unknown id.
struct LessonActivityGuideText
{
    QString title;
    QString body;
};
LessonActivityGuideText lessonActivityGuideText(const QString &sectionId);
