#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class LessonProgressStore;
class LessonSectionLaunches;
class LessonSectionStart;
class QWidget;
struct LessonPlayerState;

// What the writing prompt and the adjust dialogs need of the lesson player around them.
struct LessonWritingHooks
{
    // The player is still shown; every wait is followed by this check.
    std::function<bool()> isOpen;
    // The widget the dialogs open over; null opens them as windows of their own.
    std::function<QWidget *()> dialogParent;
};

// The writing section's prompt and the dialogs that come before practice spelling and the sight
// words: each is a launch operation of the section start. Works on the player's state record,
// steps, section start and launches, which must outlive it.
class LessonWritingAndAdjust : public QObject
{
    Q_OBJECT

public:
    LessonWritingAndAdjust(LessonPlayerState &state, LessonProgressStore &steps, LessonSectionStart &start,
                           LessonSectionLaunches &launches, LessonWritingHooks hooks, QObject *parent = nullptr);

    // The built-in spelling list of a story ("assets/LEVEL3/STORY12.SPL").
    static QString resolveSpellingAssetPath(const QString &language, const QString &level, const QString &story);
    // The sight-word files offered: the catalogue's non-blank names, the current file and the
    // language's default, once each, sorted ignoring case.
    static QStringList sightWordFiles(const QStringList &catalogue, const std::optional<QString> &current,
                                      const QString &language);

    // The lesson's words; empty when no list could be read. Never fails.
    QCoro::Task<QStringList> loadSpellingWords();

    QCoro::Task<bool> openWritingWordsPrompt();
    QCoro::Task<bool> openPracticeSpelling();
    QCoro::Task<bool> openPerceptSpellingAdvancedAdjustAndStart();
    // Keeps a sight-words choice in the player, its progress record and the learner's chosen files.
    QCoro::Task<> persistBabeLaunchSettings(QString file, int ms);

private:
    bool isOpen() const;
    bool isHomeTask() const;
    QWidget *dialogParent() const;

    LessonPlayerState &m_state;
    LessonProgressStore &m_steps;
    LessonSectionStart &m_start;
    LessonSectionLaunches &m_launches;
    LessonWritingHooks m_hooks;
};
