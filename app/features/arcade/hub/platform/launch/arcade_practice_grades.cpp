/*
 * Decides at which content grade or difficulty tier a game is practised and hands out the matching
 * ladder store. The school grade, the confirmed track and a saved choice flow through
 * earningGrade() and selected() into progress(), while choices() limits what choose() accepts.
 * syncConfirmed() brings in the server's track, points the saved choices at it when it changes and
 * merges the server's ladder. Apart from the student record, all of this lives in journal
 * checkpoints: the track per game, the choice per game and language, and the evidence also per
 * grade.
 */
#include "features/arcade/hub/platform/launch/arcade_practice_grades.h"

#include "features/arcade/hub/factory/factory_catalogue_api.h"
#include "features/arcade/hub/platform/arcade_profile.h"
#include "features/arcade/hub/platform/launch/arcade_launch_games.h"
#include "features/arcade/hub/platform/models/arcade_game_session.h"
#include "core/app_exception.h"
#include "core/clock.h"
#include "features/rewards/ledger/rewards/arcade_cloud_session.h"
#include "core/utils/exact_json.h"
#include "core/utils/uri_component.h"

#include <QVariantList>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// Both ends of the range are allowed. A value outside it gives none and is not pulled to the
// nearest end, and the comparison is done in 64 bits before narrowing to int.
std::optional<int> gradeIn(const QVariant &value, int low, int high)
{
    if (!ExactJson::isInteger(value) || value.toLongLong() < low || value.toLongLong() > high)
        return std::nullopt;
    return int(value.toLongLong());
}

// A missing grade is written as an explicit null, which selected() accepts as a match when the
// student still has no usable school grade.
QVariant gradeOrNull(std::optional<int> grade)
{
    return grade ? QVariant(qlonglong(*grade)) : QVariant::fromValue(nullptr);
}

QVariantList gradeList(const QList<int> &values)
{
    QVariantList list;
    for (const int value : values)
        list.append(qlonglong(value));
    return list;
}

// Drops entries from the front, where the oldest are, as new ones are appended: 7 entries with 5
// kept loses the first 2. A shorter list comes back unchanged.
QVariantList keepLast(QVariantList list, qsizetype kept)
{
    if (list.size() > kept)
        list = list.mid(list.size() - kept);
    return list;
}

// std::unique removes only neighbouring duplicates, so the sort has to come first: 5, 3, 5 becomes
// 3, 5.
QList<int> uniqueGrades(QList<int> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

} // namespace

ArcadePracticeGrades::ArcadePracticeGrades(ArcadePlatformStore journal, QVariantMap studentRecord)
    : m_journal(std::move(journal)), m_studentRecord(std::move(studentRecord))
{
}

// The name has no language, so one confirmed track serves the game in every language.
QString ArcadePracticeGrades::confirmedName(const QString &gameId)
{
    return QStringLiteral("arcade_confirmed_track_v3_") + gameId;
}

// evidenceName() and availabilityName() are built on this name, so a change here moves all three
// kinds of record away from what is already saved.
QString ArcadePracticeGrades::choiceName(const QString &gameId, const QString &language)
{
    return QStringLiteral("arcade_practice_grade_v1_") + gameId + QLatin1Char('_') + language;
}

QString ArcadePracticeGrades::evidenceName(const QString &gameId, const QString &language, int grade)
{
    return choiceName(gameId, language) + QStringLiteral("_evidence_") + QString::number(grade);
}

QString ArcadePracticeGrades::availabilityName(const QString &gameId, const QString &language, int grade)
{
    return evidenceName(gameId, language, grade) + QStringLiteral("_availability");
}

// None for a game without grades, and also for a school grade outside 1 to 10, which is not moved
// to the nearest allowed one.
std::optional<int> ArcadePracticeGrades::baseGrade(const QString &gameId) const
{
    if (!arcade_launch_games::isGradeGame(gameId))
        return std::nullopt;
    const std::optional<int> grade = ArcadeProfile::schoolGrade(m_studentRecord);
    if (!grade || *grade < 1 || *grade > 10)
        return std::nullopt;
    return grade;
}

