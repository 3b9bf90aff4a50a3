/*
 * Finds the help guides that fit a typed question, in English or Afrikaans. yarlaGuideTokens
 * reduces a text to a set of plain English search words, and matchingYarlaGuides runs both the
 * question and each guide's texts through it, so the two sides meet in the same form. Guides are
 * scored by the words they share with the question, those without any are left out and the rest
 * come back best first. The word tables are built once, on first use, and are not changed
 * afterwards.
 */
#include "features/help/support/yarla_guide_search.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Maps Afrikaans words and English plurals or variants to one English form; a word not listed
// stays as it is. "toets" and "assessering" both become "evaluate", so either finds a guide that
// uses the other. Keys must be lower case, because the lookup comes after toLower(), and a value
// may hold several words.
const QHash<QString, QString> &yarlaSynonyms()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("verslag"), QStringLiteral("report")},
        {QStringLiteral("verslae"), QStringLiteral("report")},
        {QStringLiteral("rooster"), QStringLiteral("roster")},
        {QStringLiteral("instellings"), QStringLiteral("setting")},
        {QStringLiteral("lees"), QStringLiteral("reading")},
        {QStringLiteral("leesles"), QStringLiteral("reading lesson")},
        {QStringLiteral("les"), QStringLiteral("lesson")},
        {QStringLiteral("lesse"), QStringLiteral("lesson")},
        {QStringLiteral("speel"), QStringLiteral("play")},
        {QStringLiteral("begin"), QStringLiteral("start")},
        {QStringLiteral("prestasie"), QStringLiteral("performance")},
        {QStringLiteral("vordering"), QStringLiteral("progress")},
        {QStringLiteral("spoed"), QStringLiteral("speed")},
        {QStringLiteral("evaluering"), QStringLiteral("evaluate")},
        {QStringLiteral("assessering"), QStringLiteral("evaluate")},
        {QStringLiteral("toets"), QStringLiteral("evaluate")},
        {QStringLiteral("stoor"), QStringLiteral("save")},
        {QStringLiteral("huiswerk"), QStringLiteral("home")},
        {QStringLiteral("ouer"), QStringLiteral("parent")},
        {QStringLiteral("spelling"), QStringLiteral("spelling")},
        {QStringLiteral("kalender"), QStringLiteral("calendar")},
        {QStringLiteral("skedule"), QStringLiteral("schedule")},
        {QStringLiteral("sinkroniseer"), QStringLiteral("sync")},
        {QStringLiteral("syncing"), QStringLiteral("sync")},
        {QStringLiteral("synced"), QStringLiteral("sync")},
        {QStringLiteral("synchronise"), QStringLiteral("sync")},
        {QStringLiteral("synchronize"), QStringLiteral("sync")},
        {QStringLiteral("aflaai"), QStringLiteral("download")},
        {QStringLiteral("belonings"), QStringLiteral("reward")},
        {QStringLiteral("ontsluit"), QStringLiteral("unlock")},
        {QStringLiteral("unlocks"), QStringLiteral("unlock")},
        {QStringLiteral("unlockables"), QStringLiteral("unlock")},
        {QStringLiteral("parents"), QStringLiteral("parent")},
        {QStringLiteral("ouers"), QStringLiteral("parent")},
        {QStringLiteral("settings"), QStringLiteral("setting")},
        {QStringLiteral("rewards"), QStringLiteral("reward")},
        {QStringLiteral("reports"), QStringLiteral("report")},
        {QStringLiteral("lessons"), QStringLiteral("lesson")},
        {QStringLiteral("stories"), QStringLiteral("story")},
        {QStringLiteral("levels"), QStringLiteral("level")},
        {QStringLiteral("activities"), QStringLiteral("activity")},
        {QStringLiteral("students"), QStringLiteral("student")},
        {QStringLiteral("sessions"), QStringLiteral("session")},
        {QStringLiteral("spaces"), QStringLiteral("space")},
        {QStringLiteral("results"), QStringLiteral("result")},
        {QStringLiteral("notifications"), QStringLiteral("notification")},
    };
    return table;
}

