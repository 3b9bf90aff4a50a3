#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

// One exercise of a week's eye-exercise plan.
struct OogKinetikaRow
{
    qint64 number = 0;
    QString exercise;
    QString step;
    QString equipment;
    // The whole number of repetitions followed by "x".
    QString repetitions;

    bool operator==(const OogKinetikaRow &other) const = default;
};

// The plan of one week: table headings, the programme's information text and the exercises.
struct OogKinetikaWeekView
{
    QStringList headings;
    QString information;
    QList<OogKinetikaRow> rows;

    bool operator==(const OogKinetikaWeekView &other) const = default;
};

// The eye-exercise year programme, read from its built-in JSON file; turns a week number into
// that week's plan. Texts are read in Afrikaans (the "af" member of each text object). A missing
// or malformed member fails the call with TypeError (wrong form) or ArgumentError (out of range).
class OogKinetikaGenerator
{
public:
    static const QString kAssetKey; // "assets/data/oogkinetika_jaarprogram_leesklas_52_weeks.json"

    explicit OogKinetikaGenerator(QJsonObject programme);

    // Reads and decodes the built-in programme; fails when it is missing or not a JSON object.
    static QCoro::Task<OogKinetikaGenerator> load();
    // Decodes `text`; throws FormatException for bad JSON and TypeError for a non-object.
    static OogKinetikaGenerator fromText(const QString &text);

    // The plan of `week`, clamped to the programme's weeks.
    OogKinetikaWeekView weekPlan(qint64 week) const;

    const QJsonObject &programme() const { return m_programme; }

private:
    QJsonObject m_programme;
};
