#pragma once

#include "features/arcade/hub/platform/data/arcade_game_definition.h"
#include "features/arcade/hub/platform/models/developmental_activity.h"
#include "features/arcade/hub/platform/models/player_catalogue_entry.h"
#include "features/arcade/hub/platform/presentation/arcade_copy.h"
#include "kit/shared/arcade/arcade_colours.h"

#include <QColor>
#include <QFrame>
#include <QHash>
#include <QIcon>
#include <QLayout>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

// What a game card needs from the hub: the text table, the chosen section (which names a game
// listed outside its own section), whether a launch or purchase runs, and the hub's open action.
struct ArcadeCardContext
{
    ArcadeCopy copy;
    std::optional<DevelopmentalSection> section;
    bool busy = false;
    std::function<void(const ArcadeGameDefinition &)> open;
};

// One game as a rounded card: the category tile with its mark, the title, a two-line summary and
// the play time. A tap opens the game unless the hub is busy.
class ArcadeGameCard : public QFrame
{
    Q_OBJECT
public:
    static constexpr QRgb kFill = ArcadeColour::tile;
    static constexpr QRgb kLavender = ArcadeColour::lavender;
    static constexpr QRgb kMint = ArcadeColour::mint;

    ArcadeGameCard(const ArcadeGameDefinition &game, const ArcadeCardContext &context,
                   const std::optional<QString> &reason = std::nullopt, QWidget *parent = nullptr);

    const ArcadeGameDefinition &game() const { return m_game; }
    QString titleText() const;
    QString summaryText() const;
    QString footText() const;
    // "Soon", "NEW" or empty.
    QString markText() const;
    bool reacts() const { return !m_busy && bool(m_open); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    ArcadeGameDefinition m_game;
    bool m_busy;
    std::function<void(const ArcadeGameDefinition &)> m_open;
    QLabel *m_title = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_foot = nullptr;
    QLabel *m_mark = nullptr;
};

// Lays cards out in columns that follow the width: 3 at 750 or more, 2 at 460 or more, else 1,
// with 12 between cards both ways; a row is as tall as its tallest card.
class ArcadeCardGridLayout : public QLayout
{
public:
    static constexpr int kGap = 12;

    explicit ArcadeCardGridLayout(QWidget *parent = nullptr);
    ~ArcadeCardGridLayout() override;

    static int columnsFor(int width);
    static int cardWidth(int width, int columns);

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
};

// The hub's shared page elements.
namespace ArcadeHubWidgets {

// A large extra-bold title; with `action`, a small text button after it that runs `onAction`.
QWidget *sectionTitle(const QString &title, const std::optional<QString> &action = std::nullopt,
                      std::function<void()> onAction = {});
// A panel holding `message` in muted lavender.
QWidget *empty(const QString &message);
// `text` small and extra bold in `colour`, on `colour` at 12 %.
QLabel *pill(const QString &text, const QColor &colour);
// A flat mint text button, with `icon` before the text when given, that runs `onClick`.
QToolButton *textLink(const QString &text, const QString &objectName, std::function<void()> onClick,
                      const QIcon &icon = QIcon());
// The refresh control of the published catalogue; there is none to refresh, so it stays disabled.
QToolButton *catalogueRefresh(const ArcadeCopy &copy);
QString catalogueRefreshText(const ArcadeCopy &copy);
// A page heading: the title large and extra bold over its subtitle.
QWidget *heading(const QString &title, const QString &subtitle);
// Takes every widget out of `layout` and deletes it once control returns to the event loop.
void clear(QLayout *layout);

QWidget *gameGrid(const QList<ArcadeGameDefinition> &games, const ArcadeCardContext &context);
// Each entry shown by the card of its built-in game.
QWidget *mergedGrid(const QList<PlayerCatalogueEntry> &entries, const ArcadeCardContext &context);

// A horizontal row of cards 210 wide, 12 apart; `reasons` replaces a game's summary line by id.
QWidget *rail(const QList<ArcadeGameDefinition> &games, const ArcadeCardContext &context,
              const QHash<QString, QString> &reasons = {}, double textScale = 1.0);
constexpr int kRailCardWidth = 210;
// 222 times the text scale held within 1.0 to 2.5.
int railHeight(double textScale);

} // namespace ArcadeHubWidgets
