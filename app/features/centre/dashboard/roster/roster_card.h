#pragma once

#include "features/centre/dashboard/roster/domain/roster_view_cache.h"
#include "features/centre/dashboard/roster/roster_view_mode.h"
#include "features/centre/dashboard/timetable/timetable_models.h"
#include "features/help/support/coachmark_runner.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QColor>
#include <QDateTime>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class RoundDropTarget;

// One teaching space's roster day: the header with the day and session navigation, the three drop
// bins and the slots with their learner pills. It keeps no roster state: it is built from its
// inputs and reports every action through them.
class RosterCard : public QWidget
{
    Q_OBJECT
public:
    struct Inputs
    {
        QList<QDateTime> slotStarts;
        // Minutes of the slot at an index.
        std::function<qint64(int)> slotLengthMinutes;
        QList<TimetableSpecialSession> specialSessions;
        QColor spaceColour = QColor::fromRgba(DashboardColour::spacePurple);
        int capacity = 10;
        int currentSlotIndex = -1;
        RosterSlotAssignments assignments;
        bool loading = false;
        // In English: the day chip reads its weekday from it.
        QString dayCaption;
        // The caption in a language ("af" or "en"), shown as the day chip's tooltip.
        std::function<QString(const QString &)> dayCaptionIn;
        bool viewingToday = false;
        std::function<QString(const QDateTime &)> clockLabel;
        // The pill of one learner row in one slot.
        std::function<QWidget *(const QVariantMap &, int)> pillBuilder;
        bool selectionMode = false;
        int selectedCount = 0;
        std::function<void()> onPickDay;
        std::function<void()> onToday;
        std::function<void()> onPreviousDay;
        std::function<void()> onNextDay;
        bool spaceLinked = false;
        QColor spaceAccent = QColor::fromRgba(DashboardColour::spacePurple);
        QString spaceLabel = QStringLiteral("Space");
        std::function<void()> onOpenSpaceLink;
        RosterViewMode viewMode = RosterViewMode::day;
        std::function<void(RosterViewMode)> onSetViewMode;
        int sessionFocus = -1;
        std::function<void()> onPreviousSession;
        std::function<void()> onNextSession;
        std::function<void()> onCurrentSession;
        std::function<void(int)> onAddToSlot;
        std::function<void(int)> onSetSlotSession;
        // (learner id, from slot, to slot)
        std::function<void(const QString &, int, int)> onMoveStudent;
        // (learner id, from slot)
        std::function<void(const QString &, int)> onRemoveByDrag;
        // (from slot, learner id)
        std::function<void(int, const QString &)> onCatchUpDrop;
        std::function<void(int, const QString &)> onHomeDrop;
        std::function<void()> onCatchUpSelected;
        std::function<void()> onHomeSelected;
        std::function<void()> onRemoveSelected;
        std::function<quint32(const QString &)> tone;
        std::function<std::optional<ClassSessionSummary>(int)> sessionForSlot;
        // The learners a slot holds now, for a drop onto a card drawn earlier; none: as drawn.
        std::function<int(int)> liveSlotCount;
        // Taken over by the card; either may be null.
        QWidget *headerControls = nullptr;
        QWidget *headerCaption = nullptr;
        std::shared_ptr<RosterScrollMemory> scroll;
        // The day chip, the "Space" chip, the slot area, the row of bins, the three bins and the
        // highlighted slot card.
        CoachmarkTarget dayPickerAnchor;
        CoachmarkTarget spaceButtonAnchor;
        CoachmarkTarget slotAreaAnchor;
        CoachmarkTarget binsRowAnchor;
        CoachmarkTarget catchupBinAnchor;
        CoachmarkTarget homeBinAnchor;
        CoachmarkTarget removeBinAnchor;
        CoachmarkTarget highlightedSlotAnchor;
    };

    // One row of the day list: a slot, or a special session (no slot index) where it falls.
    struct DisplayRow
    {
        int slotIndex = -1;
        QDateTime start;
        qint64 minutes = 0;
        std::optional<TimetableSpecialSession> special;
    };

    static constexpr int kCompactBelowWidth = 600;
    static constexpr int kDayButtonSide = 52;
    static constexpr int kBlankUnderBin = 28;

    explicit RosterCard(Inputs inputs, QWidget *parent = nullptr);

    const Inputs &inputs() const { return m_inputs; }

    // A drop's learner id ("slug" as text) and source slot ("from" as an integer or integer
    // text); none when the id is empty or the slot is not an integer.
    static std::optional<std::pair<QString, int>> readDrop(const QVariantMap &payload);
    // "Monday" for a label such as "Mon, 05/01/2026 • Room 1 • Week 2"; "Day" for a blank one.
    static QString primaryDayLabel(const QString &dayLabel);
    // The slots the session view walks through: those with learners or a class session, else
    // every slot.
    QList<int> sessionSlotIndices() const;
    // The slot the session view shows.
    int shownSessionSlot() const;
    // The start and end clock labels of a slot; "No session" outside the day.
    QString slotRangeLabel(int index) const;