// Checked after the synonyms are applied, so entries must be in the form a word has by then. Words
// of one or two letters need no entry, as the length check drops them.
const QSet<QString> &yarlaStopWords()
{
    static const QSet<QString> words{
        QStringLiteral("where"), QStringLiteral("what"), QStringLiteral("does"),  QStringLiteral("this"),
        QStringLiteral("that"),  QStringLiteral("with"), QStringLiteral("from"),  QStringLiteral("have"),
        QStringLiteral("show"),  QStringLiteral("find"), QStringLiteral("help"),  QStringLiteral("please"),
        QStringLiteral("can"),   QStringLiteral("how"),  QStringLiteral("the"),   QStringLiteral("are"),
        QStringLiteral("for"),   QStringLiteral("and"),  QStringLiteral("use"),   QStringLiteral("het"),
        QStringLiteral("hoe"),   QStringLiteral("die"),  QStringLiteral("waar"),  QStringLiteral("asseblief"),
    };
    return words;
}

// Expects lowered text: a capital letter would count as a separator.
const QRegularExpression &yarlaSeparator()
{
    static const QRegularExpression separator(QStringLiteral("[^a-z0-9]+"));
    return separator;
}

} // namespace

// Example: "Waar is my leesles?" splits into waar, is, my and leesles; the last becomes "reading
// lesson". After the second split "waar" goes as a stop word and "is" and "my" as too short, which
// leaves reading and lesson.
QSet<QString> yarlaGuideTokens(const QString &text)
{
    QStringList fragments = text.toLower().split(yarlaSeparator());
    for (QString &fragment : fragments)
        fragment = yarlaSynonyms().value(fragment, fragment);
    QSet<QString> tokens;
    // Joined and split again because one synonym can bring in two words. They are not looked up a
    // second time, so a value must already be in its final form.
    for (const QString &token : fragments.join(u' ').split(yarlaSeparator())) {
        // Also drops the empty pieces that split() gives for a separator at the start or end of
        // the text.
        if (token.size() < 3 && token != QLatin1String("xp"))
            continue;
        if (yarlaStopWords().contains(token))
            continue;
        tokens.insert(token);
    }
    return tokens;
}

// A blank question returns the full list in its own order. One made only of dropped words, such as
// "where is the", leaves nothing to look for, so no guide scores and the result is empty.
QList<YarlaScreenHelpAction> matchingYarlaGuides(const QList<YarlaScreenHelpAction> &actions, const QString &query)
{
    if (query.trimmed().isEmpty())
        return actions;
    const QSet<QString> wanted = yarlaGuideTokens(query);
    struct Scored
    {
        int score;
        // The index in `actions`, so that sorting moves two numbers instead of whole guides.
        qsizetype position;
    };
    QList<Scored> kept;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const YarlaScreenHelpAction &action = actions.at(i);
        const QSet<QString> titled = yarlaGuideTokens(action.title + u' ' + action.keywords.join(u' '));
        const QSet<QString> described = yarlaGuideTokens(action.description);
        int score = 0;
        // A word counts once per guide, 3 in the title or keywords or else 1 in the description.
        // For "reading report", a guide titled "Reading report" gets 6, one titled "Report" with
        // "reading" in its description gets 3 + 1 = 4, and one with both words only in its
        // description gets 2.
        for (const QString &token : wanted) {
            if (titled.contains(token))
                score += 3;
            else if (described.contains(token))
                score += 1;
        }
        if (score > 0)
            kept.append({score, i});
    }
    // The sort must be stable: guides with equal scores keep the order they had in `actions`.
    std::stable_sort(kept.begin(), kept.end(), [](const Scored &a, const Scored &b) { return a.score > b.score; });
    QList<YarlaScreenHelpAction> result;
    result.reserve(kept.size());
    for (const Scored &entry : kept)
        result.append(actions.at(entry.position));
    return result;
}
