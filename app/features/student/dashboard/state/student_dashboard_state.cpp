/*
 * Turns a loosely typed student record into a dashboard state with defaults and limits applied,
 * and derives new states from partial changes. fromStudent reads the record through the
 * dashboard_values helpers, which report missing or unreadable values as absent so that each field
 * can choose its own fallback. copyWith leaves the existing state alone and returns an altered
 * copy. The normalising functions serve loading and, for ticket group and mode, the controller's
 * setters too, so both routes accept the same values.
 */
#include "features/student/dashboard/state/student_dashboard_state.h"

#include "core/values/dropdown_safe.h"
#include "features/student/dashboard/state/student_dashboard_controller.h"
#include "core/utils/json_read.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace dashboard_values {

// A missing key, an invalid value and a null all count as absent. Empty text does not: it is
// returned as text, so callers that treat it as unset test for it themselves.
std::optional<QString> textOf(const QVariantMap &record, const QString &key)
{
    const auto it = record.constFind(key);
    if (it == record.constEnd() || !it->isValid() || it->isNull())
        return std::nullopt;
    return ::textOf(*it);
}

// The entire text must be an integer once trimmed: " 12 " gives 12, while "12.5" and "" give
// nothing.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<double> realNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Qt parses "inf" and "nan" successfully, so ok alone is not enough to keep them out.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Cuts fractions off where the controller's toInt rounds them: a double of 12.7 gives 12 here and
// 13 there. Text is stricter still, as "12.7" gives nothing.
std::optional<qint64> integerOf(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (isIntegerVariant(value))
        return value.toLongLong();
    if (isNumberVariant(value)) {
        const double real = value.toDouble();
        if (!std::isfinite(real))
            return std::nullopt;
        return static_cast<qint64>(std::trunc(real));
    }
    if (value.typeId() == QMetaType::QString)
        return wholeNumber(value.toString());
    return std::nullopt;
}

} // namespace dashboard_values

// Equal inputs must produce equal hashes, so a field may be mixed in here only if the equality of
// AdjustmentsInput compares it too.
size_t qHash(const AdjustmentsInput &input, size_t seed)
{
    return qHashMulti(seed, input.compScore, input.perceptSpellScore, input.spellScore,
                      input.keepPerceptReadingSpeed, input.resultsKey);
}

namespace {

int clampDashboardInt(qint64 value, int low, int high)
{
    // Limits the value while it is still 64 bits wide. Narrowed first, 4294967296 would turn into
    // 0; this way it becomes the upper bound.
    return static_cast<int>(std::clamp<qint64>(value, low, high));
}

// A present, non-empty text read as a whole number (the fallback when unreadable), clamped;
// otherwise the fallback.
int wholeSetting(const QVariantMap &record, const QString &key, int fallback, int low, int high)
{
    const auto text = dashboard_values::textOf(record, key);
    if (!text || text->isEmpty())
        return fallback;
    // For the spelling speed, with fallback 2000 and bounds 10 to 2500, "9000" gives 2500, "3"
    // gives 10 and "fast" gives 2000.
    return clampDashboardInt(dashboard_values::wholeNumber(*text).value_or(fallback), low, high);
}

} // namespace

