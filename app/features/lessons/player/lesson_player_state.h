#pragma once

#include "core/async.h"
#include "features/rewards/ledger/rewards/lesson_finish_failure.h"
#include "features/rewards/ledger/rewards/lesson_reward_session.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QHash>

// What one open lesson player knows for its whole run: the learner record, the effective lesson
// settings and the progress inputs. One record per player; every part of the player reads and
// writes this record.
struct LessonPlayerState
{
    // The learner record used for the run.
    QVariantMap student;
    // The learner's slug or student number the player was opened with.
    QString studentId;
    // The launch has been started; it runs once per player.
    bool launched = false;
    // The launch has not finished; the player shows its loading view.
    bool loading = true;
    bool isDoAtHome = false;
    // Non-empty (trimmed) means the lesson is a home task.
    std::optional<QString> homeTaskId;

    QString language;
    QString level;
    std::optional<QString> story;
    std::optional<QString> storyLabel;
    // "word", "line" or "full".
    QString readingMode = QStringLiteral("full");
    // Story text, questions and spelling file of a centre story.
    std::optional<QString> txtPath;
    std::optional<QString> bgpPath;
    std::optional<QString> splPath;

    int readingWpm = 0;
    int perceptReadingWpm = 0;
    int spellingMs = 0;
    int perceptSpellingMs = 0;
    int perceptSpellingAdvMs = 0;
    int practiceSpellingMs = 0;
    std::optional<QString> perceptReadingStory;
    std::optional<QString> perceptSpellingFile;
    std::optional<QString> perceptSpellingAdvFile;

    QString ticketGroup = QStringLiteral("1");
    int ticketSpeedMs = 2000;
    QString ticketMode = QStringLiteral("words");
    bool ticketSelected = false;

    bool narrationEnabled = false;
    QString narrationLanguage = QStringLiteral("en-ZA");
    int preferredWpm = 120;

    // The application's last lifecycle state was "resumed".
    bool appInForeground = true;
    // A section start runs, from the tap until its completion is saved.
    bool launchingSection = false;
    // The lesson finish runs.
    bool finishing = false;
    // The stage the finish reached last; a failure names it. Not reset when a finish ends.
    LessonFinishStage finishStage = LessonFinishStage::progress;
    // The service refused the lesson's assignment; the next reward preparation refreshes the
    // launch data first.
    bool launchRefreshNeeded = false;
    // What the finish says about a lesson without a reward session.
    std::optional<QString> rewardNote;
    // Section key → the feedback of the section's running or receipted confirmation.
    QHash<QString, SectionRewardFeedback> pendingSectionFeedback;

    // The lesson's parsed section selection; none means no selection.
    std::optional<QStringList> lessonSections;

    // Copies of the launch arguments (possibly replaced by route arguments).
    std::optional<QString> franchiseId;
    std::optional<QString> assignmentDay;
    std::optional<QString> assignmentSlot;
    // When the player was created.
    QDateTime lessonStartedAt;
    // The home task's completion reached the backend (in this or an earlier finish).
    bool doAtHomeSubmitted = false;
    // Section results of the run, by section.
    QVariantMap sectionReviewDetails;

    // Bumped by every cloud settings merge; a merge applies only while it holds its own value.
    quint64 settingsRefreshGeneration = 0;
    // The launch settings merge (ends when it ends or times out) and the centre story file lookup.
    std::optional<SharedResult<>> launchRefresh;
    std::optional<SharedResult<>> centreStoryFilesLoad;
    bool preparingReward = false;
    // The learner chose practice without rewards.
    bool practiceOnly = false;
    std::optional<LessonRewardSession> rewardSession;

    // The first non-blank of the record's "slug", "student_slug", "studentNumber" and the student id,
    // trimmed; else empty.
    QString resolvedStudentSlug() const;
    // `storyLabel` when non-empty, else `story`, else "Not set".
    QString displayStory() const;

    bool operator==(const LessonPlayerState &other) const = default;
};
