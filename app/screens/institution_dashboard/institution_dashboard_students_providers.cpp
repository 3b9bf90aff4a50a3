/*
 * Narrows learner rows by search text and by catch-up target. Both filterInstitutionStudents() and
 * FilteredStudentsHolder run through filterStudentRows() and differ only in how a row is matched:
 * the function lowers the fields on each call, while the holder keeps the lowered texts between
 * searches. The holder recomputes as soon as one of its sources emits changed(), stores the result
 * and then emits its own changed().
 */
#include "screens/institution_dashboard/institution_dashboard_students_providers.h"

#include "data/database/db_values.h"
#include "core/utils/json_read.h"

namespace {
// The caller has to lower the query first, since only the row's text is lowered here: "nn" finds
// "Anna", but "NN" would find nothing.
bool rowFieldContains(const QVariantMap &row, const QString &key, const QString &lowerQuery)
{
    return textOf(row.value(key)).toLower().contains(lowerQuery);
}

// The key the catch-up board files a learner under: its slug, else its number, as written.
QString catchupKeyOf(const QVariantMap &row)
{
    for (const QString &key : {QStringLiteral("slug"), QStringLiteral("studentNumber")}) {
        const QVariant value = row.value(key);
        if (!dbvalues::isNone(value))
            return textOf(value);
    }
    return QString();
}
} // namespace

namespace {
// `matches(index, row)` answers whether the row at `index` holds the query.
template<typename Matches>
StudentRows filterStudentRows(const StudentRows &rows, bool anyQuery, const QString &mode, const CatchupTargets &targets,
                              Matches matches)
{
    const bool anyTarget = mode != QLatin1String("all");
    // A null wantedTarget means any target will do. "catchup_home" gives "home", so a learner
    // filed under "center" is dropped; an unknown mode leaves it null, so having an entry in the
    // map is enough.
    const QString wantedTarget = mode == QLatin1String("catchup_center") ? QStringLiteral("center")
        : mode == QLatin1String("catchup_home")                          ? QStringLiteral("home")
                                                                         : QString();
    StudentRows kept;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const StudentRow &row = rows.at(index);
        // Null rows are dropped even with no query and mode "all", so the result can be shorter
        // than the input.
        if (!row)
            continue;
        // The index is the position in `rows`, with null and dropped rows counted, so a matcher
        // can use it to look into a list built in parallel.
        if (anyQuery && !matches(index, *row))
            continue;
        if (anyTarget) {
            const auto target = targets.constFind(catchupKeyOf(*row));
            if (target == targets.constEnd())
                continue;
            if (!wantedTarget.isNull() && *target != wantedTarget)
                continue;
        }
        // Appends the shared pointer, not a copy of the map, so a later write to the row shows in
        // the filtered list too.
        kept.append(row);
    }
    return kept;
}
} // namespace

StudentRows filterInstitutionStudents(const StudentRows &rows, const QString &query, const QString &mode,
                                      const CatchupTargets &targets)
{
    const QString lowerQuery = query.toLower();
    return filterStudentRows(rows, !lowerQuery.isEmpty(), mode, targets, [&lowerQuery](qsizetype, const QVariantMap &row) {
        return rowFieldContains(row, QStringLiteral("name"), lowerQuery)
            || rowFieldContains(row, QStringLiteral("slug"), lowerQuery);
    });
}

// The sources are kept as references and have to outlive this holder.
FilteredStudentsHolder::FilteredStudentsHolder(const StudentRowsHolder &source, const StudentTextHolder &query,
                                               const StudentTextHolder &mode, const CatchupTargetsHolder &targets,
                                               QObject *parent)
    : InstitutionStudentsHolder(parent), m_source(source), m_query(query), m_mode(mode), m_targets(targets)
{
    // The casts bring the different holder types to their common base, so one loop can connect
    // them all.
    for (const InstitutionStudentsHolder *holder : {static_cast<const InstitutionStudentsHolder *>(&source),
                                                    static_cast<const InstitutionStudentsHolder *>(&query),
                                                    static_cast<const InstitutionStudentsHolder *>(&mode),
                                                    static_cast<const InstitutionStudentsHolder *>(&targets)})
        connect(holder, &InstitutionStudentsHolder::changed, this, &FilteredStudentsHolder::recompute);
    // Filled directly, without a signal, so value() is right from the start.
    m_value = filtered();
}

// The new rows are stored before the signal, so listeners read them at once. Unlike setValue(), it
// emits even when the result is the same as before.
void FilteredStudentsHolder::recompute()
{
    m_value = filtered();
    Q_EMIT changed();
}

StudentRows FilteredStudentsHolder::filtered()
{
    const StudentRows &rows = m_source.value();
    const QString lowerQuery = m_query.value().toLower();
    // With no query the lowered texts are neither read nor rebuilt, so they remain for the next
    // search over the same rows.
    if (lowerQuery.isEmpty())
        return filterStudentRows(rows, false, m_mode.value(), m_targets.value(), [](qsizetype, const QVariantMap &) { return true; });
    // Each keystroke filters the same rows again: their names and slugs are lowered once a list.
    // A row's name and slug are never written in place (only tags are).
    if (m_searchedRows != rows || m_searchTexts.size() != rows.size()) {
        // Rows compare by pointer, so an added, removed or reordered row rebuilds the texts.
        // Holding the list also keeps its rows alive, so a new row cannot take an old one's
        // address and pass for it.
        m_searchedRows = rows;
        m_searchTexts.clear();
        m_searchTexts.reserve(rows.size());
        for (const StudentRow &row : rows) {
            // A null row still gets an empty pair; without it the later texts would slip out of
            // step with their rows.
            m_searchTexts.append(row ? std::pair(textOf(row->value(QStringLiteral("name"))).toLower(),
                                                 textOf(row->value(QStringLiteral("slug"))).toLower())
                                     : std::pair<QString, QString>());
        }
    }
    return filterStudentRows(rows, true, m_mode.value(), m_targets.value(), [this, &lowerQuery](qsizetype index, const QVariantMap &) {
        // For the query "LE", lowerQuery is "le" and matches the stored name "leo" without
        // touching the row.
        const auto &[name, slug] = m_searchTexts.at(index);
        return name.contains(lowerQuery) || slug.contains(lowerQuery);
    });
}

// The holders are set up by their initialisers in the class, where m_filtered has to stay after
// the four sources it reads while being constructed.
InstitutionStudentsProviders::InstitutionStudentsProviders(QObject *parent) : QObject(parent) {}
