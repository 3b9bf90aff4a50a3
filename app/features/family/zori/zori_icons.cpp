#include "features/family/zori/zori_icons.h"

#include <QFile>

QIcon zoriIcon(const QString &name)
{
    const QString path = QStringLiteral(":/assets/images/icons/%1.svg").arg(name);
    return QFile::exists(path) ? QIcon(path) : QIcon();
}
