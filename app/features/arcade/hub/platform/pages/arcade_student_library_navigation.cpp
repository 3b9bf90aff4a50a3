#include "features/arcade/hub/platform/pages/arcade_student_library_navigation.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_look.h"

#include <QHBoxLayout>
#include <QToolButton>

const QList<ArcadePlatformPage> &ArcadeStudentLibraryNavigation::pages()
{
    static const QList<ArcadePlatformPage> list = {ArcadePlatformPage::play, ArcadePlatformPage::skillPacks,
                                                   ArcadePlatformPage::assess, ArcadePlatformPage::stats,
                                                   ArcadePlatformPage::store};
    return list;
}

ArcadeStudentLibraryNavigation::ArcadeStudentLibraryNavigation(ArcadePlatformScreenState &state, QWidget *parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("hub-student-navigation"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    const ArcadeSymbol symbols[] = {ArcadeSymbol::play, ArcadeSymbol::upcoming, ArcadeSymbol::school,
                                    ArcadeSymbol::radar, ArcadeSymbol::grid};
    for (int i = 0; i < pages().size(); ++i) {
        auto *item = new QToolButton(this);
        item->setObjectName(QStringLiteral("hub-student-nav-") + arcadePlatformPageName(pages()[i]));
        item->setCheckable(true);
        item->setAutoRaise(true);
        item->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // The bar lies on the galaxy backdrop: light words, the chosen one filled, its symbol drawn
        // in the filled entry's text colour.
        item->setStyleSheet(arcadeBarButtonStyle());
        QIcon icon = arcadeSymbolIcon(symbols[i], Qt::white);
        icon.addPixmap(arcadeSymbolIcon(symbols[i], ZoriLook::theme().onAccent).pixmap(48, 48), QIcon::Normal, QIcon::On);
        item->setIcon(icon);
        const ArcadePlatformPage page = pages()[i];
        connect(item, &QToolButton::clicked, this, [this, page] {
            m_state.go(page);
            refresh();
        });
        row->addWidget(item, 1);
        m_items.append(item);
    }
    connect(&state, &ArcadePlatformScreenState::changed, this, &ArcadeStudentLibraryNavigation::refresh);
    refresh();
}

int ArcadeStudentLibraryNavigation::selected() const
{
    return std::max<int>(0, int(pages().indexOf(m_state.page())));
}

void ArcadeStudentLibraryNavigation::refresh()
{
    const ArcadeCopy copy = m_state.copy(this);
    const QString labels[] = {copy.text(QStringLiteral("play")),
                              copy.afrikaans() ? QStringLiteral("Vaardigheidspakke") : QStringLiteral("Skill Packs"),
                              copy.text(QStringLiteral("checks")), copy.text(QStringLiteral("progress")),
                              copy.afrikaans() ? QStringLiteral("Winkel") : QStringLiteral("Shop")};
    for (int i = 0; i < m_items.size(); ++i) {
        m_items[i]->setText(labels[i]);
        m_items[i]->setChecked(i == selected());
    }
}
