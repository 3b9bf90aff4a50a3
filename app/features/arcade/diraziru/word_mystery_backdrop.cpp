/*
 * Wraps a page's content in the galaxy backdrop of one expedition, or lays it out plainly if that
 * expedition isn't found.
 */
#include "features/arcade/diraziru/word_mystery_backdrop.h"

#include "features/arcade/hub/zoralune/zoralune_expedition.h"
#include "features/arcade/hub/zoralune/zoralune_galaxy_backdrop.h"
#include "features/arcade/diraziru/word_mystery_widgets.h"

#include <QVBoxLayout>

WordMysteryBackdrop::WordMysteryBackdrop(QWidget *child, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("WordMysteryBackdrop"));
    setFont(wordMysteryFont(15, false, this));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const std::optional<ZoraluneExpedition> expedition = ZoraluneExpedition::find(kExpedition);
    // The galaxy receives the child itself, so this layout must not add it too. In the other
    // branch m_galaxy stays null, and callers of galaxy() have to check.
    if (expedition) {
        m_galaxy = new zoralune::ZoraluneBackdrop(child, *expedition, true, this);
        layout->addWidget(m_galaxy);
    } else if (child) {
        layout->addWidget(child);
    }
}

#include "moc_word_mystery_backdrop.cpp"
