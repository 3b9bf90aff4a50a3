#pragma once

#include "core/timer_factory.h"
#include "kit/zori/zori_colours.h"

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <optional>

class ClampedLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

// Keeps at most one card of a page open. A toggle also keeps the tapped card's top edge where it
// was on screen while the page's heights animate: after the next paint and then on every 16 ms frame
// until the keeping time (ZoriLook::motion of 220 ms) has passed, the list around the card jumps by
// the card's drift.
class ZoriCardGroup : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFrame{16};

    explicit ZoriCardGroup(QObject *parent = nullptr);
    ~ZoriCardGroup() override;

    std::optional<QString> openId() const { return m_openId; }
    bool isOpen(const QString &id) const { return m_openId && *m_openId == id; }
    int generation() const { return m_generation; }
    bool closed() const { return m_closed; }

    // Opens `id` (closing any other) or closes it when it is the open card. `card` is the tapped card
    // on screen, used to find it and the scrolling list around it.
    void toggle(const QString &id, QWidget *card);
    // Closes the open card, if any, and stops a keeping under way.
    void collapse();
    // Ends the group: no more notices, and a keeping under way does nothing more.
    void dispose();

    // The timers of the keeping frames (tests: a manual clock); null: the system's.
    void setTimerFactory(TimerFactory *timers) { m_timers = timers; }
    // How many keeping frames ran, and whether one is scheduled.
    int keepingFrames() const { return m_frames; }
    bool keeping() const { return m_timer != nullptr; }

Q_SIGNALS:
    void changed();

private:
    struct Keeping
    {
        int generation = 0;
        QPointer<QWidget> card;
        QPointer<QScrollArea> area;
        std::optional<int> top;
        std::chrono::microseconds keepFor{0};
        std::optional<std::chrono::microseconds> deadline;
    };

    TimerFactory &timers() const;
    void preserve();
    void stop();

    std::optional<QString> m_openId;
    int m_generation = 0;
    bool m_closed = false;
    TimerFactory *m_timers = nullptr;
    TimerHandle m_timer;
    Keeping m_keeping;
    int m_frames = 0;
};

// The header of an expandable card: one button, announced as "<title>, expand" or
// "<title>, collapse" with its expanded state.
class ZoriCardHeader : public QAbstractButton
{
    Q_OBJECT
public:
    explicit ZoriCardHeader(QWidget *parent = nullptr);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded) { m_expanded = expanded; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_expanded = false;
};

// A card that opens in place to show its body, one at a time through its group.
class ZoriExpandableCard : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString status;
        QIcon icon;
        QColor accent = QColor::fromRgba(ZoriColour::accent);
        QPushButton *primaryAction = nullptr;
        QWidget *picture = nullptr;
        bool kidMode = false;
    };

    ZoriExpandableCard(const QString &id, const QString &title, QWidget *body, ZoriCardGroup *group, Options options,
                       QWidget *parent = nullptr);

    QString id() const { return m_id; }
    bool isOpen() const;
    ZoriCardHeader *header() const { return m_header; }
    QToolButton *toggleButton() const { return m_toggle; }
    QWidget *bodyRegion() const { return m_region; }
    QWidget *body() const { return m_body; }
    QWidget *iconBadge() const { return m_iconBadge; }
    // The body region's present height.
    int regionHeight() const;

private:
    void sync(bool animate);
    int bodyHeight() const;

    QString m_id;
    QString m_title;
    QPointer<ZoriCardGroup> m_group;
    Options m_options;
    ZoriCardHeader *m_header;
    QToolButton *m_toggle;
    QWidget *m_iconBadge = nullptr;
    QWidget *m_region;
    QWidget *m_body;
    QVariantAnimation *m_animation;
    bool m_shownOpen = false;
};
