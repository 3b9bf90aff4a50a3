#pragma once

#include "features/centre/dashboard/roster/weekly_roster_preview.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The weekly roster as an A3 landscape document for a centre's wall: one column per day, one row
// per slot time, the special sessions in a row of their own. Draws without widgets.
class WeeklyRosterPdf
{
public:
    static inline const QString kLogoAsset = QStringLiteral("assets/images/centre_badge.png");

    struct Input
    {
        QList<WeeklyRosterDayPreview> days;
        QColor accent;
        QString spaceName;
        QString centreName;
        QDateTime exportedAt;
        // The centre badge; without it there is no logo, page background or cell backdrop.
        std::optional<QImage> badge;
    };

    // The document's bytes; throws AppException when the fonts or the writer fail.
    static QByteArray build(const Input &input);

    // The centre badge as a picture; throws AppException naming why it could not be loaded.
    static QImage loadLogo(const QString &assetPath = kLogoAsset);

    // "weekly_roster_<segment>_<monday yyyy-MM-dd>.pdf".
    static QString fileName(const QString &spaceName, const QDateTime &monday);
    // Letters and digits only, runs of anything else as one "_", lower-cased; "weekly_roster"
    // when nothing is left.
    static QString sanitizeExportSegment(const QString &text);
    // "H:M" as minutes of the day (a part that is no whole number counts 0); anything else after
    // every time.
    static qint64 slotSortKey(const QString &label);
    // The slot labels of all days, each once, in time order.
    static QStringList slotRows(const QList<WeeklyRosterDayPreview> &days);
    // A trimmed "#RRGGBB"; #90A4AE for anything else.
    static QColor colorFromHexString(const QString &text);
    // The accent with its HSL lightness scaled by `factor` (clamped to 0..1).
    static QColor shade(const QColor &accent, double factor);

    // Writes `bytes` as `fileName` into the first of `folders` that takes it (creating missing
    // folders; atomically) and returns the path; throws AppException "Unable to save PDF: <last
    // error>" when none does.
    static QString writeToFirstFolder(const QByteArray &bytes, const QString &fileName, const QStringList &folders);
};
