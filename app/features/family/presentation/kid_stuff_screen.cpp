/*
 * Shows the totals and notices of the "My stuff" page from a controller that it creates and owns.
 * The controller's changed signal leads to render(), which rewrites every text and state from
 * scratch, so no part of the page has to be updated separately. The constructor builds the
 * widgets, connects the signal, draws once and then starts the first refresh.
 */
#include "features/family/presentation/kid_stuff_screen.h"

#include "core/error_zone.h"
#include "features/family/presentation/kid_appearance_controller.h"
#include "features/family/presentation/kid_stuff_controller.h"
#include "features/family/presentation/kit/family_v3_copy.h"
#include "features/family/presentation/kit/family_views.h"

#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace {
// The label has no parent yet; it gets one when the frame adds it to its column.
QLabel *stuffLabel(const QString &name)
{
    auto *label = new QLabel;
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}
} // namespace

KidStuffScreen::KidStuffScreen(PlayerRepository client, std::optional<QString> arcadeId,
                               std::optional<QString> rewardPlayerId, QWidget *parent)
    : QWidget(parent), m_client(std::move(client)), m_arcadeId(std::move(arcadeId)),
      m_rewardPlayerId(std::move(rewardPlayerId))
{
    setObjectName(QStringLiteral("KidStuffScreen"));
    m_refresh = new QPushButton;
    m_refresh->setObjectName(QStringLiteral("refreshMyStuff"));
    connect(m_refresh, &QPushButton::clicked, this, &KidStuffScreen::refresh);
    m_counts = stuffLabel(QStringLiteral("myStuffCounts"));
    m_arcadeNotice = stuffLabel(QStringLiteral("arcadeNotice"));
    m_achievementNotice = stuffLabel(QStringLiteral("achievementNotice"));
    m_collectionNotice = stuffLabel(QStringLiteral("collectionNotice"));
    // The frame must take the labels before the first render: showing a label that has no parent
    // would open it as a window of its own.
    auto *frame = new FamilyLiveFrame(text("My stuff", "My goed"),
                                      {m_refresh, m_counts, m_arcadeNotice, m_achievementNotice, m_collectionNotice}, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
    // Connected before refresh(), which signals at once when it starts; that signal disables the
    // button while the reads run.
    connect(&controller(), &KidStuffController::changed, this, &KidStuffScreen::render);
    render();
    refresh();
}

KidStuffScreen::~KidStuffScreen()
{
    // The controller is a child object and would be deleted only later, in the base destructor.
    // Disposing of it here cuts its connections while this page still exists.
    if (m_controller)
        m_controller->dispose();
}

KidStuffController &KidStuffScreen::controller()
{
    if (!m_controller)
        m_controller = new KidStuffController(m_arcadeId, m_rewardPlayerId, this);
    return *m_controller;
}

QString KidStuffScreen::text(const char *english, const char *afrikaans) const
{
    return QString::fromUtf8(FamilyV3Copy::of(this).isAfrikaans() ? afrikaans : english);
}

void KidStuffScreen::refresh()
{
    // The controller ignores the call while a refresh is running, so pressing again starts no
    // second read.
    ErrorZone::launch(controller().refresh(), this);
}

void KidStuffScreen::render()
{
    KidStuffController &stuff = controller();
    const bool current = stuff.current();
    // Null when the session has moved on or no reward player id was given; the account figures and
    // both account notices then drop out.
    const KidAppearanceController *look = current ? stuff.appearance() : nullptr;
    // A set, so an achievement found in both sources counts once: a, b from the account and b, c
    // from the arcade make 3.
    QSet<QString> achievements;
    if (look && look->account()) {
        const QStringList earned = look->account()->achievements();
        achievements.unite(QSet<QString>(earned.cbegin(), earned.cend()));
    }
    if (current && stuff.arcade())
        achievements.unite(stuff.arcade()->achievements());
    const qsizetype collected = look && look->wallet() ? look->wallet()->purchases.size() : 0;

    m_refresh->setText(text("Refresh my stuff", "Verfris my goed"));
    m_refresh->setEnabled(current && !stuff.refreshing());
    m_counts->setText(text("Achievements: %1 · Collected: %2", "Prestasies: %1 · Versamel: %2")
                          .arg(achievements.size())
                          .arg(collected));
    m_arcadeNotice->setText(text("Could not refresh Arcade discoveries. Try again.",
                                 "Kon nie Arcade-ontdekkings verfris nie. Probeer weer."));
    m_arcadeNotice->setVisible(current && stuff.arcadeFailed());
    // Held back during a refresh, so the notices don't appear while an answer is still awaited.
    const bool unconfirmed = look && !look->confirmed() && !stuff.refreshing();
    // The wording depends on whether an earlier account is at hand to show. It is set even when
    // the notice stays hidden.
    m_achievementNotice->setText(look && look->account()
                                     ? text("Showing last confirmed Kestrova achievements.",
                                            "Wys laas bevestigde Kestrova-prestasies.")
                                     : text("Connect to load your Kestrova achievements.",
                                            "Koppel om jou Kestrova-prestasies te laai."));
    m_achievementNotice->setVisible(unconfirmed);
    m_collectionNotice->setText(look && look->wallet()
                                    ? text("Last confirmed collection · connect to refresh",
                                           "Laas bevestigde versameling · koppel om te verfris")
                                    : text("Connect to load your Revez collection.",
                                           "Koppel om jou Revez-versameling te laai."));
    m_collectionNotice->setVisible(unconfirmed);
}
