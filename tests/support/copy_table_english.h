#pragma once

#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_copy.h"

#include <QHash>
#include <QSet>
#include <QStringList>

// Of `texts`, those that are an English text of a copy table with an Afrikaans wording of its own:
// on a screen in Afrikaans each one is a text the screen failed to translate.
inline QStringList englishCopyTexts(const QStringList &texts)
{
    static const QSet<QString> english = [] {
        QSet<QString> found;
        QHash<QString, QString> afrikaans;
        for (const auto &[key, text] : KestrovaCopy::afrikaansTable())
            afrikaans.insert(key, text);
        for (const auto &[key, text] : KestrovaCopy::englishTable()) {
            if (afrikaans.value(key, text) != text)
                found.insert(text);
        }
        for (const FamilyCopy::Row &row : FamilyCopy::rows()) {
            if (row.afrikaans != row.english)
                found.insert(row.english);
        }
        return found;
    }();
    QStringList slips;
    for (const QString &text : texts) {
        const QString shown = QString(text).replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (english.contains(shown) && !slips.contains(shown))
            slips.append(shown);
    }
    return slips;
}
