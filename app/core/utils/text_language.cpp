/*
 * Reduces language codes to a short form, maps them to one of two languages and looks up interface
 * text by key. Lookups by code pass through the normalising step and then the lookup by language,
 * so both forms share the same fallbacks.
 */
#include "core/utils/text_language.h"

#include <algorithm>

// Read on every copy lookup: no pattern compiled here.
QString normalizeLanguageCode(const QString &code)
{
    QString lower = code.trimmed().toLower();
    const auto cut = std::find_if(lower.cbegin(), lower.cend(),
                                  [](QChar c) { return c == QLatin1Char('-') || c == QLatin1Char('_'); });
    // Without a separator the iterator is the end, and truncating to the full length changes
    // nothing.
    lower.truncate(cut - lower.cbegin());
    return lower;
}

QString languageFilterKey(const QString &language)
{
    const QString code = normalizeLanguageCode(language);
    if (code == QLatin1String("af") || code.startsWith(QLatin1String("afr")))
        return QStringLiteral("af");
    if (code == QLatin1String("en") || code.startsWith(QLatin1String("eng")))
        return QStringLiteral("en");
    // Starts again from the original text, so an unrecognised "pt-BR" stays "pt-br" and is not cut
    // to "pt".
    return language.trimmed().toLower();
}

TextLanguage textLanguageOf(const QString &code)
{
    // Stricter than the filter key: "af-ZA" selects Afrikaans, but "afr" and "Afrikaans" do not.
    return normalizeLanguageCode(code) == QLatin1String("af") ? TextLanguage::afrikaans : TextLanguage::english;
}

QString languageCode(TextLanguage language)
{
    return language == TextLanguage::afrikaans ? QStringLiteral("af") : QStringLiteral("en");
}

CopyTable::CopyTable(QHash<QString, QString> english, QHash<QString, QString> afrikaans)
    : m_english(std::move(english)), m_afrikaans(std::move(afrikaans))
{
}

QString CopyTable::text(const QString &key, TextLanguage language) const
{
    if (language == TextLanguage::afrikaans) {
        const auto it = m_afrikaans.constFind(key);
        // Presence decides, not content: an empty Afrikaans text is returned as it is and does not
        // fall back.
        if (it != m_afrikaans.constEnd())
            return *it;
    }
    const auto it = m_english.constFind(key);
    return it != m_english.constEnd() ? *it : key;
}

QString CopyTable::text(const QString &key, const QString &code) const
{
    return text(key, textLanguageOf(code));
}
