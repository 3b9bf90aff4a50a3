/*
 * Keeps a long list of learners light by giving widgets to rows near the viewport, and sets that
 * list below an intro, a search row and a notice card. Data enters through setStudents, which
 * picks the page to show and passes the rows to the column. There setRows matches old widgets to
 * new rows, and relayout builds, measures and places. Scrolling runs relayout at once, while
 * resizes, shows and layout requests queue a shared pass. A row's widget moves between the built
 * map, the parked map and the spares, and the address of the row object is the key to the maps.
 */
#include "features/centre/dashboard/views/institution_students_panel.h"

#include "core/error_zone.h"
#include "features/centre/dashboard/centre_tabs_copy.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/surface_look.h"
#include "kit/ui/text_colour.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/ui/look_sheet.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// How far beyond the viewport rows are built, and beyond that kept once built.
constexpr int kLazyBuildMargin = 160;
// Wider than the build margin, so small scrolls back and forth do not park and refill the same
// rows. With a viewport 600 high scrolled to 1000, rows are built from 840 to 1760 and keep their
// widgets from 280 to 2320.
constexpr int kLazyKeepMargin = 720;
// Measuring a row moves the rows below it and can bring others into range, so relayout goes round
// again; this bounds the rounds when heights do not settle.
constexpr int kLazyMeasurePasses = 6;
// Hidden widgets kept for rows that left the list or the viewport: a few screens' worth.
constexpr qsizetype kLazyParkedWidgets = 48;
constexpr int kListMinimumHeight = 360;
const QColor kNoticeOrange = QColor::fromRgba(DashboardColour::noticeAccent);

int lazyMeasuredHeight(QWidget *widget, int width)
{
    // A tile with wrapped text is as tall as its width makes it, so the height for the row's width
    // goes before the size hint.
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
    // At least 1, so each row starts below the one before, the order the binary searches in
    // relayout rest on. A bare QWidget has a size hint of -1 and comes out as 1.
    return std::max(1, height);
}
} // namespace

LazyStudentColumn::LazyStudentColumn(QScrollArea *area, Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_area(area), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("studentsColumn"));
    // The area must exist here, as its scroll bar and viewport are used at once. Later uses go
    // through m_area, which turns null when the area is deleted.
    QScrollBar *bar = area->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &LazyStudentColumn::relayout);
    area->viewport()->installEventFilter(this);
}

// Widgets of leaving rows pass to new rows of the same learner, the rest are parked, kept rows are
// renewed, and relayout fills the gaps. If a learner's row object A is replaced by B, B gets A's
// widget and height under its own key, A is no longer there to be parked, and renew refills the
// widget because its stored row is still A.
void LazyStudentColumn::setRows(QList<Row> rows)
{
    QList<const void *> keys;
    keys.reserve(rows.size());
    for (const Row &row : rows)
        keys.append(row.get());
    const QSet<const void *> kept(keys.begin(), keys.end());
    // The widgets of rows that leave, by learner: a new row object of the same learner takes its
    // widget over where it is, unhidden.
    QHash<QByteArray, const void *> leaving;
    if (m_callbacks.identity) {
        for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
            // When two leaving rows share an identity, the one entered last stands for it and the
            // other is parked.
            if (it->widget && !it->identity.isEmpty() && !kept.contains(it.key()))
                leaving.insert(it->identity, it.key());
        }
    }
    QSet<const void *> before;
    // The loop below needs the old keys, and m_keys is about to be overwritten.
    if (!leaving.isEmpty())
        before = QSet<const void *>(m_keys.cbegin(), m_keys.cend());
    m_rows = std::move(rows);
    m_keys = std::move(keys);
    for (int index = 0; index < m_keys.size() && !leaving.isEmpty(); ++index) {
        const void *key = m_keys.at(index);
        // Rows that were in the list before kept their own widgets or had none.
        if (before.contains(key) || m_built.contains(key))
            continue;
        const auto found = leaving.find(m_callbacks.identity(index));
        if (found == leaving.end())
            continue;
        Built moved = m_built.take(found.value());
        // The measured height goes along, so the rows below do not shift to the estimate.
        if (m_heights.contains(found.value()))
            m_heights.insert(key, m_heights.take(found.value()));
        // A widget is handed on once; a second new row with the same identity finds no match here.
        leaving.erase(found);
        // Still the old row object: the refill below hands the widget its new row.
        m_built.insert(key, std::move(moved));
        m_focusOrderStale = true;
    }
    // keys() returns a copy, which lets park take entries out of m_built during the loop.
    for (const void *key : m_built.keys()) {
        if (!kept.contains(key))
            park(key);
    }
    // A kept row whose tile now shows something else (its place, its marks) is refilled.
    for (int index = 0; index < m_keys.size(); ++index) {
        if (m_built.contains(m_keys.at(index)))
            renew(index);
    }
    // Rows still listed keep their height without a widget, so scrolling past them does not move
    // the rest. Other heights must go: the column no longer holds those row objects, and a new
    // object at the same address would inherit the height.
    for (auto it = m_heights.begin(); it != m_heights.end();) {
        if (kept.contains(it.key()) || m_parked.contains(it.key()))
            ++it;
        else
            it = m_heights.erase(it);
    }
    relayout();
}

