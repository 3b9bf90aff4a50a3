#pragma once

#include "features/arcade/hub/platform/models/developmental_activity.h"
#include "features/arcade/hub/platform/models/player_catalogue_entry.h"
#include "features/arcade/hub/platform/presentation/arcade_language_button.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ArcadeInterfaceLanguage;
class KidGameTile;
class QAbstractButton;
class QScrollArea;
class QVBoxLayout;
class UpcomingLearningShowcase;
class ZoraluneJourney;

// The tiles of one section, laid out in as many columns as the width and text size allow.
class KidGameGrid : public QWidget
{
    Q_OBJECT
public:
    explicit KidGameGrid(QWidget *parent = nullptr);

    static constexpr int kSpacing = 16;
    static bool largeText(double scale) { return scale > 1.4; }
    static int columnsFor(int width, double scale);
    static double tileHeightFor(int width, int columns, double scale);

    void addTile(KidGameTile *tile);
    QList<KidGameTile *> tiles() const { return m_tiles; }
    int columns() const;
    double tileHeight() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    QList<KidGameTile *> m_tiles;
};

// The child's own view of the arcade: every game a child may play as a large tile grouped by
// skill section, filters by section or by a world tapped on the galaxy journey, the games still
// being built, and the showcase of learning to come.
class KidGameLibrary : public QWidget
{
    Q_OBJECT
public:
    using OpenGame = std::function<void(const ArcadeGameDefinition &)>;
    using LanguageChange = std::function<QCoro::Task<>(QString)>;

    KidGameLibrary(std::optional<QList<PlayerCatalogueEntry>> entries, QString language, OpenGame onOpenGame,
                   bool preparing = false, std::optional<QString> error = std::nullopt,
                   std::function<void()> onRetry = {}, std::optional<QString> journeyLearnerId = std::nullopt,
                   int journeyRevision = 0, LanguageChange onLanguageChanged = {}, QWidget *parent = nullptr);
    ~KidGameLibrary() override;

    static constexpr const char *kScrollKey = "kid-game-library";
    static constexpr const char *kComingSoonKey = "kid-coming-soon";
    // What the library remembers while the app runs (scroll position, the coming-soon list's
    // open state).
    static QHash<QString, QVariant> &pageMemory();

    // Later inputs from the owner; the section and world chosen stay.
    void setLanguage(const QString &language);
    void setPreparing(bool preparing);
    void setError(std::optional<QString> error, std::function<void()> onRetry);
    void setOnOpenGame(OpenGame onOpenGame);
    void setEntries(std::optional<QList<PlayerCatalogueEntry>> entries);
    void setJourneyRevision(int revision);
    // The learner whose journey card tops the library; none removes the card. A library built before
    // its hub knew the learner gets the card as soon as it does.
    void setJourneyLearnerId(const std::optional<QString> &learnerId, int revision);
    // Shows the language button while a change can be saved.
    void setOnLanguageChanged(LanguageChange onLanguageChanged);
    QWidget *languageRow() const { return m_languageRow; }
    ArcadeLanguageButton *languageButton() const { return m_languageButton; }

    // What is shown.
    QList<PlayerCatalogueEntry> shownEntries() const;
    QList<DevelopmentalSection> shownSections() const;
    QList<ArcadeGameDefinition> comingSoonGames() const;
    std::optional<DevelopmentalSection> section() const { return m_section; }
    std::optional<QString> worldFilter() const { return m_worldFilter; }

    QString language() const { return m_language; }
    ZoraluneJourney *journey() const { return m_journey; }
    QScrollArea *scrollArea() const { return m_scroll; }
    UpcomingLearningShowcase *showcase() const { return m_showcase; }
    QList<KidGameGrid *> grids() const;
    QList<KidGameTile *> tiles() const;
    // The open state of the coming-soon list.
    bool comingSoonOpen() const;

    // A world chosen on the journey: that section only, the section chip cleared.
    void openWorld(const QString &worldId);
    // Runs the language change; a failure shows a short message while the library is shown.
    void selectLanguage(const QString &code);

private:
    void rebuild();
    void placeLanguageButton();
    void buildHeader(QVBoxLayout *column);
    void buildSections(QVBoxLayout *column);
    void buildComingSoon(QVBoxLayout *column);
    void chooseSection(std::optional<DevelopmentalSection> section);
    static QCoro::Task<> runLanguageChange(QPointer<KidGameLibrary> library, LanguageChange change, QString code,
                                           QString message);

    QList<PlayerCatalogueEntry> m_entries;
    QString m_language;
    OpenGame m_onOpenGame;
    bool m_preparing;
    std::optional<QString> m_error;
    std::function<void()> m_onRetry;
    std::optional<QString> m_journeyLearnerId;
    LanguageChange m_onLanguageChanged;

    std::optional<DevelopmentalSection> m_section;
    std::optional<QString> m_worldFilter;

    ArcadeInterfaceLanguage *m_scope = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_languageRow = nullptr;
    QPointer<ArcadeLanguageButton> m_languageButton;
    ZoraluneJourney *m_journey = nullptr;
    QWidget *m_body = nullptr;
    UpcomingLearningShowcase *m_showcase = nullptr;
    std::optional<int> m_pendingScroll;
};