// The number is a grade for grade games and a difficulty tier for the others. No checkpoint, or
// one without "current", means nothing is confirmed yet, but a value that is there and unusable
// throws.
QCoro::Task<std::optional<int>> ArcadePracticeGrades::confirmedTrack(QString gameId) const
{
    const std::optional<QVariantMap> stored = co_await m_journal.factoryCheckpoint(confirmedName(gameId));
    if (!stored || !stored->contains(QStringLiteral("current")))
        co_return std::nullopt;
    const QVariant current = stored->value(QStringLiteral("current"));
    // The limit of a million keeps the narrowing to int exact. It is no grade check; the range 1
    // to 10 is not enforced here.
    if (!ExactJson::isInteger(current) || std::abs(current.toLongLong()) > 1000000)
        throw FormatException(kInvalidTrack);
    co_return int(current.toLongLong());
}

QCoro::Task<std::optional<int>> ArcadePracticeGrades::earningGrade(QString gameId) const
{
    if (!arcade_launch_games::isGradeGame(gameId))
        co_return std::nullopt;
    const std::optional<int> base = baseGrade(gameId);
    const std::optional<int> confirmed = co_await confirmedTrack(gameId);
    // The higher of the two wins: school grade 4 with confirmed track 6 gives 6, and with
    // confirmed track 3 it stays 4. With just one of them, that one is used.
    if (base && confirmed)
        co_return std::max(*base, *confirmed);
    co_return base ? base : confirmed;
}

QCoro::Task<int> ArcadePracticeGrades::challengeTier(QString gameId) const
{
    co_return(co_await confirmedTrack(gameId)).value_or(1);
}

// Starts from the earning grade and lets a saved choice replace it. Without an earning grade, as
// for games that have no grades, the choice is not even read.
QCoro::Task<std::optional<int>> ArcadePracticeGrades::selected(QString gameId, QString language) const
{
    const std::optional<int> earning = co_await earningGrade(gameId);
    if (!earning)
        co_return std::nullopt;
    const std::optional<QVariantMap> choice = co_await m_journal.factoryCheckpoint(choiceName(gameId, language));
    if (choice) {
        const QVariant school = choice->value(QStringLiteral("schoolGrade"));
        const std::optional<int> base = baseGrade(gameId);
        // A choice holds only for the school grade it was made under. If grade 5 was chosen at
        // school grade 3 and the student is now in grade 4, the saved 3 no longer matches and the
        // earning grade applies again.
        const bool sameSchoolGrade = base ? (ExactJson::isInteger(school) && school.toLongLong() == *base)
                                          : (!school.isValid() || ExactJson::isNull(school));
        const std::optional<int> chosen = gradeIn(choice->value(QStringLiteral("selected")), 1, 10);
        if (sameSchoolGrade && chosen)
            co_return chosen;
    }
    co_return earning;
}

// The school grade is always offered; the earning grade stands in only when there is none. A
// confirmed track above the school grade therefore appears through the saved "unlocked" list,
// where syncConfirmed() puts it.
QCoro::Task<QList<int>> ArcadePracticeGrades::choices(QString gameId, QString language) const
{
    std::optional<int> grade = baseGrade(gameId);
    if (!grade)
        grade = co_await earningGrade(gameId);
    if (!grade)
        co_return QList<int>();
    QList<int> grades{*grade};
    if (const std::optional<QVariantMap> choice = co_await m_journal.factoryCheckpoint(choiceName(gameId, language))) {
        const QVariant unlocked = choice->value(QStringLiteral("unlocked"));
        if (unlocked.typeId() == QMetaType::QVariantList) {
            // Unusable entries are skipped one by one. The list is read without comparing the
            // saved school grade, so unlocked grades outlast a change of school grade.
            for (const QVariant &entry : unlocked.toList()) {
                if (const std::optional<int> value = gradeIn(entry, 1, 10))
                    grades.append(*value);
            }
        }
    }
    co_return uniqueGrades(grades);
}

QCoro::Task<ArcadeLaunchProgressStore> ArcadePracticeGrades::progress(QString gameId, QString language) const
{
    const std::optional<int> track = co_await selected(gameId, language);
    // Games without tiers use tier 1, the same value a finished game without a tier metric is
    // taken to have.
    const int tier = arcade_launch_games::isTierGame(gameId) ? co_await challengeTier(gameId) : 1;
    co_return ArcadeLaunchProgressStore(m_journal, track, tier, language);
}

QCoro::Task<> ArcadePracticeGrades::availability(QString gameId, QString language, int grade, bool available) const
{
    co_await m_journal.saveFactoryCheckpoint(availabilityName(gameId, language, grade),
                                             QVariantMap{{QStringLiteral("available"), available},
                                                         {QStringLiteral("at"), qlonglong(Clock::nowMs())}});
}

