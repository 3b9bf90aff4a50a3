#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QWidget;
struct ArcadeGameDefinition;
struct SkillPackDefinition;
enum class ArcadeCategory;
enum class DevelopmentalSection;

// The Arcade's child-facing texts in English and Afrikaans, looked up by key. A value holding only
// the language; the table itself is a shared constant fixed at build time.
class ArcadeCopy
{
public:
    // Placeholder name -> value, applied one entry after the other in this order. Numbers are
    // written in their ordinary text form.
    using Values = QList<QPair<QString, QVariant>>;

    struct Row
    {
        QString key;
        QString english;
        QString afrikaans;
    };

    explicit ArcadeCopy(bool afrikaans = false) : m_afrikaans(afrikaans) {}

    // Afrikaans exactly for "af"; every other code, "AF" and "af-ZA" included, is English.
    static ArcadeCopy forLanguage(const QString &code);
    // The code of the nearest ArcadeInterfaceLanguage around `widget`; without one, or when it
    // carries no code, the app's UI language.
    static ArcadeCopy of(const QWidget *widget);

    bool afrikaans() const { return m_afrikaans; }

    // The key's text in this language, or the key itself when the table lacks it; then every
    // "{name}" of `values` is replaced as plain text. Placeholders without a value stay.
    QString text(const QString &key, const Values &values = {}) const;

    // A catalogue game's or check's title: the table's "game." + id, else the catalogue title.
    QString game(const QString &gameId, const QString &catalogueTitle) const;
    template <typename Definition>
    QString game(const Definition &definition) const
    {
        return game(definition.id, definition.title);
    }

    // A pack's title and summary: the table's "set.<id>" and "set.<id>.summary", else the pack's
    // built-in English texts.
    QString pack(const SkillPackDefinition &pack) const;
    QString packSummary(const SkillPackDefinition &pack) const;
    // The table's "game.<id>.summary", else the developmental activity's own summary, else the
    // catalogue description.
    QString gameSummary(const ArcadeGameDefinition &game) const;
    // The spelling bee listed under listening reads "Listen & Spell"; every other pair is `game`.
    QString gameInSection(const ArcadeGameDefinition &game, DevelopmentalSection section) const;
    // "section.<name>" and "category.<name>"; a name the table lacks shows as its key.
    QString section(DevelopmentalSection section) const;
    QString category(ArcadeCategory category) const;
    // A skill pack's skill label in Afrikaans where one is known; English labels stay as they are.
    QString skill(const QString &label) const;

    static bool contains(const QString &key);
    // Every row in table order.
    static const QList<Row> &table();

private:
    bool m_afrikaans;
};
