/*
 * Turns the launch arguments into a level, language, story and learner, and gives the
 * mini-missions what they need around a run. RocketLaunch::read settles the fallbacks first; its
 * level, language and story id lead through buildStoryPath to loadStoryText, whose text storyWords
 * cuts into words. When a mission ends, saveMissionResult reads the same arguments again for the
 * learner slug. The remaining functions map mission types and built-in English sector texts to
 * keys of the arcade table, and keep labels and buttons in step with the page's language.
 */
#include "features/arcade/rocket_mission/mission_helpers.h"

#include "kit/ui/language_reread.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "core/app_exception.h"
#include "core/logging.h"
#include "data/database/result_rows.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/utils/json_read.h"

#include <QAbstractButton>
#include <QJsonValue>
#include <QLabel>
#include <QRegularExpression>

namespace {
// A value that is not present becomes empty text, so the caller can test isEmpty() and try another
// key.
QString rocketStudentText(const QJsonObject &student, const char *key)
{
    const QJsonValue value = student.value(QLatin1String(key));
    return json::isPresent(value) ? textOf(value) : QString();
}
} // namespace

RocketLaunch RocketLaunch::read(const QJsonObject &arguments)
{
    RocketLaunch launch;
    const QJsonValue level = json::firstPresent(arguments, {"level", "levelId"});
    launch.level = json::isPresent(level) ? textOf(level) : QStringLiteral("1");
    const QJsonValue language = json::firstPresent(arguments, {"language", "languageCode"});
    // Lower case matters for the prefix test below: "AF" becomes "af" and selects the Afrikaans
    // default story.
    launch.language = json::isPresent(language) ? textOf(language).toLower() : QStringLiteral("eng");
    const QJsonValue story = json::firstPresent(arguments, {"story", "storyId"});
    launch.storyId = json::isPresent(story) ? textOf(story) : QString();
    // Tests the text, not the key's presence, so a story id passed as "" also gets the default.
    if (launch.storyId.isEmpty())
        launch.storyId = launch.language.startsWith(QLatin1String("af")) ? QStringLiteral("BAD") : QStringLiteral("BOB");
    const QJsonObject student = arguments.value(QLatin1String("student")).toObject();
    launch.studentName = rocketStudentText(student, "name");
    if (launch.studentName.isEmpty())
        launch.studentName = rocketStudentText(student, "screen_name");
    launch.studentSlug = rocketStudentText(student, "slug");
    return launch;
}

// For example, level "2", language "AFR" and story "bob.txt" give "assets/VLAK2/BOB.TXT". The
// extension is taken off before upper-casing and added back once, so ids with and without it reach
// the same file.
QString buildStoryPath(const QString &level, const QString &language, const QString &storyId)
{
    const QString folder = language.toLower().startsWith(QLatin1String("af")) ? QStringLiteral("assets/VLAK") : QStringLiteral("assets/LEVEL");
    QString story = storyId;
    story.remove(QStringLiteral(".txt"));
    story.remove(QStringLiteral(".TXT"));
    return folder + level + QLatin1Char('/') + story.toUpper() + QStringLiteral(".TXT");
}

QString loadStoryText(const QString &language, const QString &level, const QString &storyId)
{
    try {
        QString text = AssetManifestCache::loadText(buildStoryPath(level, language, storyId));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return text.trimmed();
    } catch (...) {
        qCInfo(lcWordGames).noquote() << QStringLiteral("[rocket] story not loaded:") << describeError(std::current_exception());
        return {};
    }
}

QStringList storyWords(const QString &text)
{
    // Static, so the pattern is built once. "Don't" stays one word because of the apostrophe,
    // while "well-known" gives two.
    static const QRegularExpression word(QStringLiteral("[A-Za-z\u00C0-\u00FF0-9']+"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString match = it.next().captured();
        if (!match.isEmpty())
            words.append(match);
    }
    return words;
}

// The parameters are taken by value because a coroutine keeps its own copies across co_await;
// references could dangle once the caller has moved on.
QCoro::Task<> saveMissionResult(QJsonObject arguments, RocketMissionResult result, RocketMission mission)
{
    const QString slug = RocketLaunch::read(arguments).studentSlug;
    if (slug.isEmpty())
        co_return;
    try {
        // With 8 correct, 2 wrong and an accuracy of 0.8, the row gets a score of 8 out of 10 and
        // 80 percent.
        co_await ResultRows::insertResultSafe(result.correctCount, mission.storyId, slug, result.correctCount + result.wrongCount,
                                                       missionResultsType(mission.type), result.accuracy * 100);
    } catch (...) {
        qCWarning(lcWordGames).noquote() << QStringLiteral("[rocket] result not saved:") << describeError(std::current_exception());
    }
}

QString missionTitleShown(MissionType type, const ArcadeCopy &copy)
{
    // There is no default case, so a compiler can warn when a new MissionType lacks a text here;
    // the empty return covers values outside the enum.
    switch (type) {
    case MissionType::readingBoost:
        return copy.text(QStringLiteral("rocket.readingBoost"));
    case MissionType::spellingBurn:
        return copy.text(QStringLiteral("rocket.engineCalibration"));
    case MissionType::perceptMeteor:
        return copy.text(QStringLiteral("rocket.perceptMeteor"));
    case MissionType::oxygenLeak:
        return copy.text(QStringLiteral("rocket.oxygenLeak"));
    }
    return {};
}

QString sectorTextShown(const QString &english, const ArcadeCopy &copy)
{
    // The English texts are the lookup keys and must match those in buildDefaultSectors exactly. A
    // text changed there alone finds no row and is shown in English.
    static const std::pair<const char *, const char *> kSectors[] = {
        {"Earth Orbit", "rocket.earthOrbit"},
        {"Stabilize in orbit using your current level + story data.", "rocket.earthOrbitDetail"},
        {"Meteor Field", "rocket.meteorField"},
        {"Dodge perceptual meteors and seal oxygen leaks.", "rocket.meteorFieldDetail"},
        {"Zedevudav Approach", "rocket.approach"},
        {"Mixed run: reading + spelling + perceptual.", "rocket.approachDetail"},
    };
    for (const auto &[text, key] : kSectors) {
        if (english == QLatin1String(text))
            return copy.text(QString::fromLatin1(key));
    }
    return english;
}

void missionSays(QLabel *label, const char *key, ArcadeCopy::Values values)
{
    // The lambda keeps the pointer `key`, not a copy of its characters, so pass a string literal
    // or something that outlives the label. The copy is looked up inside, so each reread uses the
    // language of that moment.
    LanguageReread::text(label, [label, key, values = std::move(values)] {
        return ArcadeCopy::of(label).text(QString::fromLatin1(key), values);
    });
}

void missionSays(QAbstractButton *button, const char *key)
{
    LanguageReread::text(button, [button, key] { return ArcadeCopy::of(button).text(QString::fromLatin1(key)); });
}
