#pragma once

#include "features/rewards/ledger/rewards/lesson_reward_session.h"
#include "features/rewards/ledger/rewards/section_reward_feedback.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class LessonRewardJournal;

// The lesson player's submission of one finished section for its reward.
using SectionSubmitAction = std::function<QCoro::Task<SectionRewardFeedback>()>;

// One assessed lesson section bound to the reward session that issued its assessment. The section
// gets its content only through the attempt, which proves the built-in file is the one the
// assessment was issued for; it journals every first answer before the answer counts, and submits
// the section once, as soon as the last answer is stored (also after a crash or a failed
// submission, through restore()). Every step stops with SessionChangedError once the
// signed-in reward scope is no longer the session's owner.
//
// Copies share one attempt; work still running when the last copy goes finishes on its own.
class SpellingRewardAttempt
{
public:
    // The bytes of a built-in asset by its key; throws when there is none.
    using AssetLoader = std::function<QByteArray(const QString &key)>;

    static const QString kLegacyAssetsKey; // "assets/rewards/spelling_legacy_assets.json"
    static const QString kLegacyAssetsFormat; // "spelling-legacy-assets-v1"
    static const QString kFileDiffers;

    // The session must hold an issued assessment for `module`. Nothing is read here. `journal`
    // must outlive the attempt's work; an unset loader reads the built-in bundle.
    SpellingRewardAttempt(LessonRewardJournal &journal, SectionSubmitAction onSubmit, LessonRewardSession session,
                          QString slug, QString module = QStringLiteral("spelling"), AssetLoader loadAsset = {});

    const QString &module() const;
    // The issued assessment of the section.
    QVariantMap key() const;
    // What the submission gave; none until the section was submitted.
    std::optional<SectionRewardFeedback> feedback() const;
    bool isSubmitted() const;

    // The issued file as text, proven against the issued digest.
    QCoro::Task<QString> loadText();
    // The words (or ticket letters) to play, in order.
    QCoro::Task<QStringList> loadWords();
    // The answers already journalled, in question order; submits when they are complete.
    QCoro::Task<QStringList> restore();
    // Journals the first answer of question `index` (from 0); submits after the last one.
    QCoro::Task<> record(qint64 index, QString answer);
    // Journals the reading choices of the whole round and submits.
    QCoro::Task<> recordReadingRound(QStringList choices);
    // Submits the section at most once successfully; concurrent callers share one run.
    QCoro::Task<> submitOriginal();

private:
    struct State;

    static QCoro::Task<> checkScope(std::shared_ptr<State> state);
    static QCoro::Task<> submit(std::shared_ptr<State> state);
    static QCoro::Task<> runSubmission(std::shared_ptr<State> state, SharedResult<> result);
    static QCoro::Task<QString> text(std::shared_ptr<State> state);
    static QCoro::Task<QStringList> words(std::shared_ptr<State> state);
    static QCoro::Task<QStringList> restoreAnswers(std::shared_ptr<State> state);
    static QCoro::Task<> recordAnswer(std::shared_ptr<State> state, qint64 index, QString answer);
    static QCoro::Task<> recordRound(std::shared_ptr<State> state, QStringList choices);

    std::shared_ptr<State> m_state;
};

// Route arguments carry the attempt of an assessed section.
Q_DECLARE_METATYPE(SpellingRewardAttempt)
