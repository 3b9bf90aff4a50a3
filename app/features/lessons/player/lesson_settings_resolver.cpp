/*
 * Settles the lesson player's settings in layers, writing the result into the shared player state
 * and partly back into its learner record. The base layer reads the record in one of two ways,
 * online or local, which differ in key order and in how strictly numbers are read. Saved file
 * choices then fill what the record left open, and launch overrides come last and replace whatever
 * they name. The order matters because the base layer assigns most settings unconditionally, so
 * running it later would wipe out the other two. Small tolerant readers below turn loosely typed
 * variants into text, numbers and maps for all layers.
 */
#include "features/lessons/player/lesson_settings_resolver.h"

#include "core/app_exception.h"
#include "core/logging.h"
#include "core/values/lesson_sections.h"
#include "data/database/selected_file_rows.h"
#include "data/database/story_slugs.h"
#include "features/lessons/player/home_lesson_playback.h"
#include "features/lessons/player/lesson_player_state.h"
#include "data/models/lesson_settings.h"
#include "features/records/stories/centre_story_repo.h"
#include "core/utils/json_read.h"
#include "core/utils/reading_timing.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonValue>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Unwraps a QJsonValue into the plain variant it holds, so that the type checks in the other
// readers see a string, number or map and not the JSON wrapper. Other variants come back
// unchanged.
QVariant plainSetting(const QVariant &value)
{
    if (value.typeId() == QMetaType::QJsonValue)
        return value.toJsonValue().toVariant();
    return value;
}

// Containers are singled out so that the text and number readers can treat them as giving no
// value, instead of relying on whatever a conversion would make of them.
bool isMapOrList(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
        return true;
    default:
        return false;
    }
}

// The value as text when it holds a single value; none for null, absent, maps and lists.
std::optional<QString> settingText(const QVariant &raw)
{
    const QVariant value = plainSetting(raw);
    if (!isLessonSettingPresent(value) || isMapOrList(value))
        return std::nullopt;
    return textOf(value);
}

// Accepts a map in either form, as a QVariantMap or a QJsonObject. Anything else gives none, which
// callers treat as "no map given", unlike an empty map, which is a value.
std::optional<QVariantMap> settingMap(const QVariant &raw)
{
    const QVariant value = plainSetting(raw);
    if (value.typeId() == QMetaType::QVariantMap)
        return value.toMap();
    if (value.typeId() == QMetaType::QJsonObject)
        return value.toJsonObject().toVariantMap();
    return std::nullopt;
}

// Presence says nothing about readability: a speed of "fast" can be present and still give no
// number. Callers that pick a key with this check therefore still need a fallback for the value.
bool hasSetting(const QVariantMap &map, const QString &key)
{
    return isLessonSettingPresent(plainSetting(map.value(key)));
}

// The value of the first present key, or an invalid variant.
QVariant firstPresentSetting(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    // Stops at the first present value even if the caller cannot use it later; the remaining keys
    // are not tried then.
    for (const char *key : keys) {
        const QVariant value = plainSetting(map.value(QString::fromLatin1(key)));
        if (isLessonSettingPresent(value))
            return value;
    }
    return {};
}

// Keeps the order of the keys and adds an invalid variant for each missing one, which
// firstNonEmptyString() skips. The order of the list is thus the order of preference.
QVariantList settingValues(const QVariantMap &map, std::initializer_list<const char *> keys)
{
    QVariantList values;
    for (const char *key : keys)
        values.append(map.value(QString::fromLatin1(key)));
    return values;
}

// A whole number as a speed setting reads it: integers as they are, decimals and decimal text
// rounded. None when the value gives no number at all.
std::optional<int> wholeSetting(const QVariant &value)
{
    // Bool is refused explicitly, so a true or false stored under a speed key counts as unreadable
    // rather than as a number.
    if (!isLessonSettingPresent(value) || isMapOrList(value) || value.typeId() == QMetaType::Bool)
        return std::nullopt;
    // Parses twice with opposite fallbacks to learn whether the fallback was used. A readable 250
    // gives 250 both times; an unreadable text gives the smallest int once and the largest once,
    // and the mismatch means none. This works only as long as parseWpm() hands back its second
    // argument for unreadable input.
    const int low = ReadingTiming::parseWpm(value, std::numeric_limits<int>::min());
    const int high = ReadingTiming::parseWpm(value, std::numeric_limits<int>::max());
    if (low != high)
        return std::nullopt;
    return low;
}