void LazyStudentColumn::refresh()
{
    bool changed = false;
    for (int index = 0; index < m_keys.size(); ++index) {
        const auto found = m_built.constFind(m_keys.at(index));
        if (found == m_built.constEnd())
            continue;
        // Copies, since renew may rewrite or remove the entry that found points to.
        const QByteArray before = found->signature;
        const QPointer<QWidget> widget = found->widget;
        renew(index);
        const auto now = m_built.constFind(m_keys.at(index));
        changed = changed || now == m_built.constEnd() || now->widget != widget || now->signature != before;
    }
    if (changed)
        relayout();
}

void LazyStudentColumn::renew(int index)
{
    const void *key = m_keys.at(index);
    // The row must have an entry already, as both callers check; operator[] would otherwise insert
    // an empty one.
    Built &built = m_built[key];
    // The pointer turns null when the widget is deleted elsewhere; the row then counts as not
    // built.
    if (!built.widget) {
        m_built.remove(key);
        return;
    }
    const QByteArray signature = m_callbacks.signature ? m_callbacks.signature(index) : QByteArray();
    const Row &row = m_rows.at(index);
    // Without a signature callback both signatures are empty, and only a new row object leads to a
    // refill.
    if (signature == built.signature && built.row == row)
        return;
    if (m_callbacks.refill && m_callbacks.refill(built.widget, index)) {
        built.signature = signature;
        built.row = row;
        built.identity = m_callbacks.identity ? m_callbacks.identity(index) : QByteArray();
    } else if (signature == built.signature) {
        // The widget cannot be refilled but already shows the right content, so it stays and just
        // the row object is replaced.
        built.row = row;
    } else {
        // Outdated content that cannot be refilled is given up; both callers lay out afterwards,
        // which provides another widget if the row is in range.
        drop(key);
    }
}

QWidget *LazyStudentColumn::widgetAt(int index) const
{
    if (index < 0 || index >= m_keys.size())
        return nullptr;
    return m_built.value(m_keys.at(index)).widget.data();
}

QList<QWidget *> LazyStudentColumn::builtWidgets() const
{
    QList<QWidget *> widgets;
    // Walks the keys and not the hash, so the widgets come in row order.
    for (const void *key : m_keys) {
        if (QWidget *widget = m_built.value(key).widget.data())
            widgets.append(widget);
    }
    return widgets;
}

QSize LazyStudentColumn::sizeHint() const
{
    return {m_area ? m_area->viewport()->width() : width(), m_total};
}