// Builds the state from a copy of the record and keeps that copy as state.student. Grade, language
// and level are put into canonical form in the copy first, since later lines read them from there.
// Fields with no stored counterpart, such as the selected txt, spl and bgp, keep their defaults.
StudentDashboardState StudentDashboardState::fromStudent(const QVariantMap &record)
{
    using dashboard_values::textOf;
    QVariantMap copy = record;

    if (const auto grade = DropdownSafe::parseGradeToCanonical(textOf(copy, QStringLiteral("school_grade")).value_or(QString())))
        copy.insert(QStringLiteral("school_grade"), *grade);
    if (const auto language = DropdownSafe::canonicalLanguage(textOf(copy, QStringLiteral("learning_language")).value_or(QString())))
        copy.insert(QStringLiteral("learning_language"), *language);
    auto level = DropdownSafe::parseLevelToCanonical(textOf(copy, QStringLiteral("online_level")).value_or(QString()));
    // An unreadable or missing level is taken from the grade, which has already been made
    // canonical above.
    if (!level)
        level = DropdownSafe::parseLevelToCanonical(textOf(copy, QStringLiteral("school_grade")).value_or(QString()));
    if (level)
        copy.insert(QStringLiteral("online_level"), *level);

    StudentDashboardState state;
    state.student = copy;
    state.selectedLanguage = normalizeLanguage(textOf(copy, QStringLiteral("learning_language")).value_or(QStringLiteral("English")));
    const auto storedLevel = textOf(copy, QStringLiteral("online_level"));
    // Still absent only when neither level nor grade could be parsed; gradeAsLevel then makes sure
    // there is some level.
    state.selectedLevel = storedLevel ? *storedLevel : gradeAsLevel(copy);

    state.selectedStory = textOf(copy, QStringLiteral("online_story"));
    const auto label = textOf(copy, QStringLiteral("online_story_label"));
    state.selectedStoryLabel = label ? label : state.selectedStory;
    state.selectedPerceptReadingStory = normalizePerceptReadingStory(copy.value(QStringLiteral("online_percep_reading")));
    state.selectedPerceptSpellingStory = textOf(copy, QStringLiteral("online_percep_spelling"));
    state.selectedPerceptSpellingAdvStory = textOf(copy, QStringLiteral("online_percep_spelling_adv"));

    int pace = wholeSetting(copy, QStringLiteral("online_reading_speed"), 0, 0, 1000);
    if (const auto tested = dashboard_values::integerOf(copy.value(QStringLiteral("tested_reading_speed")))) {
        const int testedPace = clampDashboardInt(*tested, 0, 1000);
        // The tested speed only fills in for a missing one: a stored "0" with a tested 140 gives
        // 140, while a stored "120" stays 120.
        if (pace == 0)
            pace = testedPace;
    }
    state.selectedReadingWpm = pace;
    // Decided after the tested speed has been considered, because a pace of 0 forces full mode
    // whatever method is stored.
    state.readingModeCode = pace != 0
        ? normalizeReadingMode(textOf(copy, QStringLiteral("online_reading_method")).value_or(QString()))
        : QStringLiteral("full");
    state.readingModeLabel = StudentDashboardController::displayFromCode(state.readingModeCode);

    state.spellingFlashSpeedMs = wholeSetting(copy, QStringLiteral("online_spelling_speed"), 2000, 10, 2500);
    state.perceptSpellingMs = 250.0;
    // Read as a real number, so a stored "250.5" keeps its fraction. Missing, empty or unreadable
    // text gives 250, and "5" is raised to 10.
    if (const auto text = textOf(copy, QStringLiteral("online_percep_spelling_speed")); text && !text->isEmpty())
        state.perceptSpellingMs = std::clamp(dashboard_values::realNumber(*text).value_or(250.0), 10.0, 2500.0);
    state.selectedPerceptWpm = clampDashboardInt(
        dashboard_values::wholeNumber(textOf(copy, QStringLiteral("online_percep_reading_speed")).value_or(QStringLiteral("0")))
            .value_or(0),
        0, 1000);
    state.advSpellingFlashSpeedMs = wholeSetting(copy, QStringLiteral("online_percep_spelling_adv_speed"), 50, 10, 2500);

    state.selectedTicketMode = normalizeTicketMode(textOf(copy, QStringLiteral("online_ticket_type")));
    state.selectedTicketGroup = normalizeTicketGroup(textOf(copy, QStringLiteral("online_ticket_group")));
    state.ticketSpeedMs = normalizeTicketSpeed(copy.value(QStringLiteral("online_ticket_speed")));
    // Category and group are not stored; both follow from the spelling file, which must therefore
    // be set before these two lines.
    state.perceptCategory = derivePerceptCategory(state.selectedPerceptSpellingStory);
    state.perceptGroup = derivePerceptGroup(state.selectedPerceptSpellingStory);
    return state;
}

