/*
 * Reduces spellings to one comparable form and uses it to judge answers and to find words in
 * sentences, so case, spacing, apostrophe style and the way an accent is encoded make no
 * difference. The rest turns selections and words into JSON and back. Reading a selection falls
 * back to usable values, whereas reading a word throws when its text is missing.
 */
#include "features/arcade/spelling_bee/bee_words.h"

#include "core/app_exception.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {
// A base letter and a combining mark, and the letter they make together.
struct Composition
{
    char16_t base;
    char16_t mark;
    char16_t composed;
};

// Lower-case bases only, so text must be lowered before composeAccents() sees it. A pair not
// listed here stays as two characters.
constexpr Composition kCompositions[] = {
    {u'a', 0x0308, u'ä'}, {u'e', 0x0308, u'ë'}, {u'i', 0x0308, u'ï'}, {u'o', 0x0308, u'ö'}, {u'u', 0x0308, u'ü'},
    {u'a', 0x0302, u'â'}, {u'e', 0x0302, u'ê'}, {u'i', 0x0302, u'î'}, {u'o', 0x0302, u'ô'}, {u'u', 0x0302, u'û'},
    {u'a', 0x0301, u'á'}, {u'e', 0x0301, u'é'}, {u'i', 0x0301, u'í'}, {u'o', 0x0301, u'ó'}, {u'u', 0x0301, u'ú'},
    {u'e', 0x0300, u'è'}, {u'a', 0x0300, u'à'}, {u'c', 0x0327, u'ç'}, {u'n', 0x0303, u'ñ'},
};

QString composeAccents(const QString &text)
{
    QString composed;
    composed.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The last character has no successor to pair with and is copied as it is.
        if (i + 1 < text.size()) {
            const char16_t next = text.at(i + 1).unicode();
            const auto match = std::find_if(std::begin(kCompositions), std::end(kCompositions), [&](const Composition &entry) {
                return entry.base == c.unicode() && entry.mark == next;
            });
            if (match != std::end(kCompositions)) {
                composed.append(QChar(match->composed));
                // Steps over the mark, which is now part of the letter: "e" and U+0308 become one
                // "ë".
                ++i;
                continue;
            }
        }
        composed.append(c);
    }
    return composed;
}

QString textOrEmpty(const QJsonValue &value)
{
    return value.isString() ? value.toString() : QString();
}
} // namespace

// Lowering comes before composing, so "E" with U+0308 also ends as "ë". "  DON’T   stop " becomes
// "don't stop". Repository de-duplication depends on this form too, so a change here alters which
// words count as the same.
QString normalizeBeeSpelling(const QString &spelling)
{
    static const QRegularExpression s_whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    QString text = spelling.trimmed().toLower();
    text.remove(QChar(0xFEFF));
    for (const char16_t apostrophe : {char16_t(0x2019), char16_t(0x2018), char16_t(0x02BC)})
        text.replace(QChar(apostrophe), QLatin1Char('\''));
    text.replace(QChar(0x2013), QLatin1Char('-'));
    text.replace(s_whiteSpace, QStringLiteral(" "));
    return composeAccents(text);
}

bool beeSentenceHoldsWord(const QString &sentence, const QString &word)
{
    const QString needle = normalizeBeeSpelling(word);
    // An empty needle would leave only the two boundary groups, which match in places such as
    // between a full stop and a space.
    if (needle.isEmpty())
        return false;
    // A word ends where a character that is no letter a-z or à-ž stands, or the text ends.
    const QRegularExpression pattern(QStringLiteral("(?:^|[^a-zà-ž])%1(?:$|[^a-zà-ž])").arg(QRegularExpression::escape(needle)),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(normalizeBeeSpelling(sentence)).hasMatch();
}

// --- BeeSelection ---

QString BeeSelection::key() const
{
    // The repository caches words under this key, so whatever changes the word list must be part
    // of it. Level 3 gives "en-ZA|3|all"; an expert selection drops its level and gives
    // "en-ZA|expert|all".
    return language + u'|' + (expert ? QStringLiteral("expert") : QString::number(level)) + u'|'
           + story.value_or(QStringLiteral("all"));
}

QString BeeSelection::label() const
{
    if (expert)
        return afrikaans() ? QStringLiteral("Meesterby") : QStringLiteral("Expert hive");
    return (afrikaans() ? QStringLiteral("Vlak ") : QStringLiteral("Level ")) + QString::number(level);
}

QJsonObject BeeSelection::toJson() const
{
    return {{QStringLiteral("language"), language},
            {QStringLiteral("level"), level},
            {QStringLiteral("story"), story ? QJsonValue(*story) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("expert"), expert}};
}

BeeSelection BeeSelection::fromJson(const QJsonObject &json)
{
    BeeSelection selection;
    // Any language but "af-ZA", a missing one included, reads as "en-ZA".
    selection.language = json.value(QLatin1String("language")).toString() == QLatin1String("af-ZA") ? QStringLiteral("af-ZA")
                                                                                                    : QStringLiteral("en-ZA");
    const QJsonValue level = json.value(QLatin1String("level"));
    if (level.isDouble())
        selection.level = static_cast<int>(std::clamp(level.toDouble(), -1e9, 1e9));
    const QJsonValue story = json.value(QLatin1String("story"));
    // The null that toJson() writes for an unset story is no string, so the story stays unset.
    if (story.isString())
        selection.story = story.toString();
    // Only a JSON true counts; 1 or "true" gives false.
    selection.expert = json.value(QLatin1String("expert")) == QJsonValue(true);
    return selection;
}

// --- BeeWord ---

bool BeeWord::accepts(const QString &answer) const
{
    const QString given = normalizeBeeSpelling(answer);
    if (given == key())
        return true;
    // Alternatives are stored as written, so each is normalized here before it is compared.
    return std::any_of(alternatives.cbegin(), alternatives.cend(),
                       [&](const QString &alternative) { return normalizeBeeSpelling(alternative) == given; });
}

QJsonObject BeeWord::toJson() const
{
    QJsonObject json{{QStringLiteral("text"), text},
                     {QStringLiteral("source"), source},
                     {QStringLiteral("sentence"), sentence},
                     {QStringLiteral("clue"), clue},
                     {QStringLiteral("alternatives"), QJsonArray::fromStringList(alternatives)}};
    // The key is left out when there is no audio, and fromJson() then leaves audio unset.
    if (audio)
        json.insert(QStringLiteral("audio"), *audio);
    return json;
}

// Only a value that is no object, or a text that is no string, throws. Other fields of the wrong
// type read as empty, and alternatives that are no strings are skipped.
BeeWord BeeWord::fromJson(const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    if (!json.isObject() || !object.value(QLatin1String("text")).isString())
        throw FormatException(QStringLiteral("Invalid bee word"));
    BeeWord word;
    word.text = object.value(QLatin1String("text")).toString();
    word.source = textOrEmpty(object.value(QLatin1String("source")));
    word.sentence = textOrEmpty(object.value(QLatin1String("sentence")));
    word.clue = textOrEmpty(object.value(QLatin1String("clue")));
    for (const QJsonValue &alternative : object.value(QLatin1String("alternatives")).toArray()) {
        if (alternative.isString())
            word.alternatives.append(alternative.toString());
    }
    const QJsonValue audio = object.value(QLatin1String("audio"));
    if (audio.isObject())
        word.audio = audio.toObject();
    return word;
}
