#pragma once

#include <QString>

class QWidget;

// A text of the parent's home in the language of `widget`'s scope: the home's own wording, then the
// family copy table; the English text itself when neither holds it.
QString dashboardText(const QWidget *widget, const QString &english);
