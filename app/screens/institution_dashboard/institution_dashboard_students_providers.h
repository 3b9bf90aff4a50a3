#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>
#include <utility>

// One learner row as the stores and the backend give it. The dashboard's own list and the
// published list hold the same rows, so a tag written into a row shows through both.
using StudentRow = std::shared_ptr<QVariantMap>;
using StudentRows = QList<StudentRow>;
// Learner slug (as the catch-up board writes it) → catch-up target ("center" or "home").
using CatchupTargets = QHash<QString, QString>;

// A value the Students tab watches; `changed` tells it to redraw.
class InstitutionStudentsHolder : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

template<typename T>
class InstitutionValueHolder : public InstitutionStudentsHolder
{
public:
    explicit InstitutionValueHolder(T initial, QObject *parent = nullptr)
        : InstitutionStudentsHolder(parent), m_value(std::move(initial))
    {
    }

    const T &value() const { return m_value; }
    // The value it already holds changes nothing and tells nobody.
    void setValue(T value)
    {
        if (value == m_value)
            return;
        m_value = std::move(value);
        Q_EMIT changed();
    }

private:
    T m_value;
};

using StudentRowsHolder = InstitutionValueHolder<StudentRows>;
using StudentFlagHolder = InstitutionValueHolder<bool>;
using StudentTextHolder = InstitutionValueHolder<QString>;
using CatchupTargetsHolder = InstitutionValueHolder<CatchupTargets>;

// The rows of `rows`, in order, whose "name" or "slug" holds `query` ignoring case (the query is
// not trimmed), narrowed by `mode`: "all" keeps them, "catchup_center" and "catchup_home" keep the
// learners with that catch-up target, any other mode those with any target.
StudentRows filterInstitutionStudents(const StudentRows &rows, const QString &query, const QString &mode,
                                      const CatchupTargets &targets);

// The learner rows the Students tab shows, recomputed whenever one of its four sources changes.
class FilteredStudentsHolder : public InstitutionStudentsHolder
{
    Q_OBJECT
public:
    FilteredStudentsHolder(const StudentRowsHolder &source, const StudentTextHolder &query,
                           const StudentTextHolder &mode, const CatchupTargetsHolder &targets,
                           QObject *parent = nullptr);

    const StudentRows &value() const { return m_value; }

private:
    void recompute();
    StudentRows filtered();

    const StudentRowsHolder &m_source;
    const StudentTextHolder &m_query;
    const StudentTextHolder &m_mode;
    const CatchupTargetsHolder &m_targets;
    StudentRows m_value;
    // The rows last searched and their lowered names and slugs, in the rows' order.
    StudentRows m_searchedRows;
    QList<std::pair<QString, QString>> m_searchTexts;
};

// The holders through which the dashboard publishes its learners and the Students tab's search
// and filter. One set per dashboard, released with it.
class InstitutionStudentsProviders : public QObject
{
    Q_OBJECT
public:
    explicit InstitutionStudentsProviders(QObject *parent = nullptr);

    StudentRowsHolder &institutionStudentsSourceProvider() { return m_source; }
    StudentFlagHolder &institutionStudentsLoadingProvider() { return m_loading; }
    StudentTextHolder &institutionStudentsSearchQueryProvider() { return m_query; }
    StudentTextHolder &institutionStudentFilterModeProvider() { return m_mode; }
    CatchupTargetsHolder &institutionCatchupTargetsProvider() { return m_targets; }
    FilteredStudentsHolder &institutionFilteredStudentsProvider() { return m_filtered; }

private:
    StudentRowsHolder m_source{StudentRows{}};
    StudentFlagHolder m_loading{false};
    StudentTextHolder m_query{QStringLiteral("")};
    StudentTextHolder m_mode{QStringLiteral("all")};
    CatchupTargetsHolder m_targets{CatchupTargets{}};
    FilteredStudentsHolder m_filtered{m_source, m_query, m_mode, m_targets};
};
