#pragma once

#include "features/help/support/coachmark_runner.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class DashboardViewScope;
class QLabel;
class QLineEdit;
class QProgressBar;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// A column inside a scroll area that holds widgets only for the rows in or near the viewport. A row
// keeps its widget while it stays in the list; the widget of a row that leaves the list or the
// viewport is hidden and kept a while, so a row coming back shows it again. A row without a widget
// takes a kept one refilled with its row, and only when none is kept is one built. Rows are told
// apart by their row object and, when an identity is given, by it: a new list of new row objects
// keeps the widgets of the rows it still holds.
class LazyStudentColumn : public QWidget
{
    Q_OBJECT
public:
    struct Callbacks
    {
        std::function<QWidget *(int index)> build;
        // What the widget of the row at `index` shows; a widget whose signature changed is refilled.
        std::function<QByteArray(int index)> signature;
        // Shows the row at `index` in a widget built for another row, or for the same row before it
        // changed; false when the widget cannot show it.
        std::function<bool(QWidget *widget, int index)> refill;
        // Which learner the row at `index` is, across row objects; empty for none.
        std::function<QByteArray(int index)> identity;
    };

    LazyStudentColumn(QScrollArea *area, Callbacks callbacks, QWidget *parent = nullptr);

    using Row = std::shared_ptr<const void>;

    // Holds on to the rows of the widgets it keeps, so no other row takes a kept row's place.
    void setRows(QList<Row> rows);
    // Refills the built rows whose signature changed.
    void refresh();

    int rowCount() const { return int(m_keys.size()); }
    // Null while the row has no widget.
    QWidget *widgetAt(int index) const;
    QList<QWidget *> builtWidgets() const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Built
    {
        QPointer<QWidget> widget;
        QByteArray signature;
        Row row;
        QByteArray identity;
    };

    void queueRelayout();
    void relayout();
    void drop(const void *key);
    // Refills the widget of the built row at `index` when what it shows changed or its row is a new
    // object; drops it when it cannot be refilled.
    void renew(int index);
    // Hides the row's widget and keeps it for when the row is shown again.
    void park(const void *key);
    void keepSpare(QWidget *widget);
    // Deletes the oldest kept widgets beyond what the column may hold.
    void trimKept();
    Built takeParked(const void *key);
    // The widget for the row at `index`, which has none: its own kept one, another refilled, or a new one.
    void provide(int index, Built &built);
    // Puts the focus stops of the widgets of rows `from` to `to` in the rows' order.
    void orderFocus(int from, int to);
    int heightOf(const void *key) const;

    QPointer<QScrollArea> m_area;
    Callbacks m_callbacks;
    QList<Row> m_rows;
    QList<const void *> m_keys;
    QHash<const void *, Built> m_built;
    QHash<const void *, Built> m_parked;
    // Oldest first; the oldest goes once more are kept than the column may hold.
    QList<const void *> m_parkOrder;
    QHash<QByteArray, const void *> m_parkedByIdentity;
    // Hidden widgets of no row, refilled before a parked one is taken.
    QList<QPointer<QWidget>> m_spares;
    QHash<const void *, int> m_heights;
    int m_estimate = 120;
    int m_total = 0;
    bool m_inRelayout = false;
    bool m_relayoutQueued = false;
    bool m_focusOrderStale = false;
};

// The Students tab's body: what the list is, the search row, a notice when there is one, and the
// learners as tiles, built only near the viewport.
class InstitutionStudentsPanel : public QWidget
{
    Q_OBJECT
public:
    using Rows = QList<std::shared_ptr<QVariantMap>>;

    struct Options
    {
        // Taken over; made here when none is given.
        QScrollArea *scrollController = nullptr;
        QLineEdit *searchController = nullptr;
        std::function<void(const QString &text)> onSearchChanged;
        std::function<QCoro::Task<>()> onRefresh;
        CoachmarkTarget listKey;
        CoachmarkTarget searchKey;
        std::function<QWidget *(int index)> itemBuilder;
        // What a tile shows; a tile whose signature changes is refilled.
        std::function<QByteArray(int index)> itemSignature;
        // Shows the row at `index` in a tile of another row; without it tiles are built for each row.
        std::function<bool(QWidget *tile, int index)> itemRefill;
        // Which learner a row is, so a new list's rows take over the tiles of the same learners.
        std::function<QByteArray(int index)> itemIdentity;
    };

    static const QString kIntroText;
    static const QString kEmptyText;

    explicit InstitutionStudentsPanel(Options options, QWidget *parent = nullptr);

    // The rows to show, the loading state and the notice.
    void setStudents(Rows students, bool loading, std::optional<QString> notice);
    // Refills the tiles whose signature changed.
    void refreshTiles();

    const Rows &students() const { return m_students; }
    QLineEdit *searchField() const { return m_search; }
    QToolButton *refreshButton() const { return m_refresh; }
    QScrollArea *scrollArea() const { return m_scroll; }
    LazyStudentColumn *column() const { return m_column; }
    QLabel *introLabel() const { return m_intro; }
    // Hidden without a notice.
    QWidget *noticeCard() const { return m_noticeCard; }
    QLabel *noticeLabel() const { return m_noticeText; }
    QProgressBar *busyIndicator() const { return m_busy; }
    QLabel *emptyLabel() const { return m_empty; }
    // The tile of the shown row at `index`; null while it is not built.
    QWidget *tileAt(int index) const;

protected:
    bool event(QEvent *event) override;

private:
    void applyLook();
    // The intro, search, refresh, notice and empty texts in the panel's language.
    void applyTexts();

    Options m_options;
    Rows m_students;
    QPointer<DashboardViewScope> m_scope;
    QLabel *m_intro = nullptr;
    QLineEdit *m_search = nullptr;
    QToolButton *m_refresh = nullptr;
    QWidget *m_noticeCard = nullptr;
    QLabel *m_noticeText = nullptr;
    QStackedWidget *m_listArea = nullptr;
    QProgressBar *m_busy = nullptr;
    QLabel *m_empty = nullptr;
    std::optional<QString> m_notice;
    QScrollArea *m_scroll = nullptr;
    LazyStudentColumn *m_column = nullptr;
};