// Adds a finished game to the evidence of the grade it was played at, which need not be the
// selected one. Games of another player, without a valid grade or stage, or without attempts are
// left out silently; the attempts test also protects the division below.
QCoro::Task<> ArcadePracticeGrades::record(ArcadeGameSession game) const
{
    const std::optional<qint64> grade = ArcadeLaunchProgress::wholeMetric(game, QStringLiteral("contentGrade"));
    const std::optional<ArcadeStage> played = ArcadeLaunchProgress::playedStage(game);
    if (!grade || *grade < 1 || *grade > 10 || game.playerId() != m_journal.playerKey() || !played
        || game.attempts() < 1)
        co_return;
    const ArcadeStage stage = *played;

    // A game not marked as matching its grade still enters the evidence, but with accuracy 0 and
    // without clearing its stage.
    const bool matched = ArcadeLaunchProgress::wholeMetric(game, QStringLiteral("gradeMatched")) == std::optional<qint64>(1);
    double accuracy = 0.0;
    if (matched) {
        accuracy = game.accuracy().value_or(double(game.correct()) / double(game.attempts()));
        if (!std::isfinite(accuracy))
            accuracy = 0.0;
    }
    const bool clears = matched && ArcadeLaunchProgress::completionPassed(game);
    const qint64 endedAt =
        std::chrono::duration_cast<std::chrono::milliseconds>(game.completedAt().time_since_epoch()).count();
    const QString sessionId = game.sessionId();
    const QString key = stage.key();

    co_await m_journal.updateFactoryCheckpoint(
        evidenceName(game.gameId(), game.language(), int(*grade)),
        [sessionId, endedAt, accuracy, clears, key](std::optional<QVariantMap> current) -> QCoro::Task<QVariant> {
            QVariantMap record = current.value_or(QVariantMap());
            QVariantList seen = record.value(QStringLiteral("seen")).toList();
            QVariantList recent = record.value(QStringLiteral("recent")).toList();
            QVariantList passed = record.value(QStringLiteral("passed")).toList();
            const qint64 latestAt = record.value(QStringLiteral("latestAt"), qlonglong(0)).toLongLong();
            // A game counts once, and not after a later one has been recorded. The time test backs
            // up the id test: "seen" is trimmed, so an old id may be gone from it, but that game
            // still ended before "latestAt". Equal times are let through.
            if (seen.contains(QVariant(sessionId)) || endedAt < latestAt)
                co_return record;
            seen.append(sessionId);
            recent.append(QVariantMap{{QStringLiteral("id"), sessionId}, {QStringLiteral("accuracy"), accuracy}});
            // This list is not trimmed; taking each stage key once is what bounds it.
            if (clears && !passed.contains(QVariant(key)))
                passed.append(key);
            record.insert(QStringLiteral("seen"), keepLast(seen, kSeenKept));
            record.insert(QStringLiteral("latestAt"), endedAt);
            record.insert(QStringLiteral("recent"), keepLast(recent, kRecentKept));
            record.insert(QStringLiteral("passed"), passed);
            // A newly counted game clears the mark set by keepPractising(). A repeated or older
            // game returned above and leaves it as it was.
            record.insert(QStringLiteral("dismissed"), false);
            co_return record;
        });
}

// Builds on the grades offered now and adds the new one, so grades unlocked earlier stay in the
// record that replaces the old choice.
QCoro::Task<QVariantMap> ArcadePracticeGrades::choiceRecord(std::optional<int> base, QString gameId, int grade,
                                                            QString language) const
{
    QList<int> unlocked = co_await choices(gameId, language);
    unlocked.append(grade);
    co_return QVariantMap{{QStringLiteral("schoolGrade"), gradeOrNull(base)},
                          {QStringLiteral("selected"), qlonglong(grade)},
                          {QStringLiteral("unlocked"), gradeList(uniqueGrades(unlocked))}};
}