// Strict base-10 reading: " 600 " gives 600, while "600.5", "600ms", an empty text and a number
// too large for int all give none.
std::optional<int> integerSettingText(const QString &raw)
{
    bool ok = false;
    const int number = raw.trimmed().toInt(&ok, 10);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// A flash time that the local resolution reads: integers only, so "600.5" is unreadable.
std::optional<int> localInteger(const QVariant &value)
{
    const std::optional<QString> text = settingText(value);
    return text ? integerSettingText(*text) : std::nullopt;
}

// Judges the text of the key alone and looks at no disk. The key must start with "assets/" and
// hold neither ".." nor a backslash, so it cannot climb out of that prefix.
bool isBuiltInAssetKey(const QString &path)
{
    if (!path.startsWith(QLatin1String("assets/")) || path.contains(QLatin1String("..")) ||
        path.contains(QLatin1Char('\\')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    // An empty part comes from a doubled or trailing slash, so "assets//a.txt" and "assets/" are
    // both refused.
    return std::none_of(parts.cbegin(), parts.cend(), [](const QString &part) { return part.isEmpty(); });
}

// Compares real locations on disk, so that links and ".." steps are resolved before the decision
// and a path that merely looks local does not pass.
bool isInsideFolder(const QString &path, const QString &folder)
{
    const QString canonicalFile = QFileInfo(path).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath() is empty for something that does not exist, so a missing file or a
    // missing folder is refused here. Without this check, an empty folder path would have no parts
    // and every file would match it.
    if (canonicalFile.isEmpty() || canonicalFolder.isEmpty())
        return false;
    const QStringList fileParts = canonicalFile.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QStringList folderParts = canonicalFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The file needs at least one part more than the folder, so the folder itself does not count
    // as inside.
    if (fileParts.size() <= folderParts.size())
        return false;
    // Compares whole path parts, not a text prefix: with the folder "/data/stories", the file
    // "/data/stories2/a.txt" fails at "stories2", although its text starts the same way.
    for (qsizetype i = 0; i < folderParts.size(); ++i) {
        if (fileParts.at(i) != folderParts.at(i))
            return false;
    }
    return true;
}

} // namespace

LessonSettingsResolver::LessonSettingsResolver(LessonPlayerState &state) : m_state(state) {}

// Numbers and texts follow different rules: the number 2 is true, but the text "2" is false, as
// only three words count. NaN, maps, lists and missing values are false.
bool LessonSettingsResolver::truthy(const QVariant &raw)
{
    const QVariant value = plainSetting(raw);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumberVariant(value)) {
        const double number = value.toDouble();
        return !std::isnan(number) && number != 0.0;
    }
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray) {
        const QString text = value.toString().trimmed().toLower();
        return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes");
    }
    return false;
}

// Maps free-form method names to the three modes by testing in a fixed order. " Line by line "
// becomes "line" and "Page" becomes "full"; blank text and unknown words give none, which lets a
// caller keep its current mode.
std::optional<QString> LessonSettingsResolver::normalizeReadingModeOrNull(const QVariant &value)
{
    const std::optional<QString> raw = settingText(value);
    if (!raw)
        return std::nullopt;
    const QString text = raw->trimmed().toLower();
    if (text.isEmpty())
        return std::nullopt;
    const QString word = QStringLiteral("word");
    const QString line = QStringLiteral("line");
    const QString full = QStringLiteral("full");
    // The word test comes first and also searches inside the text, so "full word for word" is
    // "word" although it starts with "full". Moving the later tests up would change that result.
    if (text.startsWith(word) || text == QLatin1String("wfw") || text.contains(QLatin1String("word_for_word")) ||
        text.contains(QLatin1String("word-for-word")) || text.contains(QLatin1String("word for word")))
        return word;
    if (text.startsWith(line))
        return line;
    if (text.startsWith(full) || text.startsWith(QLatin1String("page")) || text == QLatin1String("fp"))
        return full;
    return std::nullopt;
}

// The fallback is returned as given, without being normalised. The local resolution uses this by
// passing an empty text, to see that no mode was recognised.
QString LessonSettingsResolver::normalizeReadingMode(const QVariant &value, const QString &fallback)
{
    return normalizeReadingModeOrNull(value).value_or(fallback);
}