    // The day list's rows: the slots and the special sessions that fall on the first slot's
    // date, by start, a special session first at an equal start; none without slots.
    QList<DisplayRow> buildDisplayRows() const;
    // "H:MM" or "HH:MM" with a valid hour and minute, on `date`; none otherwise.
    static std::optional<QDateTime> specialSessionStart(const TimetableSpecialSession &session, const QDate &date);
    // "afrikaans-home" → "Afrikaans Home"; "Language" when empty.
    static QString formatSessionLanguage(const QString &language);
    // As the language, with words of up to three letters in capitals: "gr-2a" → "GR 2A"; "Level"
    // when empty.
    static QString formatSessionLevel(const QString &level);
    // "name • code • language • level".
    static QString sessionTagText(const ClassSessionSummary &session);
    // Low power, or a list of 8 rows or more: cards drop gradients, glows and blur.
    static bool preferFastScrollEffects(int rowCount);

    // The clock moved: only the current-slot mark follows.
    void setCurrentSlotIndex(int index);
    int currentSlotIndex() const { return m_inputs.currentSlotIndex; }

    RoundDropTarget *catchupBin() const { return m_catchupBin; }
    RoundDropTarget *homeBin() const { return m_homeBin; }
    RoundDropTarget *removeBin() const { return m_removeBin; }
    QScrollArea *slotScroll() const { return m_slotScroll; }
    QWidget *loadingVeil() const { return m_veil; }
    // The slot cards shown, in order.
    QList<QWidget *> slotCards() const;
    QWidget *slotCard(int slotIndex) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *buildHeader(bool compact);
    QWidget *buildViewModeToggle();
    QWidget *buildSessionNavigator();
    QWidget *buildDropBins();
    QWidget *buildSlots();
    QWidget *buildSlotCard(int index, bool fast);
    QWidget *buildBreakCard(const DisplayRow &row, bool fast);
    QWidget *buildSessionView();
    QWidget *buildSessionTag(const ClassSessionSummary &session, QWidget *parent) const;
    // The pills of the slot's learners, wrapped.
    QWidget *buildSlotPills(int index, const QList<QVariantMap> &rows, QWidget *parent);
    QWidget *buildSlotButtons(int index, int count, const std::optional<ClassSessionSummary> &session, QWidget *parent);
    QColor slotColour(int index, const std::optional<ClassSessionSummary> &session) const;
    // Black or white, whichever reads on the slot's card.
    QColor slotInk(int index, const std::optional<ClassSessionSummary> &session) const;
    void buildBody();
    void placeVeil();
    qint64 lengthOf(int index) const;
    QString clock(const QDateTime &time) const;
    // `key` of the centre tabs' copy table in the language the card reads.
    QString copy(const QString &key, const QList<QPair<QString, QString>> &values = {}) const;

    Inputs m_inputs;
    bool m_compact = false;
    bool m_built = false;
    QWidget *m_body = nullptr;
    QScrollArea *m_upperScroll = nullptr;
    QScrollArea *m_slotScroll = nullptr;
    QWidget *m_veil = nullptr;
    RoundDropTarget *m_catchupBin = nullptr;
    RoundDropTarget *m_homeBin = nullptr;
    RoundDropTarget *m_removeBin = nullptr;
    QList<QPointer<QWidget>> m_slotCards;
};

// One slot of the roster: takes a learner dropped from another slot when it has room.
class RosterSlotCard : public QFrame
{
    Q_OBJECT
public:
    RosterSlotCard(int slotIndex, int count, int capacity, std::function<void(const QString &, int, int)> onMove,
                   QWidget *parent = nullptr);

    int slotIndex() const { return m_slotIndex; }
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current);
    QWidget *currentMark() const { return m_currentMark; }
    void setCurrentMark(QWidget *mark);
    bool dropHovering() const { return m_hovering; }
    // The card's colour; with fast effects no gradient or glow.
    void setLook(const QColor &colour, bool fastEffects);
    void setLiveCount(std::function<int(int)> liveCount) { m_liveCount = std::move(liveCount); }

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool accepts(const QVariantMap &payload) const;

    int m_slotIndex;
    int m_count;
    int m_capacity;
    std::function<void(const QString &, int, int)> m_onMove;
    std::function<int(int)> m_liveCount;
    QColor m_colour;
    bool m_fastEffects = false;
    QWidget *m_currentMark = nullptr;
    bool m_current = false;
    bool m_hovering = false;
};

// A learner pill of a slot: outside selection mode it can be dragged onto another slot or a bin;
// in selection mode a click toggles the learner.
class RosterPillHolder : public QWidget
{
    Q_OBJECT
public:
    // `pill` is taken over. An empty `onToggle` makes the holder draggable with `payload`.
    RosterPillHolder(QWidget *pill, QVariantMap payload, std::function<void()> onToggle, QWidget *parent = nullptr);

    QWidget *pill() const { return m_pill; }
    const QVariantMap &dragPayload() const { return m_payload; }
    // The picture a drag carries; without one, the pill itself at 90 %.
    void setDragImage(std::function<QPixmap()> image) { m_dragImage = std::move(image); }
    // A rounded chip with the learner's avatar (28) and name, at 90 % opacity.
    static QPixmap learnerDragChip(const QString &playerKey, const std::optional<QString> &avatar, const QString &name);
    bool isDraggable() const { return !m_onToggle; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void startDrag();

    QWidget *m_pill;
    QVariantMap m_payload;
    std::function<QPixmap()> m_dragImage;
    std::function<void()> m_onToggle;
    QPoint m_pressAt;
    bool m_pressed = false;
};

// Children side by side from 600 px wide, stacked below that.
class ResponsiveRosterRow : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSideBySideFrom = 600;

    explicit ResponsiveRosterRow(QList<QWidget *> parts, QWidget *parent = nullptr);

    bool stacked() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(int width);
};
