#pragma once

#include "core/values/lesson_sections.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

struct LessonPlayerState;
class PlayProgressState;

// What the lesson overview shows, derived from the player's state record and progress record at
// every rebuild. Widget-free so that every rule can be checked without a screen.

// One line of a section's details: "<label>: <value>". A kept line is always shown; any other is
// left out when its value is empty or "N/A".
struct LessonStatLine
{
    QString label;
    QString value;
    bool kept = false;
};

// The first of `keys` whose value in `record`, as trimmed text, is neither empty nor "null" in any
// case; "N/A" when none has one.
QString lessonStatValue(const QVariantMap &record, const QStringList &keys);
// The shown lines, "<label>: <trimmed value>".
QStringList lessonStatsList(const QList<LessonStatLine> &lines);
// A score as a percentage: the trimmed text unchanged when it is empty, "N/A", already ends in "%"
// or is no number; otherwise the number with no decimals when whole, one otherwise, then "%".
QString lessonFormatPercent(const QString &value);
// The last part of a path split at runs of "/" and "\", trimmed; none for an empty path.
std::optional<QString> lessonFileName(const std::optional<QString> &path);
// "Word-by-word" for "word", "Line-by-line" for "line", "Full page" for anything else.
QString lessonReadingModeLabel(const QString &mode);
// "Afrikaans" for "af-ZA", "English (South Africa)" for anything else.
QString lessonNarrationLanguageLabel(const QString &language);
// "On • <language label> • <wpm> WPM", or "Off".
QString lessonNarrationText(const LessonPlayerState &state);
// The first word of the record's trimmed "name"; "Explorer" without one.
QString lessonFirstName(const QVariantMap &record);

// The sections the lesson plays, in the fixed order.
QList<LessonSection> lessonChosenSections(const LessonPlayerState &state);
// The details lines of one section's card.
QStringList lessonSectionStats(LessonSection section, const LessonPlayerState &state);

// A pill of the Lesson Setup card.
struct LessonSetupPill
{
    enum class Icon { language, story, reading, mode, perceptReading, spelling, perceptSpelling, narration, ticket };
    Icon icon;
    QString text;
};
QList<LessonSetupPill> lessonSetupPills(const LessonPlayerState &state, const QList<LessonSection> &chosen);

// The fixed texts of a section's card.
struct LessonStepText
{
    QString title;
    QString description;
    QString primaryLabel;
};
LessonStepText lessonStepText(LessonSection section);

// One section card of the overview.
struct LessonOverviewStep
{
    LessonSection section = LessonSection::eyes;
    int progressIndex = 0;
    // The 1-based place among the chosen sections.
    int number = 1;
    bool completed = false;
    LessonStepText text;
    QStringList stats;
};

// Everything the overview shows.
struct LessonOverviewModel
{
    // The avatar's learner: the record's "slug", else the player's.
    QString avatarKey;
    std::optional<QString> avatar;
    QString name;
    QString firstName;
    QString story;
    // "<language> • Level <level>".
    QString subtitle;
    int doneCount = 0;
    int total = 0;
    QList<LessonOverviewStep> steps;
    QList<LessonSetupPill> pills;
    // A section start or the finish runs: nothing else may start.
    bool locked = false;
    bool finishing = false;
    bool finishEnabled = false;
    bool arcadeUnlocked = false;
    bool arcadeEnabled = false;
    // The earnings counter's inputs.
    QString rewardSlug;
    QString sessionId;
};

LessonOverviewModel lessonOverviewModel(const LessonPlayerState &state, const PlayProgressState &progress);
// Sets the counts and the finish and arcade rules from the model's steps and flags: the arcade
// opens when every chosen section is done (none chosen is not done), at 180 XP from the last lesson
// or at two quests today, and only once the arcade hub is built (until then it stays locked).
void lessonOverviewApplyRules(LessonOverviewModel &model, qint64 lastXpEarned, qint64 questsCompletedToday);

// Whether the arcade hub is built rather than its bare page frame (the hub answers); a test may
// answer for it, none gives the answer back to the hub.
bool lessonArcadeHubBuilt();
void setLessonArcadeHubBuiltForTesting(std::optional<bool> built);