bool LazyStudentColumn::event(QEvent *event)
{
    // relayout sets the column's minimum height, which can resize the column itself; reacting to
    // height as well would let one pass queue the next.
    switch (event->type()) {
    case QEvent::Resize:
        // The column's height follows its rows; only a new width changes them.
        if (static_cast<QResizeEvent *>(event)->oldSize().width() != width())
            queueRelayout();
        break;
    case QEvent::Show:
    case QEvent::LayoutRequest:
        // A tile that changed its height tells its parent with a layout request.
        queueRelayout();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool LazyStudentColumn::eventFilter(QObject *watched, QEvent *event)
{
    // A taller viewport brings more rows into range even when nothing scrolls.
    if (m_area && watched == m_area->viewport() && event->type() == QEvent::Resize)
        queueRelayout();
    return QWidget::eventFilter(watched, event);
}

void LazyStudentColumn::queueRelayout()
{
    if (m_relayoutQueued)
        return;
    m_relayoutQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the pass, so a request that comes up during it can queue another.
            m_relayoutQueued = false;
            relayout();
        },
        Qt::QueuedConnection);
}

void LazyStudentColumn::drop(const void *key)
{
    // The entry goes at once, the widget later: deleteLater waits for the event loop, so a tile
    // whose own signal led here is not destroyed under its running code.
    const Built built = m_built.take(key);
    if (built.widget) {
        built.widget->hide();
        built.widget->deleteLater();
    }
}

void LazyStudentColumn::park(const void *key)
{
    Built built = m_built.take(key);
    if (!built.widget)
        return;
    built.widget->hide();
    // A key holds one parked widget; an earlier one is deleted, as nothing would point to it after
    // the insert.
    if (m_parked.contains(key)) {
        if (QWidget *old = takeParked(key).widget)
            old->deleteLater();
    }
    // Done before the move below, which empties built. The row parked last takes over a shared
    // identity.
    if (!built.identity.isEmpty())
        m_parkedByIdentity.insert(built.identity, key);
    m_parked.insert(key, std::move(built));
    m_parkOrder.append(key);
    trimKept();
}

void LazyStudentColumn::keepSpare(QWidget *widget)
{
    widget->hide();
    m_spares.append(widget);
    trimKept();
}

void LazyStudentColumn::trimKept()
{
    m_spares.removeIf([](const QPointer<QWidget> &spare) { return !spare; });
    // Spares and parked widgets share one limit: 47 parked and 2 spares make 49, so one spare goes
    // and the parked ones stay.
    while (m_spares.size() + m_parkOrder.size() > kLazyParkedWidgets) {
        // A spare shows no row: it goes before any row's widget.
        if (!m_spares.isEmpty()) {
            if (QWidget *spare = m_spares.takeFirst())
                spare->deleteLater();
            continue;
        }
        const void *oldest = m_parkOrder.first();
        if (QWidget *gone = takeParked(oldest).widget)
            gone->deleteLater();
        // A row still in the list needs its height for the tops of the rows after it, widget or
        // not.
        if (!m_built.contains(oldest) && !m_keys.contains(oldest))
            m_heights.remove(oldest);
    }
}

LazyStudentColumn::Built LazyStudentColumn::takeParked(const void *key)
{
    // The map, the order list and the identity index are changed together, as trimKept and provide
    // rely on them agreeing. An unknown key gives an empty Built with a null widget.
    const auto found = m_parked.find(key);
    if (found == m_parked.end())
        return {};
    Built built = std::move(*found);
    m_parked.erase(found);
    m_parkOrder.removeOne(key);
    const auto named = m_parkedByIdentity.constFind(built.identity);
    // Another row with the same identity may have been parked since and own the name; its entry
    // stays.
    if (named != m_parkedByIdentity.cend() && named.value() == key)
        m_parkedByIdentity.erase(named);
    return built;
}