// Applies a partial change to a copy. A change without a value leaves its field untouched, so
// absence cannot be used to empty a field; the two clear flags exist for that. A field added to
// Changes has no effect until it gets its own apply line.
StudentDashboardState StudentDashboardState::copyWith(const Changes &c) const
{
    StudentDashboardState next = *this;
    auto apply = [](auto &field, const auto &change) {
        if (change)
            field = *change;
    };
    apply(next.student, c.student);
    apply(next.selectedLanguage, c.selectedLanguage);
    apply(next.selectedLevel, c.selectedLevel);
    apply(next.selectedStory, c.selectedStory);
    apply(next.selectedStoryLabel, c.selectedStoryLabel);
    apply(next.selectedTxt, c.selectedTxt);
    apply(next.selectedSpl, c.selectedSpl);
    apply(next.selectedBgp, c.selectedBgp);
    apply(next.selectedPerceptReadingStory, c.selectedPerceptReadingStory);
    apply(next.selectedPerceptSpellingStory, c.selectedPerceptSpellingStory);
    apply(next.selectedPerceptSpellingAdvStory, c.selectedPerceptSpellingAdvStory);
    apply(next.perceptCategory, c.perceptCategory);
    apply(next.perceptGroup, c.perceptGroup);
    apply(next.selectedHangmanLevel, c.selectedHangmanLevel);
    apply(next.selectedTicketMode, c.selectedTicketMode);
    apply(next.selectedTicketGroup, c.selectedTicketGroup);
    apply(next.ticketSpeedMs, c.ticketSpeedMs);
    apply(next.selectedReadingWpm, c.selectedReadingWpm);
    apply(next.selectedPerceptWpm, c.selectedPerceptWpm);
    apply(next.readingModeCode, c.readingModeCode);
    apply(next.readingModeLabel, c.readingModeLabel);
    apply(next.spellingFlashSpeedMs, c.spellingFlashSpeedMs);
    apply(next.perceptSpellingMs, c.perceptSpellingMs);
    apply(next.advSpellingFlashSpeedMs, c.advSpellingFlashSpeedMs);
    apply(next.isSaving, c.isSaving);
    apply(next.results, c.results);
    apply(next.adjustmentsInput, c.adjustmentsInput);
    apply(next.adjustments, c.adjustments);
    apply(next.centreStoryLabels, c.centreStoryLabels);
    apply(next.settingsSource, c.settingsSource);
    apply(next.localSettingsAvailable, c.localSettingsAvailable);
    apply(next.firestoreSettingsAvailable, c.firestoreSettingsAvailable);
    apply(next.gatewaySettingsAvailable, c.gatewaySettingsAvailable);
    apply(next.settingsCloudFailureReason, c.settingsCloudFailureReason);
    // Comes after the apply lines so that clearing wins over a value passed in the same change
    // set.
    if (c.clearStorySelection) {
        next.selectedStory.reset();
        next.selectedStoryLabel.reset();
        next.selectedTxt.reset();
        next.selectedSpl.reset();
        next.selectedBgp.reset();
    }
    if (c.clearSettingsCloudFailureReason)
        next.settingsCloudFailureReason.reset();
    return next;
}

QString StudentDashboardState::normalizeLanguage(const QString &value)
{
    const QString key = value.trimmed().toLower();
    // Any spelling that begins with "afr" is accepted, as is the bare code "af". Everything else,
    // including empty text, becomes English.
    return key.startsWith(QLatin1String("afr")) || key == QLatin1String("af") ? QStringLiteral("Afrikaans")
                                                                               : QStringLiteral("English");
}

