#pragma once

#include <QIcon>
#include <QString>

// The program's own icon for `name`: a file of :/assets/images/icons/ ("print", "share", …) or one of
// the desktop's usual icon names that the program also draws ("document-print", "edit-delete", …),
// mapped onto those files. The program ships every icon it draws (no desktop icon theme is
// installed with it); an unknown name gives a null icon and a warning.
QIcon programIcon(const QString &name);
