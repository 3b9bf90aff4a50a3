/*
 * Turns the eye-exercise programme, a JSON document, into the plan of one week. fromText() checks
 * only that the text parses to an object; the members are read and checked when weekPlan() needs
 * them, so a faulty programme can load and fail later. Reads go through small helpers that take
 * the path of the value for their error messages. weekPlan() changes nothing in the generator, so
 * one loaded programme serves any number of weeks.
 */
#include "features/lessons/player/activities/oogkinetika_generator.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cmath>
#include <limits>

const QString OogKinetikaGenerator::kAssetKey =
    QStringLiteral("assets/data/oogkinetika_jaarprogram_leesklas_52_weeks.json");

namespace {

// Whole numbers of the programme stay well inside this range, so sums and products of two of
// them cannot overflow.
constexpr double kOogLargest = 1e9;

// Tests for presence, not for value: a member that is there but null passes here and is refused by
// the type check that follows.
QJsonValue oogMember(const QJsonObject &object, const QString &key, const QString &path)
{
    if (!object.contains(key))
        throw TypeError(QStringLiteral("Missing member \"%1\".").arg(path));
    return object.value(key);
}

// A value of the wrong kind raises an error instead of turning into a default, since toObject() on
// a text would quietly yield an empty object. The list, text, number and flag helpers below follow
// the same rule.
QJsonObject oogObject(const QJsonValue &value, const QString &path)
{
    if (!value.isObject())
        throw TypeError(QStringLiteral("\"%1\" is not an object.").arg(path));
    return value.toObject();
}

QJsonArray oogList(const QJsonValue &value, const QString &path)
{
    if (!value.isArray())
        throw TypeError(QStringLiteral("\"%1\" is not a list.").arg(path));
    return value.toArray();
}

QString oogText(const QJsonValue &value, const QString &path)
{
    if (!value.isString())
        throw TypeError(QStringLiteral("\"%1\" is not a text.").arg(path));
    return value.toString();
}

// A wrong kind gives a TypeError, a number beyond kOogLargest in either direction an
// ArgumentError. The limit also keeps the cast in oogWhole() within qint64.
double oogReal(const QJsonValue &value, const QString &path)
{
    if (!value.isDouble())
        throw TypeError(QStringLiteral("\"%1\" is not a number.").arg(path));
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::fabs(number) > kOogLargest)
        throw ArgumentError(QStringLiteral("\"%1\" is out of range.").arg(path));
    return number;
}

// A number cut toward zero.
qint64 oogWhole(const QJsonValue &value, const QString &path)
{
    // 2.9 becomes 2 and -2.9 becomes -2.
    return qint64(std::trunc(oogReal(value, path)));
}

bool oogFlag(const QJsonValue &value, const QString &path)
{
    if (!value.isBool())
        throw TypeError(QStringLiteral("\"%1\" is not true or false.").arg(path));
    return value.toBool();
}

// The Afrikaans text of a text object.
QString oogAfrikaans(const QJsonValue &value, const QString &path)
{
    const QJsonObject object = oogObject(value, path);
    return oogText(oogMember(object, QStringLiteral("af"), path + QStringLiteral(".af")), path + QStringLiteral(".af"));
}

// The remainder of a by m in 0 .. |m| − 1; m must not be 0.
qint64 oogRemainder(qint64 a, qint64 m)
{
    if (m == 0)
        throw ArgumentError(QStringLiteral("Integer division by zero."));
    // C++ gives the remainder the sign of a, so -1 % 7 is -1, and adding 7 makes it 6. The result
    // serves as a list index, which must not be negative.
    const qint64 r = a % m;
    return r < 0 ? r + (m < 0 ? -m : m) : r;
}

} // namespace

OogKinetikaGenerator::OogKinetikaGenerator(QJsonObject programme) : m_programme(std::move(programme)) {}

// Nothing is awaited inside; an error from reading or parsing reaches the caller where it awaits
// the task.
QCoro::Task<OogKinetikaGenerator> OogKinetikaGenerator::load()
{
    co_return fromText(AssetManifestCache::loadText(kAssetKey));
}

OogKinetikaGenerator OogKinetikaGenerator::fromText(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw FormatException(error.errorString());
    if (!document.isObject())
        throw TypeError(QStringLiteral("The eye-exercise programme is not a JSON object."));
    return OogKinetikaGenerator(document.object());
}

