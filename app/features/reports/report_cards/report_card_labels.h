#pragma once

#include <QColor>
#include <QString>

class DashboardPalette;

// Trimmed, lower case, "_" as "-", runs of "-" as one.
QString normalizedReportType(const QString &type);
// "Reading Report", "Reading Skills Test", "Uploaded PDF"; any other type trimmed, "_" and "-" as
// blanks, white space collapsed, in upper case; "--" when nothing is left.
QString reportTypeLabel(const QString &type);
// The badge colour of a stored status: blue when published, grey when archived, else amber brown.
QColor statusBackground(const QString &status);

QColor reportSecondaryTextColor(const DashboardPalette &palette);
// The words of a text button: the look's accent, in the classic look its deep teal (the plain teal
// reads at 4.3 : 1 on white).
QColor reportActionTextColor(const DashboardPalette &palette);
QColor reportPanelBorderColor(const DashboardPalette &palette);
QColor reportSoftSurface(const DashboardPalette &palette, const QColor &tone = QColor(Qt::white),
                         qreal classicAlpha = 0.1, qreal colourfulAlpha = 0.08);
