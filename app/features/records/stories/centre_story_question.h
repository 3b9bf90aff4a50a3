#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// A comprehension question as the story editor and the centre story files hold it.
struct CentreStoryQuestion
{
    QString prompt;
    QStringList options;                  // in letter order: index 0 is "A"
    qint64 correctIndex = 0;              // zero-based position in `options`
    std::optional<QString> explanation;   // never in a ".BGP" file; kept in the JSON form only

    // "prompt" and "explanation" as text; "options" a list whose items become text (throws
    // TypeError when present but not a list); "correct_index" an integer, or text holding a
    // decimal integer, else 0.
    static CentreStoryQuestion fromJson(const QJsonObject &json);
    QJsonObject toJson() const;

    bool operator==(const CentreStoryQuestion &) const = default;
};