void LazyStudentColumn::provide(int index, Built &built)
{
    m_focusOrderStale = true;
    const QByteArray signature = m_callbacks.signature ? m_callbacks.signature(index) : QByteArray();
    const QByteArray identity = m_callbacks.identity ? m_callbacks.identity(index) : QByteArray();
    built.row = m_rows.at(index);
    built.signature = signature;
    built.identity = identity;

    // The row's own widget, kept for its row object or, after a new list, for its learner.
    Built own = takeParked(m_keys.at(index));
    if (!own.widget && !identity.isEmpty()) {
        const auto named = m_parkedByIdentity.constFind(identity);
        if (named != m_parkedByIdentity.cend())
            own = takeParked(named.value());
    }
    QPointer<QWidget> stale;
    if (own.widget) {
        // With the same content and row object the widget is shown as it is. The same content in a
        // new row object goes through refill first.
        if (own.signature == signature
            && (own.row == built.row || (m_callbacks.refill && m_callbacks.refill(own.widget, index)))) {
            built.widget = own.widget;
            return;
        }
        // A row changed while its widget was away gets another: what holds on to the old one
        // does not see it change under it.
        stale = own.widget;
    }
    // A spare first, then the widget of the row parked longest.
    while (!built.widget && m_callbacks.refill && (!m_spares.isEmpty() || !m_parkOrder.isEmpty())) {
        QPointer<QWidget> spare = !m_spares.isEmpty() ? m_spares.takeFirst() : takeParked(m_parkOrder.first()).widget;
        if (!spare)
            continue;
        if (m_callbacks.refill(spare, index))
            built.widget = spare;
        else
            spare->deleteLater();
    }
    if (!built.widget) {
        QWidget *widget = m_callbacks.build ? m_callbacks.build(index) : nullptr;
        // An empty widget stands in when nothing was built, so relayout has something to measure
        // and place.
        if (!widget)
            widget = new QWidget();
        widget->setParent(this);
        built.widget = widget;
    }
    // Handed over last: as a spare any earlier, it could be picked by the loop above for this same
    // row.
    if (stale)
        keepSpare(stale);
}

int LazyStudentColumn::heightOf(const void *key) const
{
    // A row not yet measured counts with the latest newly measured height, or 120 before there is
    // one.
    return m_heights.value(key, m_estimate);
}

