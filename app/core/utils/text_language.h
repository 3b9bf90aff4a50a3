#pragma once

#include <QHash>
#include <QString>

// The two languages of everything children and parents read.
enum class TextLanguage { english, afrikaans };

// Lower-cased and cut at the first "-" or "_" ("AF-za" -> "af").
QString normalizeLanguageCode(const QString &code);
// A language as a filter compares it: "af", "AF-za", "Afr", "Afrikaans" -> "af"; "en", "Eng",
// "English" -> "en"; any other text lower-cased and trimmed, as it stands.
QString languageFilterKey(const QString &language);
// "af" selects Afrikaans; anything else English.
TextLanguage textLanguageOf(const QString &code);
QString languageCode(TextLanguage language);

// One copy table: key -> text in English and in Afrikaans. A key missing from the chosen language
// falls back to English, then to the key itself.
class CopyTable
{
public:
    CopyTable() = default;
    CopyTable(QHash<QString, QString> english, QHash<QString, QString> afrikaans);

    QString text(const QString &key, TextLanguage language) const;
    QString text(const QString &key, const QString &languageCode) const;
    bool contains(const QString &key) const { return m_english.contains(key) || m_afrikaans.contains(key); }

    const QHash<QString, QString> &english() const { return m_english; }
    const QHash<QString, QString> &afrikaans() const { return m_afrikaans; }

private:
    QHash<QString, QString> m_english;
    QHash<QString, QString> m_afrikaans;
};
