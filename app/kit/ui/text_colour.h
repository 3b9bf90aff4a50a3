#pragma once

#include <QColor>
#include <QRegularExpression>
#include <QPalette>
#include <QStyle>
#include <QWidget>

// Makes `widget` draw its text in `colour`, under every look: the kit's one way to colour a text.
// A look's style sheet names the colour of labels (a widget under a style sheet leaves the palette it
// inherits aside), and a style sheet beats any palette, so the colour is named in the widget's own
// style sheet too, which wins over those around it. It goes on the palette as well (WindowText and
// ButtonText: a label inside a button draws in ButtonText) for the widgets no style sheet reaches.
inline void setTextColour(QWidget *widget, const QColor &colour)
{
    if (!widget)
        return;
    // Only a change is applied: setting a style sheet polishes the widget and its children again.
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) != colour || palette.color(QPalette::ButtonText) != colour) {
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::ButtonText, colour);
        widget->setPalette(palette);
    }
    if (widget->foregroundRole() != QPalette::WindowText)
        widget->setForegroundRole(QPalette::WindowText);
    const QString named = QStringLiteral("color: rgba(%1, %2, %3, %4);")
                              .arg(colour.red())
                              .arg(colour.green())
                              .arg(colour.blue())
                              .arg(colour.alpha());
    QString sheet = widget->styleSheet();
    static const QRegularExpression ownColour(QStringLiteral("(^|;)\\s*color\\s*:[^;]*;?"));
    if (!sheet.contains(QLatin1Char('{'))) {
        // Declarations only: the widget's own colour replaced.
        sheet.replace(ownColour, QStringLiteral("\\1"));
        sheet = sheet.trimmed();
        if (!sheet.isEmpty() && !sheet.endsWith(QLatin1Char(';')))
            sheet.append(QLatin1Char(';'));
        if (widget->styleSheet() != sheet + named)
            widget->setStyleSheet(sheet + named);
        return;
    }
    // Rules of its own: one more, for the widget itself (it holds no "#" rule for a name it may lack).
    static const QRegularExpression kitRule(QStringLiteral("\\n\\[kitTextColour=\"true\"\\] \\{[^}]*\\}"));
    sheet.remove(kitRule);
    widget->setProperty("kitTextColour", true);
    const QString withOwn = sheet + QStringLiteral("\n[kitTextColour=\"true\"] { ") + named + QStringLiteral(" }");
    if (widget->styleSheet() != withOwn)
        widget->setStyleSheet(withOwn);
}

// The same as setTextColour (which now wins over every look by itself); kept for the screens that name it.
inline void keepTextColour(QWidget *widget, const QColor &colour)
{
    setTextColour(widget, colour);
}