QString StudentDashboardState::gradeAsLevel(const QVariantMap &student)
{
    const auto grade = dashboard_values::wholeNumber(dashboard_values::textOf(student, QStringLiteral("school_grade")).value_or(QString()));
    // Passing through a number drops leading zeros, so "07" gives "7". Zero, negative and
    // unreadable grades give "1".
    return grade && *grade > 0 ? QString::number(*grade) : QStringLiteral("1");
}

QString StudentDashboardState::normalizePerceptReadingStory(const QVariant &value)
{
    const QString code = (value.isNull() ? QString() : ::textOf(value)).trimmed().toUpper();
    // The closed list guarantees that the state names one of these three files: " ml52 " becomes
    // ML52, while null or any other text falls back to ML51.
    if (code == QLatin1String("ML51") || code == QLatin1String("ML52") || code == QLatin1String("ML53"))
        return code;
    return QStringLiteral("ML51");
}

QString StudentDashboardState::normalizeReadingMode(const QString &value)
{
    // Only the beginning is compared, so both codes and longer labels work: "Line by line" gives
    // "line". Unknown text means full.
    const QString key = value.toLower();
    if (key.startsWith(QLatin1String("word")))
        return QStringLiteral("word");
    if (key.startsWith(QLatin1String("line")))
        return QStringLiteral("line");
    return QStringLiteral("full");
}

QString StudentDashboardState::normalizeTicketMode(const std::optional<QString> &value)
{
    // The prefix covers "pic", "Picture" and "pictures" alike; an absent or different value means
    // words.
    return value.value_or(QString()).trimmed().toLower().startsWith(QLatin1String("pic")) ? QStringLiteral("pictures")
                                                                                          : QStringLiteral("words");
}

QString StudentDashboardState::normalizeTicketGroup(const std::optional<QString> &value)
{
    // Takes the first run of digits wherever it stands, then limits it to 1 to 6: "Group 3" gives
    // "3", "2 of 5" gives "2", "0" gives "1" and "9" gives "6".
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    const auto match = digits.match(value.value_or(QString()).trimmed());
    if (!match.hasMatch())
        return QStringLiteral("1");
    bool ok = false;
    const qlonglong number = match.captured().toLongLong(&ok);
    // A run too long for a number is far above the top group.
    return QString::number(ok ? std::clamp<qlonglong>(number, 1, 6) : 6);
}

double StudentDashboardState::normalizeTicketSpeed(const QVariant &value)
{
    double speed = 2000.0;
    // Numbers and text are handled apart so that a number that is not finite keeps the default of
    // 2000 instead of being parsed as text. Null becomes empty text and ends at 2000 as well,
    // while "5" is read and raised to 10.
    if (isNumberVariant(value) && std::isfinite(value.toDouble()))
        speed = value.toDouble();
    else if (!isNumberVariant(value))
        speed = dashboard_values::realNumber(value.isNull() ? QString() : ::textOf(value)).value_or(2000.0);
    return std::clamp(speed, 10.0, 2500.0);
}

QString StudentDashboardState::derivePerceptCategory(const std::optional<QString> &value)
{
    return value.value_or(QString()).trimmed().toUpper().startsWith(QLatin1Char('N')) ? QStringLiteral("numbers")
                                                                                      : QStringLiteral("letters");
}

// Expects a letter followed by a digit and returns that digit: "n3" gives "3". A code such as
// "ML51" has a letter in second place and gives "1".
QString StudentDashboardState::derivePerceptGroup(const std::optional<QString> &value)
{
    const QString code = value.value_or(QString()).trimmed().toUpper();
    // The size test must come first, as the indexing relies on it. isDigit also accepts digits of
    // other scripts, which the check against 128 rules out.
    if (code.size() >= 2 && code[0] >= QLatin1Char('A') && code[0] <= QLatin1Char('Z') && code[1].isDigit()
        && code[1].unicode() < 128)
        return QString(code[1]);
    return QStringLiteral("1");
}
