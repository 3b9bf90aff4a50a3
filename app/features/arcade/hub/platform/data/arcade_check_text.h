#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <span>

// One entry of the built-in quick reading check catalogue. Saved checks are replayed against
// these texts, so an entry never changes once shipped.
struct ArcadeCheckText
{
    // "check-v2-<language>-<level>-<word>".
    QString id;
    QString language;
    QString title;
    QString text;
    int level = 1;
    // Three entries: the prompt, the correct answer, then three wrong answers.
    QList<QStringList> questions;
    // Two entries: the target word of the passage, then three look-alikes.
    QList<QStringList> matches;

    bool operator==(const ArcadeCheckText &) const = default;

    // The 30 entries: for each level, English then Afrikaans, three each. The order breaks ties
    // when a passage is chosen.
    static const QList<ArcadeCheckText> &catalogue();
};

// One question of an earlier passage, with its own id and skill.
struct ArcadeEarlierCheckQuestion
{
    QString id;
    QString skill;
    QString prompt;
    QStringList options;
    QString answer;

    bool operator==(const ArcadeEarlierCheckQuestion &) const = default;
};

// The passages of the first checks ("yarla-<moon|garden>-<en|af>-v1"), kept so that checks saved
// on them still read back; new checks never use them.
struct ArcadeEarlierCheckText
{
    QString passageId;
    QString language;
    QString title;
    QString text;
    int level = 1;
    QList<ArcadeEarlierCheckQuestion> questions;

    bool operator==(const ArcadeEarlierCheckText &) const = default;

    static const QList<ArcadeEarlierCheckText> &all();
};

// The per-language tables behind the catalogue.
namespace arcade_check_tables {

struct CheckTextRow
{
    const char *id;
    int level;
    const char *title;
    const char *text;
    const char *questions[3][5];
    const char *matches[2][4];
};

struct EarlierQuestionRow
{
    const char *id;
    const char *skill;
    const char *prompt;
    const char *options[4];
    const char *answer;
};

struct EarlierTextRow
{
    const char *passageId;
    int level;
    const char *title;
    const char *text;
    EarlierQuestionRow questions[6];
};

QList<ArcadeCheckText> checkTexts(const QString &language, std::span<const CheckTextRow> rows);
QList<ArcadeEarlierCheckText> earlierTexts(const QString &language, std::span<const EarlierTextRow> rows);

QList<ArcadeCheckText> english();
QList<ArcadeCheckText> afrikaans();
QList<ArcadeEarlierCheckText> englishEarlier();
QList<ArcadeEarlierCheckText> afrikaansEarlier();

} // namespace arcade_check_tables