void LazyStudentColumn::relayout()
{
    // Setting the scroll bar below fires valueChanged, which is connected to this method; the flag
    // stops a second pass from starting inside the first.
    if (m_inRelayout || !m_area)
        return;
    m_inRelayout = true;
    QScrollBar *bar = m_area->verticalScrollBar();
    const int viewHeight = m_area->viewport()->height();
    const int rowWidth = std::max(1, m_area->viewport()->width());
    // Rows are built only while the list is on screen; a hidden tab builds nothing.
    const bool shown = isVisible() && viewHeight > 0;
    // Read before the heights change. Asking for a value above 0 keeps a list too short to scroll
    // from counting as at its end.
    const bool atEnd = bar->value() > 0 && bar->value() >= bar->maximum();

    // One entry more than there are rows: the last is the total height.
    QList<int> tops(m_keys.size() + 1, 0);
    const auto computeTops = [&] {
        int y = 0;
        for (int index = 0; index < m_keys.size(); ++index) {
            tops[index] = y;
            y += heightOf(m_keys.at(index));
        }
        tops[m_keys.size()] = y;
    };
    // Gives a half-open range of rows. With rows of 120, a viewport of 600 scrolled to 1000 and
    // margins of 160, the band runs from 840 to 1760: row 7 starts at 840 and is the first, row 15
    // starts at 1800 and is the end.
    const auto rangeFor = [&](int above, int below) {
        const int top = bar->value() - above;
        const int bottom = bar->value() + viewHeight + below;
        const auto first = std::upper_bound(tops.begin(), tops.end() - 1, top);
        // One back from upper_bound is the row that reaches into the band's top; the max covers a
        // band that begins above row 0, and an empty list.
        const int from = std::max(0, int(first - tops.begin()) - 1);
        const auto last = std::lower_bound(tops.begin(), tops.end() - 1, bottom);
        return std::pair<int, int>(from, int(last - tops.begin()));
    };

    computeTops();
    int from = 0;
    int to = 0;
    for (int pass = 0; shown && pass < kLazyMeasurePasses; ++pass) {
        // Taken anew in each round, since new heights shift the tops.
        std::tie(from, to) = rangeFor(kLazyBuildMargin, kLazyBuildMargin);
        bool changed = false;
        for (int index = from; index < to; ++index) {
            const void *key = m_keys.at(index);
            Built &built = m_built[key];
            if (!built.widget)
                provide(index, built);
            const int height = lazyMeasuredHeight(built.widget, rowWidth);
            // -1 marks a row not yet measured and equals no height, as those are at least 1.
            if (m_heights.value(key, -1) != height) {
                m_heights.insert(key, height);
                m_estimate = height;
                changed = true;
            }
        }
        if (!changed)
            break;
        computeTops();
        m_total = tops.last();
        setMinimumHeight(m_total);
        // A view that stood at the end follows it while measured heights change the total.
        if (atEnd)
            bar->setValue(bar->maximum());
    }
    // A hidden list skips the rounds but still gets its total, from known heights and the
    // estimate.
    computeTops();
    m_total = tops.last();
    setMinimumHeight(m_total);
    updateGeometry();

    const auto [keepFrom, keepTo] = shown ? rangeFor(kLazyKeepMargin, kLazyKeepMargin) : std::pair<int, int>(0, 0);
    for (int index = 0; index < m_keys.size(); ++index) {
        const void *key = m_keys.at(index);
        const auto found = m_built.find(key);
        if (found == m_built.end())
            continue;
        if (!shown || index < keepFrom || index >= keepTo) {
            if (!found->widget) {
                drop(key);
                continue;
            }
            // A hidden list parks nothing: its widgets stay with their rows for when it is shown
            // again.
            if (shown) {
                park(key);
                continue;
            }
        }
        if (found->widget) {
            found->widget->setGeometry(0, tops.at(index), rowWidth, heightOf(key));
            found->widget->show();
        }
    }
    // The flag stays set while the list is hidden, so the order is put right in the first pass on
    // screen.
    if (shown && m_focusOrderStale) {
        orderFocus(keepFrom, keepTo);
        m_focusOrderStale = false;
    }
    m_inRelayout = false;
}

