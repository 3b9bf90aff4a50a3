#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>

// The form spellings are compared in: trimmed, lower-case, without byte-order marks, with plain
// apostrophes and hyphens, single spaces, and the accented letters a child can type composed.
QString normalizeBeeSpelling(const QString &spelling);

// Whether `sentence`, compared in its normalised form, holds `word` as a whole word (not inside a
// longer word).
bool beeSentenceHoldsWord(const QString &sentence, const QString &word);

// Which words a bee round draws from.
struct BeeSelection
{
    QString language = QStringLiteral("en-ZA");
    int level = 1;
    // One story's path; none: every story of the level.
    std::optional<QString> story;
    // The expert list instead of the level and story.
    bool expert = false;

    bool afrikaans() const { return language == QLatin1String("af-ZA"); }
    // "en-ZA|3|all", "af-ZA|expert|all".
    QString key() const;
    QString label() const;

    QJsonObject toJson() const;
    static BeeSelection fromJson(const QJsonObject &json);

    bool operator==(const BeeSelection &other) const = default;
};

// One word to spell.
struct BeeWord
{
    // As shown and spoken, with its capitals.
    QString text;
    // The story or pack the word came from.
    QString source;
    // An example sentence holding the word; may be empty.
    QString sentence;
    QString clue;
    // Further accepted spellings.
    QStringList alternatives;
    // Approved recordings ("wordUrl", "sentenceUrl").
    std::optional<QJsonObject> audio;

    QString key() const { return normalizeBeeSpelling(text); }
    bool accepts(const QString &answer) const;

    QJsonObject toJson() const;
    // Throws FormatException ("Invalid bee word") without a "text".
    static BeeWord fromJson(const QJsonValue &json);

    bool operator==(const BeeWord &other) const = default;
};

// A story or word pack the bee draws words from: a lesson spelling list ("assets/LEVEL3/..."),
// a garden pack ("arcade://garden-v1/...") or "native" for the words the arcade hands in.
struct BeeStory
{
    QString path;
    QString language;
    QString name;
    int level = 1;

    bool operator==(const BeeStory &other) const = default;
};
