/*
 * Turns text into playable words in two ways. The plain route splits a word list into lines and
 * tolerates untidy input by dropping what it cannot use. The banded route starts from a selection,
 * whose constructor admits only known languages and levels, and decodes JSON strictly: one bad
 * word rejects the whole band, so a caller gets a complete set of clues or an exception. Both
 * routes rest on the same letter test.
 */
#include "features/arcade/diraziru/diraziru_content.h"

#include "core/app_exception.h"
#include "core/utils/exact_json.h"
#include "core/utils/json_read.h"

#include <QSet>
#include <QVariantList>

#include <algorithm>

namespace diraziru {

bool isContentLetter(QChar character)
{
    const char16_t unit = character.unicode();
    // The gap at 0x00F7 leaves out the division sign, which sits among the accented letters.
    // Capitals fail here, so callers must lower-case first.
    return (unit >= u'a' && unit <= u'z') || (unit >= 0x00E0 && unit <= 0x00F6) || (unit >= 0x00F8 && unit <= 0x00FF);
}

bool isLetter(const QString &text)
{
    if (text.size() != 1)
        return false;
    // Lower-casing can turn one character into several, so the size is checked again before the
    // single unit is tested.
    const QString lower = text.toLower();
    return lower.size() == 1 && isContentLetter(lower.front());
}

bool isContentWord(const QString &text)
{
    // std::all_of is true for an empty range, hence the separate empty check.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isContentLetter);
}

QStringList readWordList(const QString &text)
{
    QStringList words;
    QSet<QString> seen;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // "\r\n" ends a line as "\n" does; trimming takes the "\r".
        const QString word = line.trimmed().toLower();
        // One letter is enough to keep a line: "don't" stays although isContentWord would refuse
        // it, while "123" and blank lines go.
        const bool hasLetter = std::any_of(word.cbegin(), word.cend(), [](QChar character) {
            return isLetter(QString(character));
        });
        // The comparison uses the trimmed, lower-cased form, so "Cat" followed by " cat" gives one
        // entry.
        if (!hasLetter || seen.contains(word))
            continue;
        seen.insert(word);
        words.append(word);
    }
    return words;
}

} // namespace diraziru

void DiraziruClues::insert(const QString &word, const QString &clue)
{
    // This must run before the hash insert below; afterwards the word would always be found and
    // never reach the ordered list.
    if (!m_clues.contains(word))
        m_words.append(word);
    m_clues.insert(word, clue);
}

std::optional<QString> DiraziruClues::clue(const QString &word) const
{
    const auto found = m_clues.constFind(word);
    if (found == m_clues.cend())
        return std::nullopt;
    return *found;
}

ArcadeDiraziruSelection::ArcadeDiraziruSelection(QString language, int level) : m_language(std::move(language)), m_level(level)
{
    // Reads the member because the parameter has already been moved from.
    const bool known = m_language == QLatin1String("en") || m_language == QLatin1String("af");
    if (!known || level < 1 || level > 5)
        throw ArgumentError(QStringLiteral("Invalid Dir-aziru content selection"));
}

ArcadeDiraziruSelection ArcadeDiraziruSelection::forPlayer(const QString &profileLanguage, int level,
                                                           const std::optional<QVariantMap> &student)
{
    Q_UNUSED(student)
    return ArcadeDiraziruSelection(profileLanguage, level);
}

QString ArcadeDiraziruSelection::key() const
{
    return diraziru::kContentVersion + QLatin1Char(':') + m_language + QLatin1Char(':') + QString::number(m_level);
}

QString ArcadeDiraziruSelection::label() const
{
    const QString language = m_language == QLatin1String("af") ? QStringLiteral("Afrikaans") : QStringLiteral("English");
    return language + QStringLiteral(" · Practice step ") + QString::number(m_level);
}

namespace {
QVariantList listField(const QVariantMap &map, const QString &key)
{
    // A missing key yields an invalid QVariant, so it throws just as a value of the wrong type
    // does.
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QVariantList)
        throw TypeError(QStringLiteral("\"%1\" is not a list.").arg(key));
    return value.toList();
}

QString textField(const QVariantMap &map, const QString &key)
{
    const QVariant value = map.value(key);
    if (value.typeId() != QMetaType::QString)
        throw TypeError(QStringLiteral("\"%1\" is not a text.").arg(key));
    return value.toString();
}

bool bandIs(const QVariant &band, int level)
{
    // Comparing as double avoids rounding: 2.0 matches level 2, but 2.5 matches no level.
    return isNumberVariant(band) && band.toDouble() == level;
}
} // namespace

DiraziruClues ArcadeDiraziruSelection::decode(const QString &text) const
{
    const std::optional<QVariant> parsed = ExactJson::parse(text.toUtf8());
    if (!parsed)
        throw FormatException(QStringLiteral("Unreadable content"));
    if (parsed->typeId() != QMetaType::QVariantMap)
        throw TypeError(QStringLiteral("The content is not an object."));
    const QVariantMap content = parsed->toMap();
    const QVariant version = content.value(QStringLiteral("version"));
    if (version.typeId() != QMetaType::QString || version.toString() != diraziru::kContentVersion)
        throw FormatException(QStringLiteral("Content version"));

    QList<QVariantMap> matching;
    for (const QVariant &entry : listField(content, QStringLiteral("bands"))) {
        // Entries that are not objects are skipped here, whereas in the word list below they
        // throw.
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap band = entry.toMap();
        const QVariant language = band.value(QStringLiteral("language"));
        if (language.typeId() == QMetaType::QString && language.toString() == m_language
            && bandIs(band.value(QStringLiteral("band")), m_level))
            matching.append(band);
    }
    // No match and a duplicated band are both refused, so first() below is always valid.
    if (matching.size() != 1)
        throw FormatException(QStringLiteral("Content band"));

    DiraziruClues clues;
    for (const QVariant &entry : listField(matching.first(), QStringLiteral("words"))) {
        if (entry.typeId() != QMetaType::QVariantMap)
            throw TypeError(QStringLiteral("A word is not an object."));
        const QVariantMap word = entry.toMap();
        const QString wordText = textField(word, QStringLiteral("text"));
        const QString clue = textField(word, QStringLiteral("clue"));
        // The repeat check has to come before insert, which would silently replace the earlier
        // clue. Nothing is lower-cased here, so "Cat" is refused.
        if (!diraziru::isContentWord(wordText) || clue.trimmed().isEmpty() || clues.contains(wordText))
            throw FormatException(QStringLiteral("Invalid Arcade word"));
        clues.insert(wordText, clue);
    }
    // Repeats have already thrown, so this counts distinct words: 16 pass, 15 do not.
    if (clues.size() < kMinimumBandWords)
        throw FormatException(QStringLiteral("Insufficient content"));
    return clues;
}

QVariantMap ArcadeGameResult::toJson() const
{
    return {{QStringLiteral("won"), won},
            {QStringLiteral("wrongGuesses"), wrongGuesses},
            {QStringLiteral("durationMs"), durationMs},
            {QStringLiteral("extra"), extra}};
}