OogKinetikaWeekView OogKinetikaGenerator::weekPlan(qint64 week) const
{
    const QJsonObject &root = m_programme;
    const QJsonObject meta = oogObject(oogMember(root, QStringLiteral("meta"), QStringLiteral("meta")), QStringLiteral("meta"));
    const qint64 weeks = oogWhole(oogMember(meta, QStringLiteral("weeks"), QStringLiteral("meta.weeks")),
                                  QStringLiteral("meta.weeks"));
    if (weeks < 1)
        throw ArgumentError(QStringLiteral("\"meta.weeks\" is below 1."));
    // std::clamp needs a lower bound that is not above the upper one, which the check on weeks
    // ensures. With 52 weeks, 60 becomes 52 and 0 becomes 1.
    const qint64 w = std::clamp<qint64>(week, 1, weeks);

    OogKinetikaWeekView view;
    const QJsonObject headings =
        oogObject(oogMember(root, QStringLiteral("headings"), QStringLiteral("headings")), QStringLiteral("headings"));
    for (const QJsonValue &heading :
         oogList(oogMember(headings, QStringLiteral("af"), QStringLiteral("headings.af")), QStringLiteral("headings.af")))
        view.headings.append(oogText(heading, QStringLiteral("headings.af[]")));
    const QJsonObject info = oogObject(oogMember(root, QStringLiteral("info"), QStringLiteral("info")), QStringLiteral("info"));
    const QJsonObject infoText = oogObject(oogMember(info, QStringLiteral("i"), QStringLiteral("info.i")), QStringLiteral("info.i"));
    // The two info objects are required but the Afrikaans text is not; without it the information
    // stays empty and the screen opens no sheet.
    if (infoText.contains(QStringLiteral("af")))
        view.information = oogText(infoText.value(QStringLiteral("af")), QStringLiteral("info.i.af"));

    // The phase of the week: the first whose range holds it, else the last.
    const QJsonArray phases = oogList(oogMember(root, QStringLiteral("difficulty_phases"), QStringLiteral("difficulty_phases")),
                                      QStringLiteral("difficulty_phases"));
    if (phases.isEmpty())
        throw ArgumentError(QStringLiteral("\"difficulty_phases\" is empty."));
    QJsonObject phase;
    bool matched = false;
    for (const QJsonValue &entry : phases) {
        const QJsonObject candidate = oogObject(entry, QStringLiteral("difficulty_phases[]"));
        const QJsonArray range = oogList(oogMember(candidate, QStringLiteral("weeks"), QStringLiteral("difficulty_phases[].weeks")),
                                         QStringLiteral("difficulty_phases[].weeks"));
        if (range.size() < 2)
            throw ArgumentError(QStringLiteral("\"difficulty_phases[].weeks\" needs two weeks."));
        const qint64 first = oogWhole(range.at(0), QStringLiteral("difficulty_phases[].weeks[0]"));
        const qint64 last = oogWhole(range.at(1), QStringLiteral("difficulty_phases[].weeks[1]"));
        // Both ends belong to the range. With ranges 1 to 13 and 13 to 26, week 13 takes the first
        // one, and the entries after a match are not examined.
        if (first <= w && w <= last) {
            phase = candidate;
            matched = true;
            break;
        }
    }
    if (!matched)
        phase = oogObject(phases.last(), QStringLiteral("difficulty_phases[]"));
    const QString step = oogAfrikaans(oogMember(phase, QStringLiteral("step"), QStringLiteral("difficulty_phases[].step")),
                                      QStringLiteral("difficulty_phases[].step"));
    const double multiplier = oogReal(oogMember(phase, QStringLiteral("rep_multiplier"), QStringLiteral("difficulty_phases[].rep_multiplier")),
                                      QStringLiteral("difficulty_phases[].rep_multiplier"));
    const qint64 level = oogWhole(oogMember(phase, QStringLiteral("equipment_level"), QStringLiteral("difficulty_phases[].equipment_level")),
                                  QStringLiteral("difficulty_phases[].equipment_level"));

    // The equipment of the level: the first entry of that level, else the first entry.
    const QJsonArray levels = oogList(oogMember(root, QStringLiteral("equipment_levels"), QStringLiteral("equipment_levels")),
                                      QStringLiteral("equipment_levels"));
    if (levels.isEmpty())
        throw ArgumentError(QStringLiteral("\"equipment_levels\" is empty."));
    QJsonObject equipmentEntry = oogObject(levels.first(), QStringLiteral("equipment_levels[]"));
    for (const QJsonValue &entry : levels) {
        const QJsonObject candidate = oogObject(entry, QStringLiteral("equipment_levels[]"));
        if (oogWhole(oogMember(candidate, QStringLiteral("level"), QStringLiteral("equipment_levels[].level")),
                     QStringLiteral("equipment_levels[].level"))
            == level) {
            equipmentEntry = candidate;
            break;
        }
    }
    const QString equipment = oogAfrikaans(oogMember(equipmentEntry, QStringLiteral("text"), QStringLiteral("equipment_levels[].text")),
                                           QStringLiteral("equipment_levels[].text"));

    const QJsonObject rules = oogObject(oogMember(root, QStringLiteral("rules"), QStringLiteral("rules")), QStringLiteral("rules"));
    // Fetches a rule by name and adds the prefix for the error message, so a missing one is
    // reported with its full path, such as "rules.min_reps".
    const auto rule = [&rules](const char *key) {
        const QString name = QString::fromLatin1(key);
        return oogMember(rules, name, QStringLiteral("rules.") + name);
    };
    const qint64 items = oogWhole(rule("items_per_week"), QStringLiteral("rules.items_per_week"));
    const bool rotate = oogFlag(rule("rotate_patterns"), QStringLiteral("rules.rotate_patterns"));
    const qint64 offset = oogWhole(rule("week_to_pattern_offset"), QStringLiteral("rules.week_to_pattern_offset"));
    const qint64 window = oogWhole(rule("rotation_window"), QStringLiteral("rules.rotation_window"));
    const qint64 minReps = oogWhole(rule("min_reps"), QStringLiteral("rules.min_reps"));
    const qint64 maxReps = oogWhole(rule("max_reps"), QStringLiteral("rules.max_reps"));
    // Checked before any row is built, because std::clamp below has undefined behaviour when the
    // lower bound is above the upper one.
    if (minReps > maxReps)
        throw ArgumentError(QStringLiteral("\"rules.min_reps\" is above \"rules.max_reps\"."));

    const QJsonArray patterns = oogList(oogMember(root, QStringLiteral("base_patterns"), QStringLiteral("base_patterns")),
                                        QStringLiteral("base_patterns"));
    // With rotation on, the start moves one pattern a week and begins again after a full window.
    // With offset 0, a window of 8 and 5 patterns, week 7 gives 6 and then 1, while week 9 gives 0
    // and starts over. Without rotation each week starts at pattern 0.
    const qint64 count = patterns.size();
    // Rotation with an empty window or no patterns would divide by zero.
    const qint64 start = rotate ? oogRemainder(oogRemainder(w + offset - 1, window), count) : 0;
    // The index wraps when more items are wanted than there are patterns: start 1 with 5 patterns
    // and 6 items reads 1, 2, 3, 4, 0, 1. An item count of 0 or below gives a plan without rows.
    for (qint64 i = 0; i < items; ++i) {
        const QJsonObject pattern = oogObject(patterns.at(oogRemainder(start + i, count)), QStringLiteral("base_patterns[]"));
        // Both factors are at most 1e9 in size, so the rounded product fits in qint64. A base of
        // 10 times 1.25 is 12.5 and rounds to 13; with a maximum of 12 it is then cut to 12.
        const double reps = oogReal(oogMember(pattern, QStringLiteral("base_reps"), QStringLiteral("base_patterns[].base_reps")),
                                    QStringLiteral("base_patterns[].base_reps"))
            * multiplier;
        // std::round takes halves away from zero.
        const qint64 rounded = std::clamp<qint64>(qint64(std::round(reps)), minReps, maxReps);
        // Step and equipment are the same in each row because they depend on the week's phase
        // alone. The number is the pattern's own, not the position in the plan, so the numbers
        // need not start at 1 and can repeat when the patterns wrap.
        view.rows.append(OogKinetikaRow{
            .number = oogWhole(oogMember(pattern, QStringLiteral("nr"), QStringLiteral("base_patterns[].nr")),
                               QStringLiteral("base_patterns[].nr")),
            .exercise = oogAfrikaans(oogMember(pattern, QStringLiteral("exercise"), QStringLiteral("base_patterns[].exercise")),
                                     QStringLiteral("base_patterns[].exercise")),
            .step = step,
            .equipment = equipment,
            .repetitions = QString::number(rounded) + QLatin1Char('x'),
        });
    }
    return view;
}
