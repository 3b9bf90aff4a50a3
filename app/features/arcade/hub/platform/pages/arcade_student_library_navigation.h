#pragma once

#include "features/arcade/hub/platform/arcade_platform_page.h"

#include <QList>
#include <QWidget>

class ArcadePlatformScreenState;
class QToolButton;

// The bottom bar of a learner's student library: Play, Skill Packs, Skill Checks, My Progress and
// Shop. The current page's item is selected, the first when the page is none of them.
class ArcadeStudentLibraryNavigation : public QWidget
{
    Q_OBJECT
public:
    explicit ArcadeStudentLibraryNavigation(ArcadePlatformScreenState &state, QWidget *parent = nullptr);

    static const QList<ArcadePlatformPage> &pages();
    QList<QToolButton *> items() const { return m_items; }
    int selected() const;
    void refresh();

private:
    ArcadePlatformScreenState &m_state;
    QList<QToolButton *> m_items;
};
