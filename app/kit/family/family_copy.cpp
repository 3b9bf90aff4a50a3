/*
 * Looks up wording through hash indexes built from the static row tables on first use and kept for
 * the life of the program. Text the index lacks comes back unchanged, so a missing row shows
 * English rather than nothing.
 */
#include "kit/family/family_copy.h"

#include "kit/ui/kestrova_copy.h"

#include <QHash>

namespace {
QList<FamilyCopy::Row> rowsOf(const family_copy_rows::Row *rows, int count)
{
    QList<FamilyCopy::Row> list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append({QString::fromUtf8(rows[i].english), QString::fromUtf8(rows[i].afrikaans)});
    return list;
}

QHash<QString, QString> indexOf(const QList<FamilyCopy::Row> &rows)
{
    QHash<QString, QString> index;
    index.reserve(rows.size());
    // Inserting an existing key replaces its value, so the last of several rows with the same
    // English text wins.
    for (const FamilyCopy::Row &row : rows)
        index.insert(row.english, row.afrikaans);
    return index;
}

const QHash<QString, QString> &afrikaansIndex()
{
    static const QHash<QString, QString> s_index = indexOf(FamilyCopy::rows());
    return s_index;
}

const QHash<QString, QString> &childIndex()
{
    static const QHash<QString, QString> s_index = indexOf(FamilyCopy::learningRows());
    return s_index;
}
} // namespace

FamilyCopy FamilyCopy::of(const QWidget *widget)
{
    return FamilyCopy(KestrovaCopy::of(widget).language() == QLatin1String("af"));
}

QString FamilyCopy::text(const QString &english) const
{
    if (!m_afrikaans)
        return english;
    return afrikaansIndex().value(english, english);
}

QString FamilyCopy::format(const QString &english, const Values &values) const
{
    QString result = text(english);
    // Replacement runs on the result so far, so a value that itself contains a later entry's
    // placeholder has that replaced too.
    for (const auto &[name, value] : values) {
        result.replace(QLatin1Char('{') + name + QLatin1Char('}'), value.toString());
    }
    return result;
}

QString FamilyCopy::learning(const QString &english, bool childWording) const
{
    // The child wording is itself English and serves as the next lookup key, so it needs its own
    // row in the main table to appear in Afrikaans.
    return text(childWording ? childIndex().value(english, english) : english);
}

const QList<FamilyCopy::Row> &FamilyCopy::rows()
{
    static const QList<Row> s_rows = rowsOf(family_copy_rows::kRows, family_copy_rows::kRowCount)
                                     + rowsOf(family_copy_rows::kHelpRows, family_copy_rows::kHelpRowCount)
                                     + rowsOf(family_copy_rows::kLessonRows, family_copy_rows::kLessonRowCount)
                                     + rowsOf(family_copy_rows::kStoryRows, family_copy_rows::kStoryRowCount);
    return s_rows;
}

const QList<FamilyCopy::Row> &FamilyCopy::learningRows()
{
    static const QList<Row> s_rows = rowsOf(family_copy_rows::kLearningRows, family_copy_rows::kLearningRowCount);
    return s_rows;
}
