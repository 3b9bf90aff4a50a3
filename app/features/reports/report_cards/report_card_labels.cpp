/*
 * Turns stored report type and status strings into display labels and badge colours, and picks the
 * text, border and surface colours that report widgets draw with. Type strings are compared in one
 * normalised spelling, while an unknown type is shown from its raw text. The colour helpers branch
 * on the palette: the classic look uses the palette's own colours, and the other look mostly uses
 * translucent white or the given tone.
 */
#include "features/reports/report_cards/report_card_labels.h"

#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QRegularExpression>

QString normalizedReportType(const QString &type)
{
    static const QRegularExpression dashes(QStringLiteral("-+"));
    // The order matters: underscores become dashes before runs are collapsed, so " Reading_-Report
    // " goes through "reading--report" to "reading-report".
    QString text = type.trimmed().toLower();
    text.replace(QLatin1Char('_'), QLatin1Char('-'));
    text.replace(dashes, QStringLiteral("-"));
    return text;
}

QString reportTypeLabel(const QString &type)
{
    const QString normalized = normalizedReportType(type);
    if (normalized == QLatin1String("reading-report"))
        return QStringLiteral("Reading Report");
    if (normalized == QLatin1String("reading-skills-test"))
        return QStringLiteral("Reading Skills Test");
    if (normalized == QLatin1String("uploaded-pdf"))
        return QStringLiteral("Uploaded PDF");
    // Works from the raw type, not the normalised one: "term_2--quiz" gives "TERM 2 QUIZ", and a
    // type of nothing but dashes ends up empty.
    QString text = type.trimmed();
    text.replace(QLatin1Char('_'), QLatin1Char(' '));
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    text = text.simplified().toUpper();
    return text.isEmpty() ? QStringLiteral("--") : text;
}

QColor statusBackground(const QString &status)
{
    const QString normalized = status.trimmed().toLower();
    if (normalized == QLatin1String("published"))
        return QColor::fromRgba(DashboardColour::publishedBadge);
    if (normalized == QLatin1String("archived"))
        return QColor::fromRgba(DashboardColour::archivedBadge);
    return QColor::fromRgba(DashboardColour::draftBadge);
}

QColor reportActionTextColor(const DashboardPalette &palette)
{
    return palette.isClassic() ? palette.accentTertiary : palette.accent;
}

QColor reportSecondaryTextColor(const DashboardPalette &palette)
{
    if (palette.isClassic())
        return palette.textMuted;
    QColor colour(Qt::white);
    colour.setAlphaF(0.7f);
    return colour;
}

QColor reportPanelBorderColor(const DashboardPalette &palette)
{
    if (palette.isClassic())
        return palette.border;
    QColor colour(Qt::white);
    colour.setAlphaF(0.14f);
    return colour;
}

QColor reportSoftSurface(const DashboardPalette &palette, const QColor &tone, qreal classicAlpha, qreal colourfulAlpha)
{
    if (palette.isClassic())
        return palette.surfaceFor(tone, classicAlpha);
    // The alpha replaces the one the tone came with, it does not scale it; classicAlpha plays no
    // part here.
    QColor colour = tone;
    colour.setAlphaF(float(colourfulAlpha));
    return colour;
}
