#pragma once

#include <QList>
#include <QPair>
#include <QString>

class QWidget;

// The texts of the family home, the kid home, the Vuvivovo Dereds screens, the arcade hub header,
// the assessment-request form and the centre roster's refresh failure, in English and Afrikaans. A value holding only the language;
// the tables are shared constants.
class KestrovaCopy
{
public:
    // Placeholder name -> value, applied in this order.
    using Values = QList<QPair<QString, QString>>;
    // One table row in its fixed order: key and text.
    using Table = QList<QPair<QString, QString>>;

    explicit KestrovaCopy(const QString &language = QStringLiteral("en"));

    // "af" when the value, cut at the first "-" or "_", is "af" in any case; "en" for everything else.
    static QString languageCode(const QString &value);
    // The language of the nearest language scope around `widget`, else of the widget's locale.
    static KestrovaCopy of(const QWidget *widget);

    QString language() const { return m_language; }
    bool isAfrikaans() const { return m_language == QLatin1String("af"); }

    // Afrikaans first when the language is "af", then English, then the key itself.
    QString text(const QString &key) const;
    // text(key) with its placeholders filled by format().
    QString text(const QString &key, const Values &values) const;

    // Replaces every "{name}" by its value, entry after entry, literally; placeholders without a
    // value stay as they are.
    static QString format(QString text, const Values &values);

    static const Table &englishTable();
    static const Table &afrikaansTable();

private:
    QString m_language;
};
