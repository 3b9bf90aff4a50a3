#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace LessonFonts {

// Registers the built-in "Sen" and "Kids" fonts once and maps those names to the families the
// files carry. Safe to call again; needs a GUI application.
void ensureRegistered();

// The families the built-in files carry (empty before ensureRegistered or when a file failed).
QString bundledTextFamily();
QString bundledDisplayFamily();

// A kit font: `family` ("Sen" or "Kids") at `pixelSize` scaled by the text scale at `widget`.
QFont font(const QString &family, double pixelSize, QFont::Weight weight, const QWidget *widget = nullptr);

} // namespace LessonFonts