// The order keeps a bad answer from leaving traces: fetch, check the journal's owner, validate the
// whole answer, and only then save the track, the choices and the ladder.
QCoro::Task<> ArcadePracticeGrades::syncConfirmed(QString gameId, QString language, FactoryCatalogueApi api) const
{
    const ArcadePlatformStore journal = m_journal;
    const bool gradeGame = arcade_launch_games::isGradeGame(gameId);
    const QString path = QStringLiteral("/arcade") + rewardPlayerPath(journal.playerKey())
                         + QStringLiteral("/rewards/progression/") + encodePathSegment(gameId);
    HttpRequestOptions options;
    options.totalTimeout = kSyncLimit;
    const QVariantMap answer = co_await api.get(path, options);
    // The request takes time, so the owner check runs after the reply and before the first write.
    co_await journal.checkOwner()();

    // Grade games take a track from 1 to 10, the others from 1 to 5. The version range of 3 to 3
    // below demands exactly 3.
    const std::optional<int> track = gradeIn(answer.value(QStringLiteral("track")), 1, gradeGame ? 10 : 5);
    const QVariant kind = answer.value(QStringLiteral("kind"));
    if (!arcade_launch_games::isLaunchGame(gameId) || !gradeIn(answer.value(QStringLiteral("version")), 3, 3)
        || answer.value(QStringLiteral("game")).typeId() != QMetaType::QString
        || answer.value(QStringLiteral("game")).toString() != gameId || !track || kind.typeId() != QMetaType::QString
        || kind.toString() != (gradeGame ? QLatin1String("grade") : QLatin1String("difficulty")))
        throw FormatException(kInvalidProgression);
    // The result is dropped; the call is made for its exceptions. mergeConfirmed() would find the
    // same damage, but only after the new track had been saved.
    ArcadeLaunchProgress::parse(gameId, QVariantMap{{QStringLiteral("format"), ArcadeLaunchProgress::kFormatV2},
                                                    {QStringLiteral("gameId"), gameId},
                                                    {QStringLiteral("stars"), answer.value(QStringLiteral("stars"))},
                                                    {QStringLiteral("passed"), answer.value(QStringLiteral("passed"))}});

    // Must be read before the save below, or the old and new track would always be equal and the
    // choices would never move.
    const std::optional<int> previous = co_await confirmedTrack(gameId);
    co_await journal.saveFactoryCheckpoint(confirmedName(gameId), QVariantMap{{QStringLiteral("current"), qlonglong(*track)}});
    // A changed or first track selects the new grade in both languages, whichever one was asked
    // for. When the track is unchanged the player's own choice is left alone.
    if (gradeGame && previous != track) {
        for (const QString &code : {QStringLiteral("en"), QStringLiteral("af")}) {
            const QVariantMap choice = co_await choiceRecord(baseGrade(gameId), gameId, *track, code);
            co_await journal.saveFactoryCheckpoint(choiceName(gameId, code), choice);
        }
    }

    // mergeConfirmed() needs the grade to equal the store's track, or to be absent when there is
    // none, so it is set or removed here whatever the answer held.
    QVariantMap confirmed = answer;
    if (gradeGame)
        confirmed.insert(QStringLiteral("contentGrade"), qlonglong(*track));
    else
        confirmed.remove(QStringLiteral("contentGrade"));
    // The track fills a different place by kind of game: 6 for a grade game means track 6 at tier
    // 1, while 3 for another game means no track at tier 3.
    const ArcadeLaunchProgressStore store(journal, gradeGame ? std::optional<int>(*track) : std::nullopt,
                                          gradeGame ? 1 : *track, language);
    co_await store.mergeConfirmed(gameId, confirmed);
}

QCoro::Task<> ArcadePracticeGrades::choose(QString gameId, QString language, int grade) const
{
    // Just the grades on offer can be chosen, so choiceRecord() adds nothing new to the unlocked
    // list here.
    if (!(co_await choices(gameId, language)).contains(grade))
        throw StateError(kChoiceRefused);
    const QVariantMap choice = co_await choiceRecord(baseGrade(gameId), gameId, grade, language);
    co_await m_journal.saveFactoryCheckpoint(choiceName(gameId, language), choice);
}

// Marks the evidence of the selected grade as dismissed and keeps its other fields. The mark lasts
// until record() counts another game at that grade; without a selected grade nothing is written.
QCoro::Task<> ArcadePracticeGrades::keepPractising(QString gameId, QString language) const
{
    const std::optional<int> grade = co_await selected(gameId, language);
    if (!grade)
        co_return;
    co_await m_journal.updateFactoryCheckpoint(evidenceName(gameId, language, *grade),
                                               [](std::optional<QVariantMap> current) -> QCoro::Task<QVariant> {
                                                   QVariantMap record = current.value_or(QVariantMap());
                                                   record.insert(QStringLiteral("dismissed"), true);
                                                   co_return record;
                                               });
}
