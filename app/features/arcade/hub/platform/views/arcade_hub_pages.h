#pragma once

#include "features/arcade/hub/platform/arcade_platform_page.h"
#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/arcade_achievement.h"
#include "features/arcade/hub/platform/models/arcade_platform_snapshot.h"
#include "features/arcade/hub/platform/models/arcade_skill_insights_report.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "kit/ui/kestrova_header.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ArcadeDetailedStats;
class ArcadePlatformScreenState;
class OverlaySheet;
class QAction;
class QWidget;

// The hub's frame and its own-record pages: the header with its menu, the title block, the
// "For parents" page with the summary and the way to professional support, "My Revez", the badges,
// "My Skills", and the detail sheet of a game. Pages are built from the hub state on each call.
class ArcadeHubPages : public QObject
{
    Q_OBJECT
public:
    static inline const QString kAskGuardian =
        QStringLiteral("Ask your guardian to manage your collection, purchases or account.");
    static inline const QString kUnknownRevez =
        QStringLiteral("Confirmed lifetime Revez appears when your rewards account is available.");
    static inline const QString kConsent =
        QStringLiteral("I am the parent or authorised adult and agree to prepare this learner’s summary.");
    static constexpr qint64 kRevezBadgeUnits = 1000000;

    // `host` is the hub widget the dialogs, sheets and navigation start from.
    ArcadePlatformScreenState *state() const { return m_state; }
    ArcadeHubPages(ArcadePlatformScreenState *state, QWidget *host);

    // The hub's launch: a levelled game's ladder, a game at a step, a skill pack.
    std::function<void(const ArcadeGameDefinition &)> openLevels;
    std::function<void(const ArcadeGameDefinition &, int)> launch;
    std::function<void(const SkillPackDefinition &)> openPack;
    // The section the play page reads game titles in, if one is chosen.
    std::function<std::optional<DevelopmentalSection>()> section;

    // The full hub's header row; refreshHeader() follows the state (restricted, language).
    QWidget *header(QWidget *parent);
    void refreshHeader();
    QToolButton *storeButton() const { return m_store; }
    QToolButton *menuButton() const { return m_menu; }
    KestrovaHeader *kestrovaHeader() const { return m_header; }

    // The title block every page opens with.
    static QWidget *title(const QString &title, const QString &subtitle, QWidget *parent = nullptr);

    // The pages this class builds: skills, achievements, revez and support.
    static bool builds(ArcadePlatformPage page);
    QWidget *content(ArcadePlatformPage page);
    // True when the state moved in a way the built page shows; cleared by content().
    bool stale() const;

    QWidget *support();
    QWidget *revez();
    QWidget *achievements();
    QWidget *skills();
    QWidget *badgeTile(const ArcadeAchievementProgress &progress, QWidget *parent = nullptr) const;

    QSet<QString> earnedAchievements() const;
    QList<ArcadeAchievementProgress> badgeProgress() const;
    // Recomputed only when the snapshot differs from the one it was computed from.
    const ArcadeSkillInsightsReport &insights();

    void requestProfessionalSupport();
    void parentHandoff();
    void prepareSummary();
    QCoro::Task<> detail(ArcadeGameDefinition game);

private:
    // What a built page shows of the state.
    struct Shown
    {
        QString language;
        bool restricted = false;
        bool locked = false;
        bool busy = false;
        std::optional<ArcadePlatformSnapshot> snapshot;
        QStringList wallet;
        bool operator==(const Shown &) const = default;
    };
    Shown shown() const;
    std::optional<qint64> confirmedRevezUnits() const;
    bool parentActions() const;
    void openSheet(const ArcadeGameDefinition &game, int step, int generation);

    ArcadePlatformScreenState *m_state;
    QPointer<QWidget> m_host;
    QPointer<KestrovaHeader> m_header;
    QPointer<QWidget> m_headerSlot;
    QPointer<QToolButton> m_store;
    QPointer<QToolButton> m_menu;
    QPointer<QAction> m_parentsEntry;
    std::optional<QString> m_headerSubtitle;
    std::optional<ArcadePlatformSnapshot> m_insightsSnapshot;
    std::optional<ArcadeSkillInsightsReport> m_insights;
    std::optional<Shown> m_built;
    // Kept from one build of the parents' page to the next, so its choices outlive a new snapshot.
    QPointer<ArcadeDetailedStats> m_detailedStats;
};
