/*
 * Keeps an accepted number apart from the text being typed, and brings the two together in
 * confirm(). Return is the only key that applies an entry; setValue() brings in numbers from
 * outside without disturbing someone who is typing. The unit is a separate label laid over the
 * right end of the box, so it never becomes part of the text.
 */
#include "features/student/dashboard/numeric_entry_field.h"

#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

#include <algorithm>

NumericEntryField::NumericEntryField(int value, int min, int max, const QString &unit, bool enabled, Handler onChanged,
                                     Handler onChangeEnd, QWidget *parent)
    : QLineEdit(parent), m_value(value), m_min(min), m_max(max), m_onChanged(std::move(onChanged)),
      m_onChangeEnd(std::move(onChangeEnd))
{
    setFixedWidth(94);
    setAlignment(Qt::AlignCenter);
    // The pattern also accepts an empty box, so Return still gets through there and confirm() can
    // restore the number.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    setText(QString::number(value));
    m_unit = new QLabel(unit, this);
    m_unit->setTextFormat(Qt::PlainText);
    // A click on the unit reaches the box beneath it.
    m_unit->setAttribute(Qt::WA_TransparentForMouseEvents);
    setTextMargins(0, 0, m_unit->sizeHint().width() + 4, 0);
    setEnabled(enabled);
    connect(this, &QLineEdit::returnPressed, this, &NumericEntryField::confirm);
    restyle();
}

void NumericEntryField::setValue(int value)
{
    m_value = value;
    if (!hasFocus())
        setText(QString::number(value));
}

void NumericEntryField::setEntryEnabled(bool enabled)
{
    setEnabled(enabled);
    restyle();
}

void NumericEntryField::confirm()
{
    bool ok = false;
    const int typed = text().trimmed().toInt(&ok);
    // With limits 10 and 1000 and 200 accepted, "5" gives 10 and "5000" gives 1000; an empty box
    // or a number too large for int gives 200 again. The limits must satisfy min <= max.
    const int applied = std::clamp(ok ? typed : m_value, m_min, m_max);
    m_value = applied;
    // Written here because the box usually still has focus, when setValue() leaves the text alone.
    // Value and text are settled before the handlers run.
    setText(QString::number(applied));
    if (m_onChanged)
        m_onChanged(applied);
    if (m_onChangeEnd)
        m_onChangeEnd(applied);
}

void NumericEntryField::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // After the base class, whose own handling of the press would drop the selection.
    selectAll();
}

void NumericEntryField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    const QSize hint = m_unit->sizeHint();
    m_unit->setGeometry(width() - hint.width() - 6, (height() - hint.height()) / 2, hint.width(), hint.height());
}

void NumericEntryField::restyle()
{
    // The view mode is read only here, so a changed mode shows at the next setEntryEnabled().
    const bool classic = DashboardViewScope::of(this).mode == DashboardViewMode::classic;
    setStyleSheet(classic
                      ? lookSheet(QStringLiteral(
                          "QLineEdit { background: white; color: %dashboard.slate900%; border-radius: 8px; }"))
                      : lookSheet(QStringLiteral(
                          "QLineEdit { background: %dashboard.missionNight%; color: white; border-radius: 8px; }")));
}

#include "moc_numeric_entry_field.cpp"
