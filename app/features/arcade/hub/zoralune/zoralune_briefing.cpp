/*
 * Builds a row with the crew portrait on the left and the world's name above the objective on the
 * right. Everything is filled in once, in the constructor: the level selects the objective and the
 * language selects the wording of both texts.
 */
#include "features/arcade/hub/zoralune/zoralune_briefing.h"

#include "features/arcade/hub/zoralune/zoralune_crew_portrait.h"
#include "kit/ui/plain_label.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr QRgb kBriefingObjectiveInk = ArcadeColour::smoke;
} // namespace

ZoraluneBriefing::ZoraluneBriefing(const ZoraluneExpedition &expedition, int level, const QString &language,
                                   QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    m_portrait = new ZoraluneCrewPortrait(expedition.crew, kPortraitSize, this);
    row->addWidget(m_portrait, 0, Qt::AlignVCenter);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    m_world = plainLabel(expedition.worldName(language), this, QStringLiteral("briefing-world"));
    QFont worldFont = m_world->font();
    worldFont.setPixelSize(21);
    worldFont.setWeight(QFont::ExtraBold);
    m_world->setFont(worldFont);
    // The palette is copied, changed in one role and set back, so the label's other colours stay
    // as they were.
    QPalette worldInk = m_world->palette();
    worldInk.setColor(QPalette::WindowText, expedition.accent());
    m_world->setPalette(worldInk);

    m_objective = plainLabel(expedition.objective(level, language), this, QStringLiteral("briefing-objective"));
    QFont objectiveFont = m_objective->font();
    objectiveFont.setPixelSize(15);
    m_objective->setFont(objectiveFont);
    QPalette objectiveInk = m_objective->palette();
    objectiveInk.setColor(QPalette::WindowText, QColor::fromRgba(kBriefingObjectiveInk));
    m_objective->setPalette(objectiveInk);

    // Equal stretches above and below keep the two lines centred beside the portrait, however tall
    // the row gets.
    texts->addStretch(1);
    texts->addWidget(m_world);
    texts->addWidget(m_objective);
    texts->addStretch(1);
    // The stretch factor of 1 gives spare width to the texts, as the portrait has a fixed size.
    row->addLayout(texts, 1);
}

#include "moc_zoralune_briefing.cpp"
