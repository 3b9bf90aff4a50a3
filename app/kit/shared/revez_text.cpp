/*
 * Formats a fixed-point amount from its whole and remainder parts.
 */
#include "kit/shared/revez_text.h"

QString revezText(qint64 units)
{
    // Integer arithmetic: a double would round large balances.
    const bool negative = units < 0;
    // Subtracting as unsigned also gives the right magnitude for the smallest qint64, which has no
    // positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(units) : quint64(units);
    QString text = QString::number(magnitude / 1000);
    QString fraction = QStringLiteral("%1").arg(magnitude % 1000, 3, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return negative && text != QLatin1String("0") ? QLatin1Char('-') + text : text;
}
