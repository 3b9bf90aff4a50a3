#pragma once

#include "features/arcade/memory/memory_progress_store.h"
#include "features/arcade/memory/memory_result.h"
#include "features/services/game_kit/rules/memory_level_config.h"

#include <QAbstractButton>
#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class MemoryAudioController;
class MemoryGameScreen;
struct MemoryGameScreenArguments;
class QGridLayout;
class QLabel;
class QScrollArea;

// The levels page's state and work without widgets: the progress read, the card-mode choice and
// the level after level loop. The page supplies how a game page is opened.
class MemoryLevelsPageController : public QObject
{
    Q_OBJECT

public:
    static const QString kCardModeFailed;

    // Opens the game page for a level in a card mode with the checkpoint it resumes, and gives
    // what the page closed with.
    using OpenScreen =
        std::function<QCoro::Task<QVariant>(int level, MemoryCardMode cardMode, std::optional<QVariantMap> checkpoint)>;

    MemoryLevelsPageController(std::optional<QString> studentSlug, bool localPracticeOnly, QObject *parent = nullptr);

    OpenScreen openScreen;

    // Makes the store once and reads it.
    void start();
    // The page is gone: nothing that finishes later changes anything.
    void dispose() { m_mounted = false; }

    QCoro::Task<> load();
    QCoro::Task<> openLevel(int level);
    QCoro::Task<> setCardMode(MemoryCardMode mode);

    const std::optional<MemoryProgressStore> &store() const { return m_store; }
    const MemoryProgressSnapshot &snapshot() const { return m_snapshot; }
    bool loading() const { return m_loading; }
    bool loadFailed() const { return m_loadFailed; }
    bool opening() const { return m_opening; }
    bool savingMode() const { return m_savingMode; }
    // Actions are withheld while a level is open or a card mode is being saved.
    bool actionsAllowed() const { return !m_opening && !m_savingMode; }
    // The level the play button opens: the current mode's saved board, else the highest unlocked
    // level, clamped to 1..20.
    int playLevel() const;
    bool continues() const;

Q_SIGNALS:
    void changed();
    void message(const QString &text);

private:
    std::optional<QString> m_studentSlug;
    bool m_localPracticeOnly;
    std::optional<MemoryProgressStore> m_store;
    MemoryProgressSnapshot m_snapshot;
    bool m_mounted = true;
    bool m_loading = true;
    bool m_loadFailed = false;
    bool m_opening = false;
    bool m_savingMode = false;
};

// The two-segment card choice, "Pictures" and "Letters"; disabled without a change action.
class MemoryCardModePicker : public QWidget
{
    Q_OBJECT

public:
    MemoryCardModePicker(MemoryCardMode selected, std::function<void(MemoryCardMode)> onChanged,
                         QWidget *parent = nullptr);

    MemoryCardMode selected() const { return m_selected; }
    QAbstractButton *segment(MemoryCardMode mode) const;

private:
    MemoryCardMode m_selected;
    QAbstractButton *m_pictures;
    QAbstractButton *m_letters;
};

// One level of the grid: locked, current or completed, with its badge and one line.
class LevelTile : public QAbstractButton
{
    Q_OBJECT

public:
    LevelTile(const MemoryLevelConfig &config, bool locked, bool current, std::optional<MemoryLevelStats> best,
              std::function<void()> onTap, bool compact, QWidget *parent = nullptr);

    int level() const { return m_level; }
    bool locked() const { return m_locked; }
    bool current() const { return m_current; }
    bool completed() const { return m_completed; }
    QString badge() const;
    QString line() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_level;
    bool m_locked;
    bool m_current;
    bool m_completed;
    bool m_compact;
    std::function<void()> m_onTap;
    QLabel *m_badge;
    QLabel *m_line;
};

// The loaded levels page: greeting, card choice, play button, figures and the grid of twenty
// levels.
class MemoryLevelsContent : public QWidget
{
    Q_OBJECT

public:
    MemoryLevelsContent(const MemoryProgressSnapshot &snapshot, const std::optional<QString> &playerName, int playLevel,
                        bool continues, std::function<void(int)> openLevel,
                        std::function<void(MemoryCardMode)> changeCardMode, bool compact, int pageWidth,
                        QWidget *parent = nullptr);

    // 2 below 360 points, 3 from 360, 4 from 520, 5 from 800.
    static int columnsFor(int width);
    int columns() const { return m_columns; }
    QList<LevelTile *> tiles() const { return m_tiles; }
    // The grid follows the page's width.
    void setPageWidth(int width) { arrange(columnsFor(width)); }

private:
    void arrange(int columns);

    QGridLayout *m_grid;
    QList<LevelTile *> m_tiles;
    int m_columns = 0;
};

// The memory match game's home: the learner's twenty levels, the card choice, and each level
// opened in the game page, level after level.
class MemoryLevelsPage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QVariant studentSlug READ studentSlugValue CONSTANT)
    Q_PROPERTY(QVariant playerName READ playerNameValue CONSTANT)
public:
    // Given the game page about to open, the page to show instead (null: the game page itself).
    using GameScreenWrapper = std::function<QWidget *(MemoryGameScreen *screen)>;
    using OnCompleted = std::function<QCoro::Task<>(MemoryResult result, QString sessionId, MemoryCardMode cardMode)>;

    MemoryLevelsPage(std::optional<QString> studentSlug, std::optional<QString> playerName,
                     bool localPracticeOnly = false, GameScreenWrapper gameScreenWrapper = {},
                     OnCompleted onCompleted = {}, QWidget *parent = nullptr);
    ~MemoryLevelsPage() override;

    const std::optional<QString> &studentSlug() const { return m_studentSlug; }
    const std::optional<QString> &playerName() const { return m_playerName; }
    // The route's arguments; their "language" chooses Afrikaans games.
    void setRouteArguments(const QVariant &arguments) { m_routeArguments = arguments; }
    bool afrikaans() const;

    MemoryLevelsPageController *controller() const { return m_controller; }
    MemoryAudioController *audio() const { return m_audio; }
    MemoryLevelsContent *content() const { return m_content; }
    // Tests: adjusts every game page's arguments before it is built.
    void setScreenArgumentsForTesting(std::function<void(MemoryGameScreenArguments &)> adjust)
    {
        m_adjustArguments = std::move(adjust);
    }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QVariant studentSlugValue() const { return m_studentSlug ? QVariant::fromValue(*m_studentSlug) : QVariant(); }
    QVariant playerNameValue() const { return m_playerName ? QVariant::fromValue(*m_playerName) : QVariant(); }
    QCoro::Task<> startAudio();
    QCoro::Task<> exit();
    QCoro::Task<QVariant> pushScreen(int level, MemoryCardMode cardMode, std::optional<QVariantMap> checkpoint);
    void lifecycle(Qt::ApplicationState state);
    void rebuild();

    std::optional<QString> m_studentSlug;
    std::optional<QString> m_playerName;
    bool m_localPracticeOnly;
    GameScreenWrapper m_wrapper;
    OnCompleted m_onCompleted;
    QVariant m_routeArguments;
    std::function<void(MemoryGameScreenArguments &)> m_adjustArguments;
    MemoryLevelsPageController *m_controller;
    MemoryAudioController *m_audio;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    MemoryLevelsContent *m_content = nullptr;
    bool m_started = false;
    bool m_exiting = false;
    bool m_compact = false;
};
