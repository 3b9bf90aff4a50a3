/*
 * Turns a guardian's request type into a kind, and that kind into the colour and icon of a small
 * badge, and also builds the teal home lesson label. Text from outside enters through
 * guardianRequestKind, whose result picks the colour for the frame's style sheet and the symbol
 * beside the label. The request badge keeps its full label in m_label and shows a cut copy that is
 * worked out again on resize. Label and kind are fixed at construction, so a changed request needs
 * a new badge.
 */
#include "features/centre/dashboard/views/attendance_badges.h"
#include "features/centre/dashboard/centre_tabs_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

namespace {

const QColor kHomeLessonTeal = QColor::fromRgba(DashboardColour::teal);

// Takes alpha as a share from 0 to 1, the way the callers below write it: 0.18 for a faint fill,
// 0.42 for a stronger border. The colour's own alpha is dropped.
QString abRgba(const QColor &colour, double alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(alpha);
}

QString abIcon(GuardianRequestKind kind)
{
    switch (kind) {
    case GuardianRequestKind::attending:
        return QStringLiteral("\u2714");
    case GuardianRequestKind::home:
        return QStringLiteral("\u2302");
    case GuardianRequestKind::attention:
        break;
    }
    return QStringLiteral("!");
}

} // namespace

// The comparison is exact and case-sensitive, so "Home" or an empty string ends as attention. An
// unknown type therefore stands out on the row instead of passing for an answer.
GuardianRequestKind guardianRequestKind(const QString &requestType)
{
    if (requestType == QLatin1String("attending"))
        return GuardianRequestKind::attending;
    if (requestType == QLatin1String("do_at_home") || requestType == QLatin1String("do-at-home")
        || requestType == QLatin1String("home"))
        return GuardianRequestKind::home;
    return GuardianRequestKind::attention;
}

QColor guardianRequestColour(GuardianRequestKind kind)
{
    switch (kind) {
    case GuardianRequestKind::attending:
        return QColor::fromRgba(DashboardColour::guardianAttending);
    case GuardianRequestKind::home:
        return QColor::fromRgba(DashboardColour::catchupOrange);
    case GuardianRequestKind::attention:
        break;
    }
    return QColor::fromRgba(DashboardColour::guardianAttention);
}

GuardianScheduleRequestBadge::GuardianScheduleRequestBadge(QString label, GuardianRequestKind kind, QWidget *parent)
    : QFrame(parent), m_label(std::move(label)), m_kind(kind)
{
    setObjectName(QStringLiteral("guardianScheduleRequestBadge"));
    const QColor colour = guardianRequestColour(kind);
    const QColor light = colour.lighter(150);
    // The frame rule goes by object name because a QLabel is itself a QFrame: a rule for QFrame
    // would also draw the fill and border around the icon and the text. The name set above has to
    // match it.
    setStyleSheet(QStringLiteral("#guardianScheduleRequestBadge { background: %1; border: 1px solid %2;"
                                 " border-radius: 11px; } QLabel { color: %3; background: transparent; }")
                      .arg(abRgba(colour, 0.18), abRgba(colour, 0.42), light.name()));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    auto *icon = new QLabel(abIcon(kind), this);
    icon->setObjectName(QStringLiteral("guardianScheduleRequestIcon"));
    QFont iconFont = icon->font();
    iconFont.setPixelSize(13);
    icon->setFont(iconFont);
    row->addWidget(icon);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("guardianScheduleRequestText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(false);
    m_text->setMinimumWidth(0);
    // Ignored keeps the text's own width out of the layout. Without it a long label would hold the
    // row wide, and each cut in elide would change the size the layout asks for.
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont font = m_text->font();
    font.setPixelSize(10);
    font.setBold(true);
    m_text->setFont(font);
    // Reserves at most 40 pixels: a label 25 pixels wide gets 25, one of 120 gets 40 and is cut
    // when there is no more room.
    m_text->setMinimumWidth(std::min(QFontMetrics(font).horizontalAdvance(m_label), 40));
    row->addWidget(m_text, 1);
    m_text->setText(m_label);
    m_text->setToolTip(m_label);
}

void GuardianScheduleRequestBadge::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    elide();
}

// Cuts from m_label and not from the text on show, so a badge that grows again gets its lost
// letters back.
void GuardianScheduleRequestBadge::elide()
{
    m_text->setText(QFontMetrics(m_text->font()).elidedText(m_label, Qt::ElideRight, m_text->width()));
}

HomeLessonEligibilityBadge::HomeLessonEligibilityBadge(int fontSize, QWidget *parent)
    : QLabel(parent)
{
    setObjectName(QStringLiteral("homeLessonEligibilityBadge"));
    setTextFormat(Qt::PlainText);
    LanguageReread::text(this, [this] { return CentreTabsCopy::text(QStringLiteral("students.homeLessons"), this); });
    QFont font = this->font();
    font.setPixelSize(fontSize);
    font.setBold(true);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    setFont(font);
    // The first arg call fills %1 to %3 together and the second fills the remaining %4, so their
    // order matters. The corner radius follows the font size: 11 pixel text gets 11 pixel corners.
    setStyleSheet(QStringLiteral("#homeLessonEligibilityBadge { color: %1; background: %2; border: 1px solid %3;"
                                 " border-radius: %4px; padding: 2px 8px; }")
                      .arg(kHomeLessonTeal.name(), abRgba(kHomeLessonTeal, 0.2), abRgba(kHomeLessonTeal, 0.6))
                      .arg(fontSize));
}

#include "moc_attendance_badges.cpp"
