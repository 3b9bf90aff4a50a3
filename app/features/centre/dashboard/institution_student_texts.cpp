/*
 * Turns a learner row into the texts and values of a learner tile, and translates a ready-made
 * guardian label. The details line is built in layers: studentTileDetailsLine() puts the number
 * and the booking around lessonSettingsSummary(), which joins level, story and speed. Most wording
 * comes from CentreTabsCopy in the caller's language, while the level word follows the learner's
 * own. No data is kept between calls.
 */
#include "features/centre/dashboard/institution_student_texts.h"

#include "core/utils/json_read.h"
#include "features/centre/dashboard/centre_tabs_copy.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {
const QString kStudentTextSeparator = QStringLiteral("  •  ");

QString studentRowText(const QVariantMap &row, const QString &key)
{
    return textOf(row.value(key));
}

} // namespace

QString firstStudentValue(const QVariantMap &row, const QStringList &keys)
{
    // The order of the keys is their priority. With online_level "NULL" and level "Grade 3" the
    // result is "Grade 3".
    for (const QString &key : keys) {
        const QString text = studentRowText(row, key).trimmed();
        if (!text.isEmpty() && text.compare(QStringLiteral("null"), Qt::CaseInsensitive) != 0)
            return text;
    }
    return {};
}

QString lessonLevelLabel(const QVariantMap &row)
{
    const QString level = firstStudentValue(row, {QStringLiteral("online_level"), QStringLiteral("level")});
    if (level.isEmpty())
        return {};
    // Static, so the pattern is compiled once. Only the first run of digits counts: "Grade 10-2"
    // gives "10".
    static const QRegularExpression digitsPattern(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch digits = digitsPattern.match(level);
    if (!digits.hasMatch())
        return level;
    const QString language = firstStudentValue(row, {QStringLiteral("learning_language"), QStringLiteral("online_language"),
                                                     QStringLiteral("language")})
                                 .toLower();
    // Without a language the text starts with "Level". A stored "Afrikaans" is lowered first, so
    // it matches the prefix "afr" and "Grade 3" becomes "Vlak 3".
    return (language.startsWith(QStringLiteral("afr")) ? QStringLiteral("Vlak ") : QStringLiteral("Level "))
        + digits.captured();
}

QString configuredReadingSpeed(const QVariantMap &row)
{
    // A zero or unreadable speed does not end the search: online_reading_speed "0" with readingWpm
    // "120" gives "120".
    for (const char *key : {"online_reading_speed", "readingWpm"}) {
        bool ok = false;
        const double speed = QLocale::c().toDouble(studentRowText(row, QString::fromLatin1(key)).trimmed(), &ok);
        if (!ok || !std::isfinite(speed) || speed <= 0)
            continue;
        // Below 9.0e15 a double holds whole numbers exactly and the cast to qint64 cannot
        // overflow. A speed of "120.0" comes out as "120".
        if (speed == std::floor(speed) && speed < 9.0e15)
            return QString::number(qint64(speed));
        // The C locale keeps the decimal point whatever the user's settings, so 87.5 stays "87.5".
        return QLocale::c().toString(speed, 'g', QLocale::FloatingPointShortest);
    }
    return {};
}

QString lessonSettingsSummary(const QVariantMap &row, const QString &language)
{
    const auto copy = [&language](const char *key, const KestrovaCopy::Values &values = {}) {
        return CentreTabsCopy::text(QString::fromLatin1(key), language, values);
    };
    QString level = lessonLevelLabel(row);
    if (level.isEmpty())
        level = copy("students.levelNotSet");
    QString story = firstStudentValue(row, {QStringLiteral("online_story_label"), QStringLiteral("online_story"),
                                            QStringLiteral("storyLabel"), QStringLiteral("story")});
    if (story.isEmpty())
        story = copy("students.notSet");
    const QString speed = configuredReadingSpeed(row);
    return QStringList{level, copy("students.story", {{QStringLiteral("story"), story}}),
                       speed.isEmpty() ? copy("students.speedNotSet") : copy("students.speed", {{QStringLiteral("speed"), speed}})}
        .join(kStudentTextSeparator);
}

QString studentTileId(const QVariantMap &row)
{
    return firstPresentText(row, {"slug", "studentNumber"});
}

QString studentTileNumber(const QVariantMap &row)
{
    return firstPresentText(row, {"studentNumber", "slug"});
}

QString studentTileDetailsLine(const QVariantMap &row, const QString &language)
{
    QString line = CentreTabsCopy::text(QStringLiteral("students.number"), language, {{QStringLiteral("number"), studentTileNumber(row)}})
        + kStudentTextSeparator + lessonSettingsSummary(row, language);
    // A slot of blanks counts as no booking.
    const QString slot = studentRowText(row, QStringLiteral("scheduledSlot")).trimmed();
    if (!slot.isEmpty())
        line += kStudentTextSeparator + CentreTabsCopy::text(QStringLiteral("students.scheduled"), language, {{QStringLiteral("slot"), slot}});
    return line;
}

QString guardianRequestLabel(const QString &englishLabel, const QString &language)
{
    // Splitting and joining with the same separator keeps the label's shape: "Parent: Attending ·
    // declined" is looked up as "Parent: Attending" and "declined".
    const QString separator = QStringLiteral(" · ");
    QStringList parts = englishLabel.split(separator);
    for (QString &part : parts)
        part = CentreTabsCopy::text(part, language);
    return parts.join(separator);
}

bool studentHasTicket(const QVariantMap &row)
{
    const QVariant value = row.value(QStringLiteral("online_ticket_selected"));
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    // A stored number counts as true when it is not zero, so the number 2 gives true, while the
    // text "2" fails the word test below.
    if (isIntegerVariant(value) || value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return value.toDouble() != 0;
    const QString text = textOf(value).trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes");
}

QVariantMap studentTicketArguments(const QVariantMap &row)
{
    // Replaces only a missing or null value; an empty text in the row is passed on.
    const auto valueOr = [&row](const char *key, const QVariant &fallback) {
        const QVariant value = row.value(QString::fromLatin1(key));
        return value.isValid() && !value.isNull() ? value : fallback;
    };
    // group and mode become text whatever type the row holds, while the slug and ticketMs keep the
    // type they have there.
    QVariantMap arguments{
        {QStringLiteral("student"), row},
        {QStringLiteral("student_slug"), valueOr("slug", row.value(QStringLiteral("studentNumber")))},
        {QStringLiteral("group"), textOf(valueOr("online_ticket_group", QStringLiteral("1")))},
        {QStringLiteral("mode"), textOf(valueOr("online_ticket_type", QStringLiteral("words")))},
        {QStringLiteral("ticketMs"), valueOr("online_ticket_speed", 2000)},
    };
    // The key is left out when neither column has a language, so the map never carries a null one.
    const QVariant language = valueOr("online_language", row.value(QStringLiteral("learning_language")));
    if (language.isValid() && !language.isNull())
        arguments.insert(QStringLiteral("language"), language);
    return arguments;
}
