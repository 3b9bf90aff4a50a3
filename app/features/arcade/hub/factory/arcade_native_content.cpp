/*
 * Checks a content item against the stage that was requested and wraps it for the games to read.
 * Parsing compares the selections, verifies the digest over the content, and then hands the
 * payload to the memory, word or trial checks that the requested game calls for. Each failed check
 * throws, so an object exists only once the whole item has passed. The accessors rely on that:
 * they convert the stored map without checking it again, and the payload readers give nullopt when
 * the payload is of another kind.
 */
#include "features/arcade/hub/factory/arcade_native_content.h"

#include "features/arcade/hub/factory/education_digest.h"
#include "features/arcade/hub/platform/launch/arcade_launch_games.h"
#include "features/arcade/hub/platform/launch/arcade_stage.h"
#include "core/app_config.h"
#include "core/app_exception.h"
#include "features/services/game_kit/rules/memory_level_config.h"
#include "core/utils/exact_json.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QVariantList>

#include <algorithm>

namespace {

[[noreturn]] void refuseContent()
{
    throw FormatException(ArcadeNativeContent::kIncompatible);
}

// The condition is evaluated before the call, so tests that depend on one another must be joined
// with && or put in separate calls in order.
void requireContent(bool condition)
{
    if (!condition)
        refuseContent();
}

bool isTextValue(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// A key holding null counts as absent here, unlike with a plain contains(). A word with "audio":
// null therefore passes, while "alternatives": null is refused.
bool isAbsentKey(const QVariantMap &map, const QString &key)
{
    return !map.contains(key) || ExactJson::isNull(map.value(key));
}

// Only rejects unknown keys. A missing key passes, and so does an empty map, so callers must test
// the required keys themselves.
bool hasOnlyKeys(const QVariantMap &map, const QStringList &allowed)
{
    const QStringList keys = map.keys();
    return std::all_of(keys.cbegin(), keys.cend(), [&allowed](const QString &key) { return allowed.contains(key); });
}

std::optional<qint64> exactInteger(const QVariant &value)
{
    if (!ExactJson::isInteger(value))
        return std::nullopt;
    return value.toLongLong();
}

// Both ends belong to the range, and a value that is not an integer is outside every range.
bool exactIntegerIn(const QVariant &value, qint64 low, qint64 high)
{
    const std::optional<qint64> number = exactInteger(value);
    return number && *number >= low && *number <= high;
}

// A text of `low`..`high` UTF-16 code units.
bool textWithin(const QVariant &value, qsizetype low, qsizetype high)
{
    return isTextValue(value) && value.toString().size() >= low && value.toString().size() <= high;
}

// The match may start anywhere in the text, so each pattern has to bring its own ^ and $. The
// patterns are read as UTF-8 because some hold accented letters.
bool matchesPattern(const QString &text, const char *pattern)
{
    const QRegularExpression expression(QString::fromUtf8(pattern));
    return expression.match(text).hasMatch();
}

// A list of texts of 1..80 code units, at most `most` of them.
std::optional<QStringList> shortTextList(const QVariant &value, qsizetype most)
{
    // Nullopt means refused; an empty list is accepted and gives an empty result, so a caller that
    // needs entries must check the size.
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = value.toList();
    if (list.size() > most)
        return std::nullopt;
    QStringList texts;
    for (const QVariant &entry : list) {
        if (!textWithin(entry, 1, 80))
            return std::nullopt;
        texts.append(entry.toString());
    }
    return texts;
}

// Checks the request itself: the two grades are optional, but once their key is present a null or
// out-of-range value is refused. The later checks rely on level being 1 to 5 and language being
// "en" or "af".
void checkContentRequest(const QVariantMap &selection)
{
    if (selection.contains(QStringLiteral("contentGrade")))
        requireContent(exactIntegerIn(selection.value(QStringLiteral("contentGrade")), 1, 10));
    const QVariant game = selection.value(QStringLiteral("game"));
    requireContent(isTextValue(game) && arcade_launch_games::isLaunchGame(game.toString()));
    const QVariant level = selection.value(QStringLiteral("level"));
    const QVariant stage = selection.value(QStringLiteral("stage"));
    requireContent(exactIntegerIn(level, 1, 5) && exactIntegerIn(stage, 1, 3));
    if (selection.contains(QStringLiteral("grade")))
        requireContent(exactIntegerIn(selection.value(QStringLiteral("grade")), 0, 7));
    const QVariant language = selection.value(QStringLiteral("language"));
    requireContent(isTextValue(language)
            && (language.toString() == QLatin1String("en") || language.toString() == QLatin1String("af")));
}

// Compares what the item says it was made for with what was asked, by the digests of the two maps.
// Both maps are adjusted copies, so the item and the request stay as they were.
void checkContentSelection(const QVariantMap &item, const QVariantMap &request)
{
    const QVariant itemSelection = item.value(QStringLiteral("selection"));
    requireContent(itemSelection.typeId() == QMetaType::QVariantMap);
    requireContent(item.value(QStringLiteral("schema")) == QVariant(ArcadeNativeContent::kSchema)
            && isTextValue(item.value(QStringLiteral("schema"))));
    QVariantMap offered = itemSelection.toMap();
    QVariantMap expected = request;
    // An item without bank version 1 may still answer a request that names one. For a request with
    // level 2, gameBankVersion 1 and contentGrade 4, the last two are dropped and an item with
    // just the remaining keys matches. With version 1 in the item, both keys must agree with the
    // request.
    if (!exactIntegerIn(offered.value(QStringLiteral("gameBankVersion")), 1, 1)) {
        expected.remove(QStringLiteral("gameBankVersion"));
        expected.remove(QStringLiteral("contentGrade"));
    }
    // A request without a grade accepts an item made for whichever grade; a request with one needs
    // the same grade in the item.
    if (!request.contains(QStringLiteral("grade")))
        offered.remove(QStringLiteral("grade"));
    requireContent(educationDigest(offered) == educationDigest(expected));
}

void checkMemoryPayload(const QVariantMap &payload, int level)
{
    requireContent(hasOnlyKeys(payload, {QStringLiteral("kind"), QStringLiteral("symbols")}));
    const QVariant symbols = payload.value(QStringLiteral("symbols"));
    requireContent(symbols.typeId() == QMetaType::QVariantList);
    const QVariantList list = symbols.toList();
    // The five arcade levels map to the odd memory levels: 1 to 1, 3 to 5 and 5 to 9. The number
    // of symbols must equal that level's pair count exactly, as each symbol stands for one pair.
    requireContent(list.size() == MemoryLevelConfig::forLevel(2 * level - 1).pairCount());
    QSet<QString> seen;
    for (const QVariant &symbol : list) {
        // The length is in UTF-16 code units, so a single emoji can already take two of the three.
        requireContent(textWithin(symbol, 1, 3) && !symbol.toString().trimmed().isEmpty());
        // The same symbol twice would put two pairs on the board that cannot be told apart.
        requireContent(!seen.contains(symbol.toString()));
        seen.insert(symbol.toString());
    }
}

// Accepts an https address without user info whose host equals the configured recordings host.
// With no host configured nothing is accepted, so a word that carries audio then makes the item
// fail.
bool isApprovedRecording(const QVariant &value)
{
    if (!isTextValue(value))
        return false;
    const QUrl url(value.toString(), QUrl::StrictMode);
    const QString host = AppConfig::recordingsHost();
    return url.isValid() && url.scheme() == QLatin1String("https") && url.userInfo().isEmpty() && !host.isEmpty()
           && url.host() == host;
}

void checkWordAudio(const QVariant &value)
{
    requireContent(value.typeId() == QMetaType::QVariantMap);
    const QVariantMap audio = value.toMap();
    requireContent(hasOnlyKeys(audio, {QStringLiteral("id"), QStringLiteral("wordUrl"), QStringLiteral("sentenceUrl")}));
    const QVariant id = audio.value(QStringLiteral("id"));
    requireContent(isTextValue(id) && matchesPattern(id.toString(), "^[a-f0-9]{64}$"));
    requireContent(isApprovedRecording(audio.value(QStringLiteral("wordUrl"))));
    // The sentence recording may be left out, but a key that is present must hold an accepted
    // address; null is refused.
    if (audio.contains(QStringLiteral("sentenceUrl")))
        requireContent(isApprovedRecording(audio.value(QStringLiteral("sentenceUrl"))));
}

void checkWordPayload(const QVariantMap &payload, const QString &game, bool graded)
{
    requireContent(hasOnlyKeys(payload, {QStringLiteral("kind"), QStringLiteral("words")}));
    const QVariant words = payload.value(QStringLiteral("words"));
    requireContent(words.typeId() == QMetaType::QVariantList);
    const QVariantList list = words.toList();
    const bool bee = game == QLatin1String("spelling_bee");
    // Graded lists hold 10 to 100 words. Ungraded ones hold up to 40, with at least 10 for
    // spelling_bee and at least 1 for hangman.
    requireContent(list.size() >= ((graded || bee) ? 10 : 1) && list.size() <= (graded ? 100 : 40));
    const QStringList allowed = {QStringLiteral("text"),   QStringLiteral("source"),       QStringLiteral("sentence"),
                                 QStringLiteral("clue"),   QStringLiteral("alternatives"), QStringLiteral("audio")};
    QSet<QString> seen;
    for (const QVariant &entry : list) {
        requireContent(entry.typeId() == QMetaType::QVariantMap);
        const QVariantMap word = entry.toMap();
        requireContent(hasOnlyKeys(word, allowed));
        const QVariant text = word.value(QStringLiteral("text"));
        // Starts with a letter and goes on with letters, spaces, apostrophes or hyphens. The
        // accented ranges are split in three to leave out × and ÷, which lie between those
        // letters.
        requireContent(textWithin(text, 1, 80)
                && matchesPattern(text.toString(), "^[a-zA-ZÀ-ÖØ-öø-ÿ][a-zA-ZÀ-ÖØ-öø-ÿ '’-]*$"));
        // Compared in lower case, so "Apple" and "apple" count as the same word.
        const QString folded = text.toString().toLower();
        requireContent(!seen.contains(folded));
        seen.insert(folded);
        // These three keys are required but may hold an empty text: a missing key yields an
        // invalid value, which is not a text and fails.
        for (const char *key : {"source", "sentence", "clue"})
            requireContent(textWithin(word.value(QString::fromLatin1(key)), 0, 4096));
        if (word.contains(QStringLiteral("alternatives")))
            requireContent(shortTextList(word.value(QStringLiteral("alternatives")), 10).has_value());
        if (!isAbsentKey(word, QStringLiteral("audio"))) {
            requireContent(bee);
            checkWordAudio(word.value(QStringLiteral("audio")));
        }
        // Hangman is stricter than the shared word rule: lower-case letters only, at most 20, so
        // "ice cream" and "Apple" fail here. It also needs a clue that is not blank.
        if (game == QLatin1String("hangman")) {
            requireContent(matchesPattern(text.toString(), "^[a-zà-öø-ÿ]{1,20}$"));
            requireContent(!word.value(QStringLiteral("clue")).toString().trimmed().isEmpty());
        }
    }
}

// The whole result of a meteor prompt, when it has one.
std::optional<qint64> meteorResult(const QString &prompt)
{
    // At most four digits a side keeps the largest product at 9999 × 9999 = 99980001, far inside
    // qint64. The minus is the mathematical sign, so a prompt with a plain hyphen does not match.
    static const QRegularExpression pattern(QString::fromUtf8("^([0-9]{1,4})\\s*([+−×÷])\\s*([0-9]{1,4})\\s*=\\s*\\?$"));
    const QRegularExpressionMatch match = pattern.match(prompt);
    if (!match.hasMatch())
        return std::nullopt;
    const qint64 left = match.captured(1).toLongLong();
    const qint64 right = match.captured(3).toLongLong();
    const QString op = match.captured(2);
    if (op == QLatin1String("+"))
        return left + right;
    // The result may be negative: "3 − 5 = ?" gives -2. The caller compares it as QString::number
    // writes it, so the answer text needs a plain hyphen even though the prompt has the
    // mathematical sign.
    if (op == QString::fromUtf8("−"))
        return left - right;
    if (op == QString::fromUtf8("×"))
        return left * right;
    // Only division is left here. Zero is tested first because the remainder by zero is undefined,
    // and a division that leaves a remainder has no result: "12 ÷ 4 = ?" gives 3, "12 ÷ 5 = ?"
    // gives nullopt.
    if (right == 0 || left % right != 0)
        return std::nullopt;
    return left / right;
}

// The order of the colours is part of the contract: position i names the ink at position i of the
// table in checkOneTrial, so the two lists and that table must change together.
struct ClashWords
{
    QStringList colours;
    QString inkRule;
    QString wordRule;
};

// A language other than "af" gets the English words; the request check has already limited it to
// "en" or "af".
ClashWords clashWords(const QString &language)
{
    if (language == QLatin1String("af"))
        return {{QStringLiteral("groen"), QStringLiteral("geel"), QStringLiteral("pers"), QStringLiteral("pienk")},
                QStringLiteral("INKKLEUR"),
                QStringLiteral("GESKREWE WOORD")};
    return {{QStringLiteral("green"), QStringLiteral("yellow"), QStringLiteral("purple"), QStringLiteral("pink")},
            QStringLiteral("INK COLOUR"),
            QStringLiteral("WRITTEN WORD")};
}

// Checks the shape shared by all games first, then the rules of the one game. The game branches
// index lists and compare answers on the strength of the earlier checks, so these must stay ahead
// of them.
void checkOneTrial(const QVariantMap &trial, const QString &game, int level, const QString &language)
{
    requireContent(hasOnlyKeys(trial, {QStringLiteral("prompt"), QStringLiteral("options"), QStringLiteral("answer"),
                             QStringLiteral("sequence"), QStringLiteral("clue"), QStringLiteral("target"),
                             QStringLiteral("ink"), QStringLiteral("rule"), QStringLiteral("passage"),
                             QStringLiteral("explanation")}));
    const QVariant promptValue = trial.value(QStringLiteral("prompt"));
    requireContent(textWithin(promptValue, 1, 4096));
    const QString prompt = promptValue.toString();

    const std::optional<QStringList> options = shortTextList(trial.value(QStringLiteral("options")), 4);
    requireContent(options.has_value());
    // A set drops duplicates, so equal sizes mean that no option occurs twice.
    requireContent(QSet<QString>(options->cbegin(), options->cend()).size() == options->size());
    const bool radar = game == QLatin1String("space_radar");
    // Besides the game rule, this makes the later use of the first option valid.
    requireContent(options->size() == (radar ? 1 : 4));

    QStringList sequence;
    if (trial.contains(QStringLiteral("sequence"))) {
        const std::optional<QStringList> read = shortTextList(trial.value(QStringLiteral("sequence")), 6);
        requireContent(read.has_value());
        sequence = *read;
    }
    const bool cargo = game == QLatin1String("cargo_recall");
    // A game other than cargo_recall may still send an empty sequence; only one with entries is
    // refused.
    requireContent(cargo || sequence.isEmpty());

    const QVariant answerValue = trial.value(QStringLiteral("answer"));
    const bool hasAnswer = trial.contains(QStringLiteral("answer"));
    // Radar trials say in "target" whether there is something to catch. A ★ needs its single
    // option as the answer, while a ◆ must not have the answer key at all, not even with null. In
    // the other games the target key is forbidden and the answer must be one of the options.
    if (radar) {
        const QVariant target = trial.value(QStringLiteral("target"));
        requireContent(target.typeId() == QMetaType::Bool);
        if (target.toBool())
            requireContent(prompt == QString::fromUtf8("★") && hasAnswer && isTextValue(answerValue)
                    && answerValue.toString() == options->first());
        else
            requireContent(prompt == QString::fromUtf8("◆") && !hasAnswer);
    } else {
        requireContent(!trial.contains(QStringLiteral("target")));
        requireContent(hasAnswer && isTextValue(answerValue) && options->contains(answerValue.toString()));
    }
    // Empty for a ◆ radar trial, which has no answer; the branches below that read it belong to
    // games where an answer was required above.
    const QString answer = answerValue.toString();

    for (const char *key : {"clue", "rule", "passage", "explanation"}) {
        if (!isAbsentKey(trial, QString::fromLatin1(key)))
            requireContent(textWithin(trial.value(QString::fromLatin1(key)), 0, 16000));
    }
    const bool clash = game == QLatin1String("colour_clash");
    // Null counts as absent for both keys, so other games may send them empty in that sense but
    // not with a value.
    if (!clash)
        requireContent(isAbsentKey(trial, QStringLiteral("ink")) && isAbsentKey(trial, QStringLiteral("rule")));

    if (game == QLatin1String("word_rocket")) {
        requireContent(prompt.contains(QStringLiteral("___")));
    } else if (game == QLatin1String("story_detective")) {
        const QVariant passage = trial.value(QStringLiteral("passage"));
        requireContent(isTextValue(passage) && !passage.toString().trimmed().isEmpty());
    } else if (game == QLatin1String("meteor_maths")) {
        const std::optional<qint64> result = meteorResult(prompt);
        // The answer is recomputed from the prompt and compared as text, so "07" is refused where
        // the result is 7.
        requireContent(result && answer == QString::number(*result));
    } else if (game == QLatin1String("mission_supplies")) {
        requireContent(matchesPattern(answer, "^[0-9]{1,6}$"));
    } else if (cargo) {
        // Finds the number before the closing question mark, which asks for a position in the
        // sequence counted from 1.
        static const QRegularExpression asked(QStringLiteral("([0-9]+)\\?\\s*$"));
        const QRegularExpressionMatch match = asked.match(prompt);
        // The sequence grows with the level: 2 entries at level 1, 3 at level 2, and 6 at level 5,
        // which is also the most the sequence may hold.
        requireContent(match.hasMatch() && sequence.size() == std::min(level + 1, 6));
        bool ok = false;
        const qint64 n = match.captured(1).toLongLong(&ok);
        // The tests run from left to right, so a number too large for qint64 or outside the
        // sequence is refused before it is used as an index. With n = 2 the answer must be the
        // entry at index 1.
        requireContent(ok && n >= 1 && n <= sequence.size() && answer == sequence.at(n - 1));
    } else if (game == QLatin1String("space_scan")) {
        // As the answer is already known to be an option, this also puts the prompt among the
        // options.
        requireContent(answer == prompt);
    } else if (clash) {
        // In the order of the colours from clashWords: the index found here picks the colour name
        // below. The values exceed a signed 32-bit integer, hence qint64.
        static constexpr qint64 inks[] = {4285916878LL, 4294957176LL, 4290026751LL, 4294941357LL};
        const ClashWords words = clashWords(language);
        requireContent(words.colours.contains(prompt));
        const std::optional<qint64> ink = exactInteger(trial.value(QStringLiteral("ink")));
        const auto inkAt = ink ? std::find(std::begin(inks), std::end(inks), *ink) : std::end(inks);
        requireContent(inkAt != std::end(inks));
        // Four distinct options, each out of four colours, means that every colour is on offer.
        for (const QString &option : *options)
            requireContent(words.colours.contains(option));
        const QVariant rule = trial.value(QStringLiteral("rule"));
        requireContent(isTextValue(rule) && (rule.toString() == words.inkRule || rule.toString() == words.wordRule));
        // With the prompt "green" and the ink 4294957176, which is at index 1, the ink rule
        // expects "yellow" and the word rule expects "green".
        const QString expected =
            rule.toString() == words.inkRule ? words.colours.at(int(inkAt - std::begin(inks))) : prompt;
        requireContent(answer == expected);
    }
}

// One bad trial refuses the whole payload, and the count must be exactly eight.
void checkTrialPayload(const QVariantMap &payload, const QString &game, int level, const QString &language)
{
    requireContent(hasOnlyKeys(payload, {QStringLiteral("kind"), QStringLiteral("trials")}));
    const QVariant trials = payload.value(QStringLiteral("trials"));
    requireContent(trials.typeId() == QMetaType::QVariantList);
    const QVariantList list = trials.toList();
    requireContent(list.size() == 8);
    for (const QVariant &trial : list) {
        requireContent(trial.typeId() == QMetaType::QVariantMap);
        checkOneTrial(trial.toMap(), game, level, language);
    }
}

// Keeps an empty text apart from a missing one: "" stays a text, while an absent or null value
// becomes nullopt.
std::optional<QString> optionalTextOf(const QVariantMap &map, const QString &key)
{
    if (isAbsentKey(map, key))
        return std::nullopt;
    return map.value(key).toString();
}

// A value that is not a list gives an empty result, which is how a trial without a sequence is
// read.
QStringList textListOf(const QVariant &value)
{
    QStringList texts;
    for (const QVariant &entry : value.toList())
        texts.append(entry.toString());
    return texts;
}

// The order matters: the selection and the request are settled before the payload checks, which
// take game, level and language from the request and use them without testing their range again.
void checkContentItem(const QVariantMap &item, const QVariantMap &selection)
{
    // Measured on the item as written to JSON, in bytes, so an accented letter written as UTF-8
    // counts for more than one.
    requireContent(ExactJson::write(item).size() <= ArcadeNativeContent::maxItemBytes);
    checkContentSelection(item, selection);
    checkContentRequest(selection);

    const QVariant id = item.value(QStringLiteral("id"));
    requireContent(isTextValue(id) && matchesPattern(id.toString(), "^arcade_[a-f0-9]{40}$"));
    const std::optional<qint64> revision = exactInteger(item.value(QStringLiteral("revision")));
    requireContent(revision && *revision > 0);

    // The digest covers these four keys, with a missing audience entered as null so that both
    // forms give the same digest. The id and the revision are outside it and are checked by
    // themselves above.
    const QVariantMap covered{{QStringLiteral("schema"), item.value(QStringLiteral("schema"))},
                              {QStringLiteral("selection"), item.value(QStringLiteral("selection"))},
                              {QStringLiteral("audience"), item.value(QStringLiteral("audience"), QVariant::fromValue(nullptr))},
                              {QStringLiteral("payload"), item.value(QStringLiteral("payload"))}};
    const QVariant digest = item.value(QStringLiteral("digest"));
    requireContent(item.value(QStringLiteral("payload")).typeId() == QMetaType::QVariantMap);
    requireContent(isTextValue(digest) && digest.toString() == educationDigest(covered));

    const QVariantMap payload = item.value(QStringLiteral("payload")).toMap();
    const QString game = selection.value(QStringLiteral("game")).toString();
    const int level = int(selection.value(QStringLiteral("level")).toLongLong());
    const QString kind = payload.value(QStringLiteral("kind")).toString();
    requireContent(isTextValue(payload.value(QStringLiteral("kind"))));
    if (game == QLatin1String("memory_match")) {
        requireContent(kind == QLatin1String("memory"));
        checkMemoryPayload(payload, level);
    } else if (game == QLatin1String("hangman") || game == QLatin1String("spelling_bee")) {
        requireContent(kind == QLatin1String("words"));
        // Read from the item and not from the request, because a request that names the bank can
        // be answered by an item without it, and that item follows the ungraded limits.
        const bool graded = exactIntegerIn(item.value(QStringLiteral("selection")).toMap().value(QStringLiteral("gameBankVersion")), 1, 1);
        checkWordPayload(payload, game, graded);
    } else {
        requireContent(kind == QLatin1String("trials"));
        checkTrialPayload(payload, game, level, selection.value(QStringLiteral("language")).toString());
    }
}

} // namespace

// Failures raised by the helpers as an AppException are turned into the one refusal, so callers
// have a single error to handle. The whole item is kept, including keys that no check has looked
// at.
ArcadeNativeContent ArcadeNativeContent::parse(const QVariantMap &item, const QVariantMap &selection)
{
    try {
        checkContentItem(item, selection);
    } catch (const AppException &) {
        refuseContent();
    }
    return ArcadeNativeContent(freezeMission(item).toMap());
}

// Works on a copy, so the object it is called on keeps its own mark.
ArcadeNativeContent ArcadeNativeContent::asFresh() const
{
    ArcadeNativeContent copy = *this;
    copy.m_fresh = true;
    return copy;
}

QVariantMap ArcadeNativeContent::selection() const
{
    return m_item.value(QStringLiteral("selection")).toMap();
}

// Reads the item's selection, so it is nullopt when the item has no grade even if the request
// named one. A grade that passed parsing matched the request and lies in 1 to 10, so the cast
// loses nothing.
std::optional<int> ArcadeNativeContent::contentGrade() const
{
    const QVariant grade = selection().value(QStringLiteral("contentGrade"));
    if (!ExactJson::isInteger(grade))
        return std::nullopt;
    return int(grade.toLongLong());
}

QVariantMap ArcadeNativeContent::payload() const
{
    return m_item.value(QStringLiteral("payload")).toMap();
}

// Parsing does not look at this key, so its type is tested here: a missing value or one that is
// not a boolean gives nullopt, which differs from false.
std::optional<bool> ArcadeNativeContent::nextGradeAvailable() const
{
    const QVariant value = m_item.value(QStringLiteral("nextGradeAvailable"));
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<QStringList> ArcadeNativeContent::symbols() const
{
    const QVariantMap content = payload();
    if (content.value(QStringLiteral("kind")).toString() != QLatin1String("memory"))
        return std::nullopt;
    return textListOf(content.value(QStringLiteral("symbols")));
}

std::optional<QList<QVariantMap>> ArcadeNativeContent::words() const
{
    const QVariantMap content = payload();
    if (content.value(QStringLiteral("kind")).toString() != QLatin1String("words"))
        return std::nullopt;
    QList<QVariantMap> words;
    for (const QVariant &word : content.value(QStringLiteral("words")).toList())
        words.append(word.toMap());
    return words;
}

// Optional texts that are absent or null become nullopt, and a missing sequence becomes an empty
// list. Target and ink are set only when the map holds a value of the right type; otherwise the
// trial keeps its defaults.
std::optional<QList<ArcadeMissionTrial>> ArcadeNativeContent::trials() const
{
    const QVariantMap content = payload();
    if (content.value(QStringLiteral("kind")).toString() != QLatin1String("trials"))
        return std::nullopt;
    QList<ArcadeMissionTrial> trials;
    for (const QVariant &entry : content.value(QStringLiteral("trials")).toList()) {
        const QVariantMap map = entry.toMap();
        ArcadeMissionTrial trial;
        trial.prompt = map.value(QStringLiteral("prompt")).toString();
        trial.options = textListOf(map.value(QStringLiteral("options")));
        trial.answer = optionalTextOf(map, QStringLiteral("answer"));
        trial.sequence = textListOf(map.value(QStringLiteral("sequence")));
        trial.clue = optionalTextOf(map, QStringLiteral("clue"));
        trial.rule = optionalTextOf(map, QStringLiteral("rule"));
        trial.passage = optionalTextOf(map, QStringLiteral("passage"));
        trial.explanation = optionalTextOf(map, QStringLiteral("explanation"));
        if (map.value(QStringLiteral("target")).typeId() == QMetaType::Bool)
            trial.target = map.value(QStringLiteral("target")).toBool();
        if (ExactJson::isInteger(map.value(QStringLiteral("ink"))))
            trial.ink = map.value(QStringLiteral("ink")).toLongLong();
        trials.append(trial);
    }
    return trials;
}

// The values are passed on as stored, so the revision stays an integer and is not turned into
// text.
QVariantMap ArcadeNativeContent::reference() const
{
    return {{QStringLiteral("id"), m_item.value(QStringLiteral("id"))},
            {QStringLiteral("revision"), m_item.value(QStringLiteral("revision"))},
            {QStringLiteral("digest"), m_item.value(QStringLiteral("digest"))}};
}

// Includes the revision besides the digest, so a new revision gives a different version even when
// its content is unchanged.
QString ArcadeNativeContent::version() const
{
    return QStringLiteral("native:") + m_item.value(QStringLiteral("id")).toString() + QLatin1Char(':')
           + QString::number(m_item.value(QStringLiteral("revision")).toLongLong()) + QLatin1Char(':')
           + m_item.value(QStringLiteral("digest")).toString().left(16);
}