// Case and outer blanks do not matter: " ml52 " gives "ML52".
QString LessonSettingsResolver::normalizePerceptReadingStory(const QVariant &value)
{
    const QString text = settingText(value).value_or(QString()).trimmed().toUpper();
    if (text == QLatin1String("ML51") || text == QLatin1String("ML52") || text == QLatin1String("ML53"))
        return text;
    return QStringLiteral("ML51");
}

// The fallback stands in for a missing value as well as an unreadable one, so callers cannot tell
// the two apart.
int LessonSettingsResolver::parseIntWithFallback(const QVariant &value, int fallback)
{
    return asInt(value).value_or(fallback);
}

// Nulls, maps and lists count as blank here and are passed over, so one badly typed key does not
// hide a good one further down the list.
std::optional<QString> LessonSettingsResolver::firstNonEmptyString(const QVariantList &values)
{
    for (const QVariant &value : values) {
        const QString text = settingText(value).value_or(QString()).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

// The fallback is used as it stands, even if blank, and is not trimmed.
QString LessonSettingsResolver::stringOrFallback(const QVariantList &values, const QString &fallback)
{
    return firstNonEmptyString(values).value_or(fallback);
}

// Unwraps a JSON value first, because wholeSetting() checks the variant's own type.
std::optional<int> LessonSettingsResolver::asInt(const QVariant &value)
{
    return wholeSetting(plainSetting(value));
}

// Its own results map to themselves ("pictures" to "pictures", "words" to "words"), so callers can
// pass the current mode back in to keep it.
QString LessonSettingsResolver::ticketModeOf(const QVariant &value)
{
    const QString text = settingText(value).value_or(QString()).toLower();
    return text.startsWith(QLatin1String("pic")) ? QStringLiteral("pictures") : QStringLiteral("words");
}

// The asset test must come first: such a key need not exist as a file on disk, and the folder test
// refuses whatever it cannot find there.
bool LessonSettingsResolver::isAllowedLessonFilePath(const QString &path)
{
    if (isBuiltInAssetKey(path))
        return true;
    return isInsideFolder(path, CentreStoryRepo::instance().centreStoriesRoot());
}

// A missing id and a blank one both mean that this is not a home task.
bool LessonSettingsResolver::isHomeTask() const
{
    return !m_state.homeTaskId.value_or(QString()).trimmed().isEmpty();
}

// The sources are alternatives, and one is enough. A route flag set to false does not force the
// local resolution; it only leaves the decision to the state, the overrides and the record.
bool LessonSettingsResolver::usesOnlineResolution(const QVariant &routeArguments, bool overridesGiven) const
{
    if (const std::optional<QVariantMap> route = settingMap(routeArguments)) {
        for (const char *flag : {"isOnline", "onlineOnly", "online"}) {
            const QVariant value = plainSetting(route->value(QString::fromLatin1(flag)));
            // Only a real boolean counts in the route, so the text "true" or the number 1 is
            // ignored here, whereas the record's "online_access" goes through the wider truthy()
            // rules.
            if (value.typeId() == QMetaType::Bool && value.toBool())
                return true;
        }
    }
    return m_state.isDoAtHome || overridesGiven || truthy(m_state.student.value(QStringLiteral("online_access")));
}

void LessonSettingsResolver::resolveBaseSettings(const QVariant &routeArguments, bool overridesGiven)
{
    if (usesOnlineResolution(routeArguments, overridesGiven))
        applyOnlineLessonSettings();
    else
        applyLocalLessonSettings(routeArguments);
}

// Number fields accept decimals here, unlike in the local resolution: a spelling speed of "600.5"
// is rounded, not dropped. Later fallbacks read state members assigned earlier in the method, so
// the order of these assignments is part of the result.
void LessonSettingsResolver::applyOnlineLessonSettings()
{
    const QVariantMap &record = m_state.student;
    auto field = [&record](const char *key) { return record.value(QString::fromLatin1(key)); };

    // The online language is preferred over the learning language; the local resolution asks for
    // them the other way round.
    m_state.language = stringOrFallback(settingValues(record, {"online_language", "learning_language"}),
                                        QStringLiteral("English"));
    m_state.level = stringOrFallback({field("online_level")}, QStringLiteral("1"));

    const QString rawStory = settingText(field("online_story")).value_or(QString()).trimmed();
    const QString rawLabel = settingText(field("online_story_label")).value_or(QString()).trimmed();
    // The label stands in when no story is recorded, and gets a second try when the story text
    // yields no slug. If neither gives one, the label, then the raw story, then "N/A" is used as
    // plain text.
    QString slug = normalizeStorySlug(rawStory.isEmpty() ? rawLabel : rawStory);
    if (slug.isEmpty() && !rawLabel.isEmpty())
        slug = normalizeStorySlug(rawLabel);
    const QString story = !slug.isEmpty() ? slug : stringOrFallback({rawLabel, rawStory}, QStringLiteral("N/A"));
    m_state.story = story;
    // For display the label wins over the raw story text, and the resolved story is used only when
    // both are blank.
    m_state.storyLabel = stringOrFallback({rawLabel, rawStory}, story);

    m_state.readingMode = normalizeReadingMode(field("online_reading_method"));
    m_state.readingWpm = ReadingTiming::parseWpm(field("online_reading_speed"), 200);
    // Two fallbacks are at work: without its own speed this takes the reading speed, and if the
    // chosen field is unreadable it takes the reading speed resolved just above. A reading speed
    // of 180 alone gives 180 for both.
    m_state.perceptReadingWpm = ReadingTiming::parseWpm(
        hasSetting(record, QStringLiteral("online_percep_reading_speed")) ? field("online_percep_reading_speed")
                                                                          : field("online_reading_speed"),
        m_state.readingWpm);
    m_state.perceptReadingStory = normalizePerceptReadingStory(field("online_percep_reading"));

    m_state.spellingMs = parseIntWithFallback(field("online_spelling_speed"), 500);
    m_state.practiceSpellingMs = m_state.spellingMs;
    // The spelling speeds form a chain. With only "online_spelling_speed" at 400, this becomes
    // 400, and the advanced speed below finds neither of its fields and takes 400 from here. With
    // no speed at all, the 500 default travels down the same way.
    m_state.perceptSpellingMs = parseIntWithFallback(
        hasSetting(record, QStringLiteral("online_percep_spelling_speed")) ? field("online_percep_spelling_speed")
                                                                           : field("online_spelling_speed"),
        m_state.spellingMs);
    m_state.perceptSpellingFile = stringOrFallback({field("online_percep_spelling")}, QStringLiteral("DA1"));
    m_state.perceptSpellingAdvMs = parseIntWithFallback(
        hasSetting(record, QStringLiteral("online_percep_spelling_adv_speed"))
            ? field("online_percep_spelling_adv_speed")
            : field("online_percep_spelling_speed"),
        m_state.perceptSpellingMs);
    m_state.perceptSpellingAdvFile =
        stringOrFallback(settingValues(record, {"online_percep_spelling_adv", "online_percep_spelling"}),
                         QStringLiteral("DA1"));

    // The ticket group, speed and mode keep what the state already holds when the record says
    // nothing.
    if (const std::optional<QString> group = settingText(field("online_ticket_group")))
        m_state.ticketGroup = *group;
    m_state.ticketSpeedMs = parseIntWithFallback(field("online_ticket_speed"), m_state.ticketSpeedMs);
    m_state.ticketMode = ticketModeOf(hasSetting(record, QStringLiteral("online_ticket_type"))
                                          ? field("online_ticket_type")
                                          : QVariant(m_state.ticketMode));
    // Unlike the other ticket settings this one is not kept: a record without the key sets it to
    // false.
    m_state.ticketSelected = truthy(field("online_ticket_selected"));

    qCInfo(lcPlay).noquote() << QStringLiteral("🎮 ONLINE PLAY: lang=%1 level=%2 story=%3 label=%4")
                                    .arg(m_state.language, m_state.level, story, m_state.storyLabel.value_or(QString()));
}

// Reads the same record more strictly: flash times must be whole numbers, and a story without
// brackets is kept as written instead of being turned into a slug. A mode from the route and a
// label already in the state take part as well.
void LessonSettingsResolver::applyLocalLessonSettings(const QVariant &routeArguments)
{
    const QVariantMap &record = m_state.student;
    auto field = [&record](const char *key) { return record.value(QString::fromLatin1(key)); };

    // The empty fallback clears the mode when the route names none or an unknown one, so the next
    // step can turn to the record. Without a route map the state's own mode stays.
    if (const std::optional<QVariantMap> route = settingMap(routeArguments))
        m_state.readingMode = normalizeReadingMode(firstPresentSetting(*route, {"mode", "readingMode", "reading_mode"}),
                                                   QString());
    // "full" counts as undecided here, so the record may still narrow it: a route mode of "full"
    // with a recorded "word" ends as "word", while a route mode of "line" stays whatever the
    // record says.
    if (m_state.readingMode.isEmpty() || m_state.readingMode == QLatin1String("full"))
        m_state.readingMode = normalizeReadingMode(field("online_reading_method"));

    m_state.language =
        settingText(firstPresentSetting(record, {"learning_language", "online_language"})).value_or(QStringLiteral("English"));
    m_state.level = settingText(field("online_level")).value_or(QStringLiteral("1"));

    const QString rawStory = settingText(field("online_story")).value_or(QString()).trimmed();
    // A bracket marks a story text to be turned into a slug. If that gives nothing the raw text is
    // kept, and the "N/A" below is left for a blank story.
    const bool bracketed = rawStory.contains(QLatin1Char('('));
    QString story = rawStory;
    if (bracketed) {
        story = normalizeStorySlug(rawStory);
        if (story.isEmpty())
            story = rawStory;
    }
    if (story.isEmpty())
        story = QStringLiteral("N/A");
    m_state.story = story;

    // A label already present in the state outranks the record. Otherwise the recorded label is
    // used, then the bracketed story text in full, since the slug has replaced it in the story,
    // and finally the story itself.
    const bool labelFromArguments = m_state.storyLabel && !m_state.storyLabel->trimmed().isEmpty();
    const QString label = settingText(field("online_story_label")).value_or(QString()).trimmed();
    if (!labelFromArguments) {
        if (!label.isEmpty())
            m_state.storyLabel = label;
        else if (bracketed)
            m_state.storyLabel = rawStory;
        else
            m_state.storyLabel = story;
    }

    m_state.readingWpm = ReadingTiming::parseWpm(field("online_reading_speed"), 200);
    m_state.perceptReadingWpm = ReadingTiming::parseWpm(
        hasSetting(record, QStringLiteral("online_percep_reading_speed")) ? field("online_percep_reading_speed")
                                                                          : field("online_reading_speed"),
        m_state.readingWpm);
    m_state.perceptReadingStory = normalizePerceptReadingStory(field("online_percep_reading"));

    const QVariant spelling = firstPresentSetting(record, {"online_spelling_speed", "spellingFlashMs"});
    // A present but unreadable time ends at 500 as well: "600.5" is not rounded here, since
    // localInteger() takes whole numbers only.
    m_state.spellingMs = spelling.isValid() ? localInteger(spelling).value_or(500) : 500;
    m_state.practiceSpellingMs = m_state.spellingMs;

    const QVariant percept = firstPresentSetting(
        record, {"online_percep_spelling_speed", "online_percep_spelling_ms", "online_spelling_speed"});
    // An unreadable value falls back to the spelling time just resolved, while 500 applies when
    // none of the three keys is present.
    m_state.perceptSpellingMs = percept.isValid() ? localInteger(percept).value_or(m_state.spellingMs) : 500;
    m_state.perceptSpellingFile = settingText(field("online_percep_spelling")).value_or(QStringLiteral("DA1"));

    const QVariant advanced = firstPresentSetting(
        record, {"online_percep_spelling_adv_speed", "online_percep_spelling_adv_ms", "online_percep_spelling_speed"});
    // Must follow the assignment of the perceptual spelling time, which it uses both for an
    // unreadable value and for a missing one.
    m_state.perceptSpellingAdvMs =
        advanced.isValid() ? localInteger(advanced).value_or(m_state.perceptSpellingMs) : m_state.perceptSpellingMs;
    m_state.perceptSpellingAdvFile =
        settingText(firstPresentSetting(record, {"online_percep_spelling_adv", "online_percep_spelling"}))
            .value_or(QStringLiteral("DA1"));

    if (const std::optional<QString> group = settingText(field("online_ticket_group")))
        m_state.ticketGroup = *group;
    // An unreadable ticket speed leaves the state's value as it was, just as a missing one does.
    if (hasSetting(record, QStringLiteral("online_ticket_speed")))
        m_state.ticketSpeedMs = localInteger(field("online_ticket_speed")).value_or(m_state.ticketSpeedMs);
    m_state.ticketMode = ticketModeOf(hasSetting(record, QStringLiteral("online_ticket_type"))
                                          ? field("online_ticket_type")
                                          : QVariant(m_state.ticketMode));
    m_state.ticketSelected = truthy(field("online_ticket_selected"));
}

namespace {
// A free function that takes the id by value, so the running coroutine owns everything it needs
// and touches no resolver or state after a wait.
QCoro::Task<LessonSettingsResolver::SavedFileChoices> lsrSavedFileChoices(QString studentId)
{
    LessonSettingsResolver::SavedFileChoices choices;
    // An empty id stands for an unknown learner and for a home task alike; no read is started for
    // it.
    if (studentId.isEmpty())
        co_return choices;
    try {
        choices.sightWords = co_await SelectedFileRows::getSelectedFile(QStringLiteral("percept_spelling_adv"), studentId);
        choices.ticket = co_await SelectedFileRows::getSelectedFile(QStringLiteral("ticket_settings"), studentId);
    } catch (...) {
        qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ Saved lesson file choices unavailable: ") +
                                           describeError(std::current_exception());
        // Returns a fresh, empty result so that the choices come as a pair: if the ticket read
        // fails after the sight words were loaded, those are dropped too.
        co_return LessonSettingsResolver::SavedFileChoices();
    }
    co_return choices;
}
} // namespace

// Not a coroutine itself: the state is read during the call, before any wait, and only the trimmed
// id is handed on. A home task passes an empty id, so the learner's saved choices do not mix into
// the task's settings.
QCoro::Task<LessonSettingsResolver::SavedFileChoices> LessonSettingsResolver::readSavedFileChoices() const
{
    return lsrSavedFileChoices(isHomeTask() ? QString() : m_state.studentId.trimmed());
}

// Belongs between the base settings and the overrides. The sight-word checks look at the record,
// not at the state, so a file or speed that an override had put only into the state would be
// replaced here.
void LessonSettingsResolver::applySavedFileChoices(const SavedFileChoices &choices)
{
    const std::optional<QVariantMap> &sightWords = choices.sightWords;
    const std::optional<QVariantMap> &ticket = choices.ticket;
    const QVariantMap &record = m_state.student;
    auto speedOf = [](const QVariantMap &row) -> std::optional<int> {
        const QVariant speed = plainSetting(row.value(QStringLiteral("speed_ms")));
        // Stored integers are taken directly; any other type must read as a whole number, so a row
        // speed of "600.5" is ignored.
        if (isIntegerVariant(speed))
            return asInt(speed);
        return localInteger(speed);
    };
    if (sightWords) {
        const QString file = settingText(sightWords->value(QStringLiteral("file_name"))).value_or(QString());
        // The record wins under either of its two key names. The trim only tests for a blank name;
        // the file name itself is stored untrimmed.
        if (!file.trimmed().isEmpty() && !hasSetting(record, QStringLiteral("online_percep_spelling_adv")) &&
            !hasSetting(record, QStringLiteral("percepSpellingAdvFile")))
            m_state.perceptSpellingAdvFile = file;
        const std::optional<int> speed = speedOf(*sightWords);
        if (speed && !hasSetting(record, QStringLiteral("online_percep_spelling_adv_speed")) &&
            !hasSetting(record, QStringLiteral("percepSpellingAdvSpeedMs")))
            m_state.perceptSpellingAdvMs = *speed;
    }
    if (ticket) {
        const QString group = settingText(ticket->value(QStringLiteral("file_name"))).value_or(QString());
        // The state decides here: an empty group and "0" both count as not chosen, and a real
        // group from the base settings stays.
        if ((m_state.ticketGroup.isEmpty() || m_state.ticketGroup == QLatin1String("0")) && !group.trimmed().isEmpty())
            m_state.ticketGroup = group;
        const std::optional<int> speed = speedOf(*ticket);
        // Needs both conditions: no speed in the record and no positive speed in the state. A
        // state speed of 800 stays even if the saved row says 600.
        if (speed && !hasSetting(record, QStringLiteral("online_ticket_speed")) && m_state.ticketSpeedMs <= 0)
            m_state.ticketSpeedMs = *speed;
    }
}

// Flattens the nested and the top-level overrides into one map before applying them. For a home
// task, values derived from the settings snapshot are added and the learner record is updated as
// well.
void LessonSettingsResolver::applyLessonOverrides(const std::optional<QVariantMap> &overrides)
{
    if (!overrides || overrides->isEmpty())
        return;
    const QVariantMap &top = *overrides;
    const QVariantMap inner = settingMap(top.value(QStringLiteral("lessonOverrides"))).value_or(QVariantMap());
    QVariantMap merged = inner;
    // Inserting the top level second makes it win: a nested level of "2" and a top-level one of
    // "3" give "3".
    merged.insert(top);

    const std::optional<QVariantMap> snapshot = settingMap(merged.value(QStringLiteral("lessonSettingsSnapshot")));
    const bool homeTask = isHomeTask();

    QVariantMap effective = merged;
    if (homeTask) {
        QVariantMap playback;
        // The three inserts run from weakest to strongest: snapshot, nested overrides, top level.
        // A key produced by all of them keeps the top-level value.
        if (snapshot)
            playback.insert(homeLessonPlaybackOverrides(*snapshot));
        playback.insert(homeLessonPlaybackOverrides(inner));
        playback.insert(homeLessonPlaybackOverrides(top));
        effective.insert(playback);
        // Comes before the section choice and the single override keys, so what those write into
        // the record is not overwritten by this bulk insert.
        m_state.student.insert(homeLessonStudentSettings(effective));
    }

    QVariant selectionSource;
    // For a home task the snapshot's sections come first, ahead of a list in the overrides
    // themselves. The overrides are asked when the snapshot names none.
    if (homeTask && snapshot)
        selectionSource = firstPresentSetting(*snapshot, {"online_lesson_sections", "lessonSections"});
    if (!selectionSource.isValid())
        selectionSource = firstPresentSetting(effective, {"lessonSections", "online_lesson_sections"});
    // A source that cannot be parsed as sections leaves the record's current list untouched.
    if (const std::optional<QStringList> selection = parseLessonSections(selectionSource))
        m_state.student.insert(QStringLiteral("online_lesson_sections"), *selection);

    applyOverrideKeys(effective);

    qCInfo(lcPlay).noquote() << QStringLiteral("🎟️ Play overrides ticket group=%1 speed=%2 mode=%3 selected=%4")
                                    .arg(m_state.ticketGroup)
                                    .arg(m_state.ticketSpeedMs)
                                    .arg(m_state.ticketMode, m_state.ticketSelected ? QStringLiteral("true")
                                                                                     : QStringLiteral("false"));
}

// Each setting changes only if one of its keys gives a usable value, so a partial map leaves the
// rest alone. Some results go to the state, some to the learner record, and the reading method to
// both.
void LessonSettingsResolver::applyOverrideKeys(const QVariantMap &effective)
{
    QVariantMap &record = m_state.student;
    auto text = [&effective](std::initializer_list<const char *> keys) {
        return firstNonEmptyString(settingValues(effective, keys));
    };
    // Moves on past unreadable values, unlike firstPresentSetting(): with "fast" under the first
    // key and 600 under the second, the result is 600.
    auto whole = [&effective](std::initializer_list<const char *> keys) -> std::optional<int> {
        for (const char *key : keys) {
            if (const std::optional<int> number = asInt(effective.value(QString::fromLatin1(key))))
                return number;
        }
        return std::nullopt;
    };

    if (const auto language = text({"language", "learning_language", "online_language"}))
        m_state.language = *language;
    if (const auto level = text({"level"}))
        m_state.level = *level;
    if (const auto story = text({"story"}))
        m_state.story = *story;
    if (const auto label = text({"storyLabel"}))
        m_state.storyLabel = *label;

    // Only the first present key is judged. If its text matches no mode, the later keys are not
    // tried and the current mode stays.
    if (const auto method =
            normalizeReadingModeOrNull(firstPresentSetting(effective, {"readingMethod", "mode", "readingMode", "reading_mode"}))) {
        m_state.readingMode = *method;
        // The record gets the normalised mode too, so both places agree and a later base
        // resolution would read the same method.
        record.insert(QStringLiteral("online_reading_method"), *method);
    }
    const QVariant perceptMethod = firstPresentSetting(effective, {"perceptReadingMethod", "percep_reading_method"});
    if (perceptMethod.isValid())
        record.insert(QStringLiteral("online_percep_reading_method"), perceptMethod);
    if (hasSetting(effective, QStringLiteral("onlineColumns")))
        record.insert(QStringLiteral("online_columns"), plainSetting(effective.value(QStringLiteral("onlineColumns"))));
    if (hasSetting(effective, QStringLiteral("onlinePercepColumns")))
        record.insert(QStringLiteral("online_percep_columns"),
                      plainSetting(effective.value(QStringLiteral("onlinePercepColumns"))));

    // Pairs each key with the state member it fills, so all three paths pass through the same
    // check below.
    const std::pair<const char *, std::optional<QString> LessonPlayerState::*> paths[] = {
        {"txtPath", &LessonPlayerState::txtPath},
        {"bgpPath", &LessonPlayerState::bgpPath},
        {"splPath", &LessonPlayerState::splPath},
    };
    for (const auto &[key, member] : paths) {
        const std::optional<QString> path = text({key});
        if (!path)
            continue;
        // A refused path leaves the member at its earlier value, and the warning names only the
        // key, not the path.
        if (isAllowedLessonFilePath(*path))
            m_state.*member = *path;
        else
            qCWarning(lcPlay).noquote() << QStringLiteral("⚠️ Ignoring lesson file path outside the story folders: %1")
                                               .arg(QString::fromLatin1(key));
    }

    // An unknown name still has an effect: it is normalised to "ML51" and replaces the current
    // story.
    if (const auto story = text({"perceptReadingStory", "percep_reading"}))
        m_state.perceptReadingStory = normalizePerceptReadingStory(*story);
    if (const auto file = text({"perceptSpellingStory", "percep_spelling"}))
        m_state.perceptSpellingFile = *file;
    if (const auto file = text({"perceptSpellingAdvStory", "percep_spelling_adv"}))
        m_state.perceptSpellingAdvFile = *file;

    if (const auto wpm = whole({"readingWpm"}))
        m_state.readingWpm = *wpm;
    if (const auto wpm = whole({"perceptReadingWpm", "percep_reading_speed"}))
        m_state.perceptReadingWpm = *wpm;
    // Sets the practice time along with the spelling time. The separate practice key must
    // therefore be handled later: with spellingMs 400 and practiceSpellingMs 700, practice ends at
    // 700.
    if (const auto ms = whole({"spellingMs"})) {
        m_state.spellingMs = *ms;
        m_state.practiceSpellingMs = *ms;
    }
    // A readable number here is the same reading as a whole number: decimals and decimal text, rounded.
    if (const auto ms = whole({"perceptSpellingMs", "percep_spelling_speed"}))
        m_state.perceptSpellingMs = *ms;
    if (const auto ms = whole({"perceptSpellingAdvMs", "percep_spelling_adv_speed"}))
        m_state.perceptSpellingAdvMs = *ms;
    if (const auto ms = whole({"practiceSpellingMs"}))
        m_state.practiceSpellingMs = *ms;

    if (const auto group = text({"ticketGroup", "ticket_group"}))
        m_state.ticketGroup = *group;
    // Presence, not readability, picks between the two spellings of the key. With ticketSpeedMs
    // "fast", ticket_speed_ms 600 and ticketMs 800, the 600 is never looked at and the result is
    // 800.
    const QVariant ticketSpeed =
        hasSetting(effective, QStringLiteral("ticketSpeedMs")) ? effective.value(QStringLiteral("ticketSpeedMs"))
                                                               : effective.value(QStringLiteral("ticket_speed_ms"));
    if (const auto ms = asInt(ticketSpeed))
        m_state.ticketSpeedMs = *ms;
    else if (const auto fallbackMs = whole({"ticketMs", "ticket_ms"}))
        m_state.ticketSpeedMs = *fallbackMs;
    if (const auto mode = text({"ticketMode", "ticket_mode", "ticketType", "ticket_type"}))
        m_state.ticketMode = ticketModeOf(*mode);
    const QVariant selected = firstPresentSetting(effective, {"ticketSelected", "ticket_selected"});
    // Guarded by presence, because truthy() turns a missing value into false and would otherwise
    // clear a selection the overrides do not mention.
    if (selected.isValid())
        m_state.ticketSelected = truthy(selected);

    // Tests for the key itself rather than for a present value, so an explicit null is also copied
    // and replaces the record's setting.
    if (effective.contains(QStringLiteral("narrationEnabled")))
        record.insert(QStringLiteral("narration_enabled"), plainSetting(effective.value(QStringLiteral("narrationEnabled"))));
    if (const auto language = text({"narrationLanguage"}))
        record.insert(QStringLiteral("narration_language"), *language);
    // Stored as text, unlike the other speeds, which go into the state as numbers.
    if (const auto wpm = whole({"preferredWpm"}))
        record.insert(QStringLiteral("preferred_wpm"), QString::number(*wpm));
}
