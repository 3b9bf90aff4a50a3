#pragma once

#include "features/arcade/rocket_mission/rocket_mission_model.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/arcade/hub/platform/presentation/arcade_copy.h"

class QAbstractButton;
class QLabel;

// What the rocket mission reads from the arguments it is launched with.
struct RocketLaunch
{
    QString level;
    QString language;
    QString storyId;
    // The learner's display name ("name", else "screen_name"); empty without one.
    QString studentName;
    // The learner slug a result row is saved under; empty: nothing is saved.
    QString studentSlug;

    // A "student" value that is not an object counts as no student.
    static RocketLaunch read(const QJsonObject &arguments);
};

// The built-in story file of a level: "assets/VLAK<level>/<STORY>.TXT" for Afrikaans ("af…"),
// else "assets/LEVEL<level>/<STORY>.TXT". The story id loses ".txt" and ".TXT" (exactly those
// spellings) and is upper-cased.
QString buildStoryPath(const QString &level, const QString &language, const QString &storyId);

// The story's text from the built-in assets only, "\r\n" as "\n", trimmed; the empty text when it
// cannot be read.
QString loadStoryText(const QString &language, const QString &level, const QString &storyId);

// Runs of ASCII letters, Latin-1 letters (U+00C0..U+00FF), digits and straight apostrophes.
QStringList storyWords(const QString &text);

// Writes the result row of a finished mini-mission for the learner the arguments name. Nothing
// without a learner slug; a failure is logged and goes no further.
QCoro::Task<> saveMissionResult(QJsonObject arguments, RocketMissionResult result, RocketMission mission);

// A mission's name as it is shown, in the language of `copy`; the mission and its saved results
// keep the English name.
QString missionTitleShown(MissionType type, const ArcadeCopy &copy);
// A built-in sector's name or description as it is shown, in the language of `copy`; any other
// text as it is.
QString sectorTextShown(const QString &english, const ArcadeCopy &copy);

// `label` (`button`) shows the arcade table's `key` in its page's language, now and again after
// each change: the pages are built before they are placed.
void missionSays(QLabel *label, const char *key, ArcadeCopy::Values values = {});
void missionSays(QAbstractButton *button, const char *key);
