#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class QWidget;

// The family copy table: each English text the family screens write, as the key, with its
// Afrikaans wording. A value holding only whether the language is Afrikaans.
class FamilyCopy
{
public:
    // Placeholder name -> value, applied in this order.
    using Values = QList<QPair<QString, QVariant>>;
    struct Row
    {
        QString english;
        QString afrikaans;
    };

    explicit FamilyCopy(bool afrikaans = false) : m_afrikaans(afrikaans) {}

    // Afrikaans exactly when the shared text table of `widget` has the language "af".
    static FamilyCopy of(const QWidget *widget);

    bool isAfrikaans() const { return m_afrikaans; }

    // The Afrikaans wording of a key when Afrikaans, else (and for any unknown text) the text.
    QString text(const QString &english) const;
    // text() with every "{name}" of the values replaced, entry after entry; a value that is not
    // text in its usual text form; placeholders without a value stay as written.
    QString format(const QString &english, const Values &values) const;
    // The child's wording of a parent-facing learning text when `childWording`, then text().
    QString learning(const QString &english, bool childWording) const;

    // The table in its fixed order.
    static const QList<Row> &rows();
    // Parent wording -> child wording.
    static const QList<Row> &learningRows();

private:
    bool m_afrikaans;
};

namespace family_copy_rows {
struct Row
{
    const char *english;
    const char *afrikaans;
};
extern const Row kRows[];
extern const int kRowCount;
extern const Row kHelpRows[];
extern const int kHelpRowCount;
extern const Row kLessonRows[];
extern const int kLessonRowCount;
extern const Row kStoryRows[];
extern const int kStoryRowCount;
extern const Row kLearningRows[];
extern const int kLearningRowCount;
} // namespace family_copy_rows