void LazyStudentColumn::orderFocus(int from, int to)
{
    // Tab follows the rows as shown, whichever rows their widgets were first built for.
    QWidget *previous = nullptr;
    for (int index = from; index < to; ++index) {
        const auto found = m_built.constFind(m_keys.at(index));
        if (found == m_built.constEnd() || !found->widget)
            continue;
        // Goes through the tile's descendants, not the tile itself, and links each stop to the one
        // before it, across tiles too.
        for (QWidget *stop : found->widget->findChildren<QWidget *>()) {
            if (!(stop->focusPolicy() & Qt::TabFocus))
                continue;
            if (previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

// English copies, fixed at program start; the labels get their text from applyTexts in the panel's
// language.
const QString InstitutionStudentsPanel::kIntroText = CentreTabsCopy::text(QStringLiteral("students.intro"), QStringLiteral("en"));
const QString InstitutionStudentsPanel::kEmptyText = CentreTabsCopy::text(QStringLiteral("students.empty"), QStringLiteral("en"));

InstitutionStudentsPanel::InstitutionStudentsPanel(Options options, QWidget *parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("institutionStudentsPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(12);

    m_intro = new QLabel(this);
    m_intro->setObjectName(QStringLiteral("studentsIntro"));
    m_intro->setTextFormat(Qt::PlainText);
    m_intro->setWordWrap(true);
    column->addWidget(m_intro);

    auto *searchRow = new QWidget(this);
    searchRow->setObjectName(QStringLiteral("studentsSearchRow"));
    auto *row = new QHBoxLayout(searchRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_search = m_options.searchController ? m_options.searchController : new QLineEdit();
    m_search->setParent(searchRow);
    m_search->setObjectName(QStringLiteral("studentsSearchField"));
    m_search->setClearButtonEnabled(false);
    m_search->setMinimumHeight(40);
    // The field stands on the dashboard's page: dark in its colourful look.
    giveControlItsPageLook(m_search);
    // textEdited fires for the user's typing alone, so setting the text from code does not call
    // onSearchChanged.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_options.onSearchChanged)
            m_options.onSearchChanged(text);
    });
    row->addWidget(m_search, 1);
    m_refresh = new QToolButton(searchRow);
    m_refresh->setObjectName(QStringLiteral("studentsRefreshButton"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setCursor(Qt::PointingHandCursor);
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_options.onRefresh)
            ErrorZone::launch(m_options.onRefresh(), this);
    });
    row->addWidget(m_refresh);
    if (m_options.searchKey)
        m_options.searchKey->attach(searchRow);
    column->addWidget(searchRow);

    m_noticeCard = new QFrame(this);
    m_noticeCard->setObjectName(QStringLiteral("studentsNoticeCard"));
    m_noticeCard->setStyleSheet(lookSheet(QStringLiteral("#studentsNoticeCard { background: %dashboard.noticeCard%;"
                                                         " border-radius: 12px; }")));
    auto *noticeRow = new QHBoxLayout(m_noticeCard);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    noticeRow->setSpacing(10);
    auto *noticeIcon = new QLabel(m_noticeCard);
    noticeIcon->setObjectName(QStringLiteral("studentsNoticeIcon"));
    noticeIcon->setPixmap(dashboardIcon(DashboardIcon::info, kNoticeOrange).pixmap(22, 22));
    noticeRow->addWidget(noticeIcon, 0, Qt::AlignTop);
    m_noticeText = new QLabel(m_noticeCard);
    m_noticeText->setObjectName(QStringLiteral("studentsNoticeText"));
    m_noticeText->setTextFormat(Qt::PlainText);
    m_noticeText->setWordWrap(true);
    m_noticeText->setStyleSheet(lookSheet(QStringLiteral("color: %dashboard.noticeText%;")));
    noticeRow->addWidget(m_noticeText, 1);
    m_noticeCard->hide();
    column->addWidget(m_noticeCard);

    m_listArea = new QStackedWidget(this);
    m_listArea->setObjectName(QStringLiteral("studentsListArea"));
    // Below the dashboard's header the page scrolls to give the list this much room at least.
    m_listArea->setMinimumHeight(kListMinimumHeight);
    m_busy = new QProgressBar(m_listArea);
    m_busy->setObjectName(QStringLiteral("studentsBusy"));
    // An empty range makes the bar show activity without a known end.
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setMaximumWidth(160);
    auto *busyHolder = new QWidget(m_listArea);
    auto *busyLayout = new QVBoxLayout(busyHolder);
    busyLayout->addWidget(m_busy, 0, Qt::AlignCenter);
    // The order of adding matters: setStudents picks this page as index 0 and the empty text as
    // index 1.
    m_listArea->addWidget(busyHolder);
    m_empty = new QLabel(m_listArea);
    m_empty->setObjectName(QStringLiteral("studentsEmptyText"));
    m_empty->setTextFormat(Qt::PlainText);
    m_empty->setWordWrap(true);
    m_empty->setAlignment(Qt::AlignCenter);
    m_listArea->addWidget(m_empty);
    m_scroll = m_options.scrollController ? m_options.scrollController : new QScrollArea();
    m_scroll->setParent(m_listArea);
    m_scroll->setObjectName(QStringLiteral("studentsScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width, and the minimum height set in relayout makes the area
    // scroll.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The callbacks are matched by position. Signature and identity have the same type, so
    // swapping them would still compile.
    m_column = new LazyStudentColumn(
        m_scroll, {m_options.itemBuilder, m_options.itemSignature, m_options.itemRefill, m_options.itemIdentity});
    setSeeThroughPage(m_scroll, m_column);
    m_listArea->addWidget(m_scroll);
    if (m_options.listKey)
        m_options.listKey->attach(m_listArea);
    column->addWidget(m_listArea, 1);
    // Both calls use widgets made above, so they come after the last of them.
    applyLook();
    applyTexts();
    // The panel is built before it is placed: its texts, and its tiles' lines, follow its page's language.
    LanguageReread::watch(this, [this] {
        applyTexts();
        // Only tiles with a changed signature are refilled, so a tile follows the language only if
        // its signature does.
        m_column->refresh();
    });
}

void InstitutionStudentsPanel::setStudents(Rows students, bool loading, std::optional<QString> notice)
{
    // Stored before the column gets its rows, so callbacks that read students() by index see the
    // new list.
    m_students = std::move(students);
    m_notice = std::move(notice);
    m_noticeCard->setVisible(m_notice.has_value());
    QList<LazyStudentColumn::Row> rows;
    // While loading the column gets no rows, so its tiles are parked and the next list can take
    // them back by learner.
    if (!loading)
        rows = QList<LazyStudentColumn::Row>(m_students.cbegin(), m_students.cend());
    if (loading) {
        m_listArea->setCurrentIndex(0);
    } else if (m_students.isEmpty()) {
        m_listArea->setCurrentIndex(1);
    } else {
        m_listArea->setCurrentWidget(m_scroll);
    }
    applyTexts();
    // Comes after the page switch: relayout builds only while the column is visible, so the tiles
    // can be built right away.
    m_column->setRows(std::move(rows));
}

void InstitutionStudentsPanel::applyTexts()
{
    const auto copy = [this](const QString &key) { return CentreTabsCopy::text(key, this); };
    m_intro->setText(copy(QStringLiteral("students.intro")));
    m_search->setPlaceholderText(copy(QStringLiteral("students.search")));
    m_search->setAccessibleName(copy(QStringLiteral("students.search")));
    m_refresh->setToolTip(copy(QStringLiteral("students.refresh")));
    m_refresh->setAccessibleName(copy(QStringLiteral("students.refresh")));
    m_busy->setAccessibleName(copy(QStringLiteral("students.loading")));
    // A notice is kept in English; without a row of its own it shows as it came.
    const QString notice = m_notice ? copy(*m_notice) : QString();
    m_noticeText->setText(notice);
    // With a notice and no learners, the notice stands in place of the usual empty text as well.
    m_empty->setText(m_notice ? notice : copy(QStringLiteral("students.empty")));
}

void InstitutionStudentsPanel::refreshTiles()
{
    m_column->refresh();
}

QWidget *InstitutionStudentsPanel::tileAt(int index) const
{
    return m_column->widgetAt(index);
}

bool InstitutionStudentsPanel::event(QEvent *event)
{
    // The constructor applied a look before the panel was placed; being shown or given another
    // parent is when the scope is followed again.
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        if (DashboardViewScope::follow(this, m_scope, [this] { applyLook(); }))
            applyLook();
    }
    return QWidget::event(event);
}

void InstitutionStudentsPanel::applyLook()
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    // The muted grey falls below 4.5 : 1 on the classic page.
    setTextColour(m_intro, palette.text);
    setTextColour(m_empty, palette.text);
    // The icon is drawn in a fixed colour, so a new palette needs a new icon.
    m_refresh->setIcon(dashboardIcon(DashboardIcon::refresh, palette.isClassic() ? palette.accent : palette.textStrong));
}
