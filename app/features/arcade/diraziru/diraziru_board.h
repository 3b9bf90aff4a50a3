#pragma once

#include "features/arcade/diraziru/diraziru_content.h"
#include "features/rewards/ledger/rewards/arcade_reward_summary.h"

#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class ArcadeCopy;
class DiraziruController;
class QGridLayout;
class QLabel;
class QVariantAnimation;

// A status or failure line the controller or the screen keeps in English, in `copy`'s language;
// any other line as it is.
QString wordMysteryLine(const QString &line, const ArcadeCopy &copy);

// The hidden word as letter tiles: tile width (W - 6(n - 1)) / n kept within 30..54, height 1.15
// times that, 6 apart and 8 between lines, centred, wrapping when the word does not fit.
class WordMysteryWordSlots : public QWidget
{
    Q_OBJECT
public:
    explicit WordMysteryWordSlots(const DiraziruController &controller, QWidget *parent = nullptr);

    static double tileWidthFor(int width, int count);
    // At the widget's current width.
    double tileWidth() const { return tileWidthFor(width(), int(m_tiles.size())); }
    int lineCount() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);

    QList<QLabel *> m_tiles;
    QList<bool> m_revealed;
};

// One key of the letter keyboard; its corner shows a check for a found letter and a cross for a
// tried one.
class WordMysteryKey : public QPushButton
{
    Q_OBJECT
public:
    enum class State { untried, found, tried };

    WordMysteryKey(const QString &letter, State state, bool enabled, QWidget *parent = nullptr);
    State state() const { return m_state; }
    const QString &letter() const { return m_letter; }
    // One letter needs little room: the style's button width would keep ten keys wider than the
    // keyboard and cut its last column. The keyboard takes fewer columns before keys get this narrow.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {20, 40}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_letter;
    State m_state;
};

// The letters a–z, then the word's other letters sorted; 10, 7, 6 or 5 columns by width.
class WordMysteryKeyboard : public QWidget
{
    Q_OBJECT
public:
    explicit WordMysteryKeyboard(DiraziruController &controller, QWidget *parent = nullptr);

    static QStringList keysFor(const QString &word);
    static int columnsFor(int width);
    int columns() const { return m_columns; }
    QList<WordMysteryKey *> keys() const { return m_keys; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int columns);

    QList<WordMysteryKey *> m_keys;
    QGridLayout *m_grid = nullptr;
    int m_columns = 0;
};

// The whole board of the word in play: the intro with the chances, the tiles and the keyboard.
// Wide from 900 logical pixels, compact below.
class DiraziruGameContent : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWideFrom = 900;

    DiraziruGameContent(DiraziruController &controller, int width, QWidget *parent = nullptr);

    bool wide() const { return m_wide; }
    WordMysteryWordSlots *wordSlots() const { return m_slots; }
    WordMysteryKeyboard *keyboard() const { return m_keyboard; }

private:
    QWidget *intro(DiraziruController &controller, QWidget *parent);
    QWidget *hearts(int wrong, QWidget *parent);
    QString contentLine(const DiraziruController &controller) const;

    bool m_wide = false;
    WordMysteryWordSlots *m_slots = nullptr;
    WordMysteryKeyboard *m_keyboard = nullptr;
};

// What the result card shows and does.
struct WordMysteryResultCardInputs
{
    ArcadeGameResult result;
    qint64 xp = 0;
    std::function<void()> onNext;
    std::function<void()> onFinish;
    std::optional<QString> message;
    std::function<void()> onRetryReport;
    std::function<QWidget *(QWidget *parent)> resultPanelBuilder;
    // The reward summary to show; the card makes its own when none is given.
    std::function<ArcadeRewardSummary *(const ArcadeRewardSummaryController::Arguments &)> rewardSummary;
    // Scale in from 88 % (never while reduced motion is on).
    bool animate = true;
};

// The end of a word: the word, the reward line, the chips and the way on.
class WordMysteryResultCard : public QWidget
{
    Q_OBJECT
public:
    explicit WordMysteryResultCard(WordMysteryResultCardInputs inputs, QWidget *parent = nullptr);

    // "+<n> XP" of a result that is neither practice nor newly rewarded.
    static int fallbackXp(const ArcadeGameResult &result);
    // Whole seconds, rounded up.
    static qint64 secondsOf(qint64 durationMs);
    bool scalingIn() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *rewardLine(WordMysteryResultCardInputs &inputs, QWidget *parent);

    QWidget *m_panel = nullptr;
    QVariantAnimation *m_scale = nullptr;
};
