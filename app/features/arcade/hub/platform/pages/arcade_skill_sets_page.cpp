/*
 * Shows the skill packs as a column of panels below a heading, a refresh control and a link to the
 * school page. build() walks packOrder(), looks up each pack, and combines its texts with a count
 * worked out from the rounds in the hub's snapshot. Opening a pack or moving to the school page
 * goes through the hub state, so the page itself holds no data.
 */
#include "features/arcade/hub/platform/pages/arcade_skill_sets_page.h"

#include "features/arcade/hub/platform/arcade_hub_theme.h"
#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/pages/arcade_hub_widgets.h"
#include "features/arcade/hub/platform/presentation/arcade_symbols.h"
#include "features/arcade/hub/platform/services/skill_pack_progress_service.h"
#include "features/arcade/hub/platform/space_theme.h"
#include "kit/ui/plain_label.h"
#include "kit/shared/arcade/arcade_colours.h"
#include "kit/ui/look_sheet.h"

#include <QToolButton>
#include <QVBoxLayout>

ArcadeSkillSetsPage::ArcadeSkillSetsPage(ArcadePlatformScreenState &state, QWidget *parent)
    : ArcadeStatePage(state, QStringLiteral("hub-skill-sets"), parent)
{
    // Started once the base is constructed, because build() is an override that a base constructor
    // could not dispatch to.
    start();
}

// The order of this list is the order of the panels on the page. It is built on the first call and
// lives until the program ends, so the returned reference stays valid.
const QStringList &ArcadeSkillSetsPage::packOrder()
{
    static const QStringList order = {QStringLiteral("reading_booster"), QStringLiteral("memory_booster"),
                                      QStringLiteral("focus_booster"), QStringLiteral("spelling_booster"),
                                      QStringLiteral("maths_booster")};
    return order;
}

void ArcadeSkillSetsPage::build(QVBoxLayout *column)
{
    const ArcadeCopy copy = m_state.copy(this);
    column->addWidget(ArcadeHubWidgets::heading(copy.text(QStringLiteral("sets")), copy.text(QStringLiteral("setsIntro"))));
    column->addWidget(ArcadeHubWidgets::catalogueRefresh(copy), 0, Qt::AlignRight);
    auto *school = new QToolButton;
    school->setObjectName(QStringLiteral("hub-sets-school"));
    school->setText(QStringLiteral("Ready for School"));
    school->setAutoRaise(true);
    school->setStyleSheet(lookSheet(QString::fromLatin1(kArcadeTextButtonStyle)));
    connect(school, &QToolButton::clicked, this, [this] { m_state.go(ArcadePlatformPage::readyForSchool); });
    column->addWidget(school, 0, Qt::AlignLeft);

    // Before a snapshot exists the packs are still listed, with their progress worked out from an
    // empty list of rounds.
    const QList<ArcadeGameSession> rounds = m_state.snapshot() ? m_state.snapshot()->sessions() : QList<ArcadeGameSession>();
    for (const QString &id : packOrder()) {
        const std::optional<SkillPackDefinition> pack = skillPackById(id);
        // An id without a definition is skipped, so the page then has one panel fewer and the rest
        // keep their order.
        if (!pack)
            continue;
        auto *body = new QWidget;
        auto *inner = new QVBoxLayout(body);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(8);
        QLabel *title = plainLabel(copy.pack(*pack), body, QStringLiteral("hub-set-title"));
        title->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: 800;"));
        inner->addWidget(title);
        QLabel *summary = plainLabel(copy.packSummary(*pack), body, QStringLiteral("hub-set-summary"));
        summary->setStyleSheet(lookSheet(QStringLiteral("color: %arcade.lavender%;")));
        inner->addWidget(summary);
        // Only the size of the completed collection is needed here; it fills the "count"
        // placeholder of the translated text.
        const qsizetype completed = SkillPackProgressService::progress(*pack, rounds).completed().size();
        QLabel *status = plainLabel(copy.text(QStringLiteral("setSessions"), {{QStringLiteral("count"), completed}}) +
                                        QStringLiteral(" · ") + copy.text(QStringLiteral("available")),
                                    body, QStringLiteral("hub-set-status"));
        inner->addWidget(status);
        // The handler keeps its own copy, since `pack` is gone once this loop step ends.
        const SkillPackDefinition opened = *pack;
        auto *open = new SpaceButton(
            copy.text(QStringLiteral("openSet")), arcadeSymbolIcon(ArcadeSymbol::book, Qt::white),
            QColor::fromRgba(ArcadeColour::mint), 16,
            [this, opened] {
                // The button's enabled state below dates from the moment it was drawn, so busy is
                // asked again at the click. openPack is also tested, as it may not be set.
                if (!m_state.busy() && m_state.openPack)
                    m_state.openPack(opened);
            },
            body);
        open->setObjectName(QStringLiteral("hub-set-open"));
        open->setEnabled(!m_state.busy());
        inner->addWidget(open, 0, Qt::AlignLeft);
        // The finished body is handed to the panel, and the panel to the column. The pack id is
        // kept as a property, so each panel can be told apart although they share one object name.
        auto *panel = new SpacePanel(body);
        panel->setObjectName(QStringLiteral("hub-set"));
        panel->setProperty("packId", id);
        column->addWidget(panel);
    }
}
