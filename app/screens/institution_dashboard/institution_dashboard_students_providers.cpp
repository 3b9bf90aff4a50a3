#include "screens/institution_dashboard/institution_dashboard_students_providers.h"

#include "data/database/db_values.h"
#include "core/utils/json_read.h"

namespace {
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

StudentRows filterInstitutionStudents(const StudentRows &rows, const QString &query, const QString &mode,
                                      const CatchupTargets &targets)
{
    const QString lowerQuery = query.toLower();
    const bool anyTarget = mode != QLatin1String("all");
    const QString wantedTarget = mode == QLatin1String("catchup_center") ? QStringLiteral("center")
        : mode == QLatin1String("catchup_home")                          ? QStringLiteral("home")
                                                                         : QString();
    StudentRows kept;
    for (const StudentRow &row : rows) {
        if (!row)
            continue;
        if (!lowerQuery.isEmpty() && !rowFieldContains(*row, QStringLiteral("name"), lowerQuery)
            && !rowFieldContains(*row, QStringLiteral("slug"), lowerQuery))
            continue;
        if (anyTarget) {
            const auto target = targets.constFind(catchupKeyOf(*row));
            if (target == targets.constEnd())
                continue;
            if (!wantedTarget.isNull() && *target != wantedTarget)
                continue;
        }
        kept.append(row);
    }
    return kept;
}

FilteredStudentsHolder::FilteredStudentsHolder(const StudentRowsHolder &source, const StudentTextHolder &query,
                                               const StudentTextHolder &mode, const CatchupTargetsHolder &targets,
                                               QObject *parent)
    : InstitutionStudentsHolder(parent), m_source(source), m_query(query), m_mode(mode), m_targets(targets)
{
    for (const InstitutionStudentsHolder *holder : {static_cast<const InstitutionStudentsHolder *>(&source),
                                                    static_cast<const InstitutionStudentsHolder *>(&query),
                                                    static_cast<const InstitutionStudentsHolder *>(&mode),
                                                    static_cast<const InstitutionStudentsHolder *>(&targets)})
        connect(holder, &InstitutionStudentsHolder::changed, this, &FilteredStudentsHolder::recompute);
    m_value = filterInstitutionStudents(m_source.value(), m_query.value(), m_mode.value(), m_targets.value());
}

void FilteredStudentsHolder::recompute()
{
    m_value = filterInstitutionStudents(m_source.value(), m_query.value(), m_mode.value(), m_targets.value());
    Q_EMIT changed();
}

InstitutionStudentsProviders::InstitutionStudentsProviders(QObject *parent) : QObject(parent) {}
