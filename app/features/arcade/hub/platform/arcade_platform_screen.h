#pragma once

#include "features/arcade/hub/platform/arcade_platform_screen_state.h"
#include "features/arcade/hub/platform/models/skill_pack_definition.h"
#include "features/arcade/hub/platform/presentation/kid_game_library.h"
#include "kit/zori/zori_shell.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QWidget>

class ArcadeHubPages;
class ArcadeInterfaceLanguage;
class ArcadePlayerWatch;
class QAbstractButton;

// The Arcade hub: one player's games, checks, packs, statistics, wallet and store, in the full
// hub or inside the family screens' shell.
class ArcadePlatformScreen : public QWidget
{
    Q_OBJECT
public:
    // What the hub shows, by the first rule that matches.
    enum class Presentation { assignedPractice, openingPractice, openingContent, missionChoice, shell, full };

    explicit ArcadePlatformScreen(ArcadePlatformInputs inputs, QWidget *parent = nullptr);
    ~ArcadePlatformScreen() override;

    static constexpr int kMaxContentWidth = 1100;
    static inline const QString kGettingReady = QStringLiteral("Your Arcade is getting ready.");
    static inline const QString kPendingRewards = QStringLiteral("Reward confirmation pending. Connect to sync.");

    ArcadePlatformScreenState &state() const { return *m_state; }
    void setInputs(ArcadePlatformInputs inputs);
    Presentation presentation() const { return m_presentation; }
    // The shell's title for a page.
    static QString shellTitle(ArcadePlatformPage page, bool studentLibrary);
    // Which navigation entry a page highlights: 0 home, 1 play, 2 sets, 3 checks, 4 progress.
    static int navigationIndex(ArcadePlatformPage page);

    ZoriShell *shell() const { return m_shell; }
    KidGameLibrary *library() const { return m_library; }
    QScrollArea *pageScroll() const { return m_pageScroll; }
    QToolButton *messageButton() const { return m_messageButton; }
    QList<QAbstractButton *> navigation() const { return m_navigation; }
    ArcadeInterfaceLanguage *languageScope() const { return m_scope; }
    ArcadeLanguageButton *languageButton() const { return m_languageButton; }
    // The header, the own-record pages and the detail sheet.
    ArcadeHubPages *pages() const { return m_pages; }

Q_SIGNALS:
    // A library tile asked to open a game at the step chosen for the player.
    void gameRequested(const ArcadeGameDefinition &game, int step);
    // A levelled game's ladder, or a skill pack, was asked for.
    void levelsRequested(const ArcadeGameDefinition &game);
    void packRequested(const SkillPackDefinition &pack);

private:
    void redraw();
    Presentation choosePresentation() const;
    void build(Presentation presentation);
    QWidget *buildOpening(Presentation presentation);
    QWidget *buildFull();
    QWidget *pageContent(ArcadePlatformPage page);
    void updateShell();
    void updateFull();
    void updateLibrary();
    QString libraryLanguage() const;

    ArcadePlatformScreenState *m_state;
    ArcadePlayerWatch *m_watch = nullptr;
    ArcadeInterfaceLanguage *m_scope = nullptr;
    ArcadeHubPages *m_pages = nullptr;
    QStackedWidget *m_frame = nullptr;
    Presentation m_presentation = Presentation::full;
    bool m_built = false;
    QPointer<QWidget> m_root;
    QPointer<ZoriShell> m_shell;
    QPointer<KidGameLibrary> m_library;
    QPointer<QScrollArea> m_pageScroll;
    QPointer<QWidget> m_pageBody;
    std::optional<ArcadePlatformPage> m_shownPage;
    QPointer<QToolButton> m_messageButton;
    QPointer<QLabel> m_pendingLine;
    QPointer<QWidget> m_languageSlot;
    QPointer<ArcadeLanguageButton> m_languageButton;
    QPointer<QStackedWidget> m_body;
    QPointer<QLabel> m_openingStatus;
    QList<QAbstractButton *> m_navigation;
    std::optional<RevezWallet> m_backdropWallet;
};
