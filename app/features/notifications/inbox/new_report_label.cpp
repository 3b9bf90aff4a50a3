/*
 * Builds a small static pill from a label with fixed text, a scaled bold font and a style sheet of
 * its own.
 */
#include "features/notifications/inbox/new_report_label.h"

#include "kit/ui/look_sheet.h"

NewReportLabel::NewReportLabel(QWidget *parent) : QLabel(QStringLiteral("NEW"), parent)
{
    setObjectName(QStringLiteral("newReportLabel"));
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignCenter);
    // Mouse events pass through to the widget beneath, so the pill takes no clicks from what it
    // covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font = this->font();
    font.setBold(true);
    font.setCapitalization(QFont::AllUppercase);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.6);
    // Scales the inherited size, so a 10 pt font gives 8.5 pt.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    setFont(font);
    // Its own style sheet, so no surrounding look recolours the text.
    setStyleSheet(lookSheet(QStringLiteral(
        "QLabel { color: %inbox.newMarkText%; background: %inbox.newMark%; border-radius: 9px; padding: 2px 9px; }")));
}

#include "moc_new_report_label.cpp"
#include "kit/ui/look_sheet.h"
