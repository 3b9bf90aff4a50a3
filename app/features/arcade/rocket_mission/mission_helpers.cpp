#include "features/arcade/rocket_mission/mission_helpers.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "data/database/result_rows.h"
#include "platform/assets/asset_manifest_cache.h"
#include "core/utils/json_read.h"

#include <QJsonValue>
#include <QRegularExpression>

namespace {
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
    launch.language = json::isPresent(language) ? textOf(language).toLower() : QStringLiteral("eng");
    const QJsonValue story = json::firstPresent(arguments, {"story", "storyId"});
    launch.storyId = json::isPresent(story) ? textOf(story) : QString();
    if (launch.storyId.isEmpty())
        launch.storyId = launch.language.startsWith(QLatin1String("af")) ? QStringLiteral("BAD") : QStringLiteral("BOB");
    const QJsonObject student = arguments.value(QLatin1String("student")).toObject();
    launch.studentName = rocketStudentText(student, "name");
    if (launch.studentName.isEmpty())
        launch.studentName = rocketStudentText(student, "screen_name");
    launch.studentSlug = rocketStudentText(student, "slug");
    return launch;
}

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
    static const QRegularExpression word(QStringLiteral("[A-Za-z\u00C0-\u00FF0-9']+"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QString match = it.next().captured();
        if (!match.isEmpty())
            words.append(match);
    }
    return words;
}

QCoro::Task<> saveMissionResult(QJsonObject arguments, RocketMissionResult result, RocketMission mission)
{
    const QString slug = RocketLaunch::read(arguments).studentSlug;
    if (slug.isEmpty())
        co_return;
    try {
        co_await ResultRows::insertResultSafe(result.correctCount, mission.storyId, slug, result.correctCount + result.wrongCount,
                                                       missionResultsType(mission.type), result.accuracy * 100);
    } catch (...) {
        qCWarning(lcWordGames).noquote() << QStringLiteral("[rocket] result not saved:") << describeError(std::current_exception());
    }
}
