#pragma once

#include <QString>

// `text` for a button or tick box as it is written: Qt reads a lone "&" as the mark of a shortcut
// key (drawn as an underline), so each one is doubled.
inline QString literalAmpersands(QString text)
{
    return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}
