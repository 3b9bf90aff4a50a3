/*
 * Keeps a stack of pages and gives each one a result that completes when the page leaves. Pushes
 * and replacements go through add(), which shows the page and hands back its result; pop, remove
 * and the replacements first take the entry out of m_entries and then pass it to dispose(), which
 * completes that result. A page deleted from elsewhere leaves through pageDestroyed() instead.
 * m_entries, bottom page first, decides what counts as open; the stacked widget is kept in step
 * with it. One snack bar label floats over the pages and is laid out again whenever its parts or
 * the size change.
 */
#include "platform/routing/navigator.h"

#include "core/app_exception.h"
#include "core/error_zone.h"

#include <QKeySequence>
#include <QPainter>
#include <QVariantAnimation>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
// Marks kept as dynamic properties on the page itself, so the static setters work before the page
// is on a navigator.
const char *const kBlocksBack = "kestrovaBlocksBack";
const char *const kBackReachesContent = "kestrovaBackReachesContent";
const QString kBackHandlerName = QStringLiteral("kestrovaBackHandler");

// Holds a page's back handler as a child object, so it goes with the page.
class NavigatorBackHandler : public QObject
{
public:
    NavigatorBackHandler(QWidget *page, std::function<void()> handler) : QObject(page), run(std::move(handler))
    {
        setObjectName(kBackHandlerName);
    }
    std::function<void()> run;
};

NavigatorBackHandler *backHandlerOf(const QWidget *page)
{
    if (!page)
        return nullptr;
    // The class has no Q_OBJECT, so the child is found by object name as a plain QObject and then
    // cast. Direct children only: a handler set on a widget deeper in the page must not pass for
    // the page's own.
    return dynamic_cast<NavigatorBackHandler *>(page->findChild<QObject *>(kBackHandlerName, Qt::FindDirectChildrenOnly));
}

// The handler the back move on `page` runs: the page's own, else, on a page that hands the back
// move to its content, the nearest one set on a shown widget inside it (a game held by a frame).
// Widgets hidden within the page and the pages of a navigator nested in it are left out.
NavigatorBackHandler *pageBackHandler(QWidget *page)
{
    if (!page)
        return nullptr;
    if (NavigatorBackHandler *own = backHandlerOf(page))
        return own;
    if (!page->property(kBackReachesContent).toBool())
        return nullptr;
    // Searched level by level, so a handler on a direct child wins over one on a grandchild.
    QList<QWidget *> level{page};
    while (!level.isEmpty()) {
        QList<QWidget *> below;
        for (QWidget *widget : std::as_const(level)) {
            const QList<QWidget *> children = widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
            for (QWidget *child : children) {
                // A skipped child is not added to the next level either, so its whole subtree is
                // left out.
                if (child->isWindow() || child->isHidden() || qobject_cast<Navigator *>(child))
                    continue;
                if (NavigatorBackHandler *handler = backHandlerOf(child))
                    return handler;
                below.append(child);
            }
        }
        level = std::move(below);
    }
    return nullptr;
}
}

namespace {

// An 18-pixel ring with a turning arc (stroke 2), drawn while it is shown.
class SnackBarSpinner : public QWidget
{
public:
    static constexpr int kSide = 18;

    explicit SnackBarSpinner(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("snackBarSpinner"));
        setFixedSize(kSide, kSide);
        m_turn.setStartValue(0);
        m_turn.setEndValue(360);
        m_turn.setDuration(1000);
        m_turn.setLoopCount(-1);
        // The animation only counts from 0 to 360; each step asks for a repaint, which reads the
        // current value.
        QObject::connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

protected:
    // Running only between show and hide, the endless animation causes no repaints while the
    // spinner is hidden.
    void showEvent(QShowEvent *) override { m_turn.start(); }
    void hideEvent(QHideEvent *) override { m_turn.stop(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(Qt::white, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        // The inset leaves room for the stroke: the 18-pixel side becomes a ring from 1.5 to 16.5,
        // and half of the 2-pixel pen reaches out to 0.5, so nothing is clipped.
        const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
        // QPainter counts in sixteenths of a degree, counter-clockwise; the minus sign makes the
        // arc turn clockwise. At 90 the start is -1440 and the span 4320, three quarters of the
        // ring.
        painter.drawArc(ring, -m_turn.currentValue().toInt() * 16, 270 * 16);
    }

private:
    QVariantAnimation m_turn;
};

} // namespace

Navigator::Navigator(RouteTable routes, const QString &initialRoute, QWidget *parent)
    : QStackedWidget(parent), m_routes(std::move(routes))
{
    setObjectName(QStringLiteral("navigator"));

    auto *back = new QShortcut(QKeySequence::Back, this);
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, [this] { maybePop(); });

    // A plain child of the navigator, not added with addWidget(), so it never becomes a page of
    // the stack.
    m_snackBar = new QLabel(this);
    m_snackBar->setObjectName(QStringLiteral("snackBar"));
    m_snackBar->setTextFormat(Qt::PlainText);
    m_snackBar->setWordWrap(true);
    m_snackBar->setMargin(12);
    m_snackBar->setAutoFillBackground(true);
    m_snackBar->setStyleSheet(QStringLiteral("background: #323232; color: white; border-radius: 4px;"));
    m_snackBar->hide();
    m_snackBarTimer = new QTimer(this);
    m_snackBarTimer->setSingleShot(true);
    connect(m_snackBarTimer, &QTimer::timeout, this, &Navigator::clearSnackBars);
    m_snackBarAction = new QPushButton(m_snackBar);
    m_snackBarAction->setObjectName(QStringLiteral("snackBarAction"));
    m_snackBarAction->setFlat(true);
    m_snackBarAction->setStyleSheet(QStringLiteral("color: #ffcc80; font-weight: bold;"));
    // Hidden explicitly, as the spinner is below: otherwise showing the label would show its
    // children with it.
    m_snackBarAction->hide();
    m_snackBarSpinner = new SnackBarSpinner(m_snackBar);
    m_snackBarSpinner->hide();
    connect(m_snackBarAction, &QPushButton::clicked, this, ErrorZone::guarded([this](bool) {
                // Taken first: the action may show the next message.
                const std::function<void()> action = std::exchange(m_snackBarCallback, nullptr);
                clearSnackBars();
                if (action)
                    action();
            }));

    if (!initialRoute.isEmpty())
        add(build(initialRoute, QVariant()), RouteSettings{initialRoute, QVariant()});
}

Navigator::~Navigator()
{
    // Whoever still waits on a page learns that it closed without a result.
    const QList<Entry> entries = std::move(m_entries);
    m_entries.clear();
    // The base class deletes the pages after this class's members are gone, so pageDestroyed()
    // must be disconnected before that.
    for (const Entry &entry : entries) {
        if (entry.page)
            disconnect(entry.page, nullptr, this, nullptr);
        SharedResult<QVariant>(entry.result).complete(QVariant());
    }
}

Navigator *Navigator::of(const QWidget *widget)
{
    // Starts at the parent, so a navigator passed in gets the one around it, not itself; require()
    // checks the widget itself first.
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    }
    return nullptr;
}

Navigator &Navigator::require(QWidget *widget)
{
    if (auto *navigator = qobject_cast<Navigator *>(widget))
        return *navigator;
    if (Navigator *navigator = of(widget))
        return *navigator;
    throw StateError(QStringLiteral("No navigator around this screen"));
}

bool Navigator::isMounted(const QWidget *widget)
{
    if (qobject_cast<const Navigator *>(widget))
        return true;
    // Climbs to the ancestor that is a direct child of the nearest navigator and looks for it
    // among the entries. A page removed from the stack keeps its parent until it is deleted, so
    // parentage alone would not tell that it was closed.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w->parentWidget())) {
            for (const Entry &entry : navigator->m_entries) {
                if (entry.page == w)
                    return true;
            }
            return false;
        }
    }
    return false;
}

// Throws before anything on the stack changes; the callers build first for that reason, so an
// unknown name or a null page leaves the open pages as they were.
QWidget *Navigator::build(const QString &name, const QVariant &arguments) const
{
    const auto found = m_routes.constFind(name);
    if (found == m_routes.constEnd())
        throw StateError(QStringLiteral("No route named ") + name);
    QWidget *page = (*found)(RouteSettings{name, arguments});
    if (!page)
        throw StateError(QStringLiteral("The route ") + name + QStringLiteral(" built no page"));
    return page;
}

SharedResult<QVariant> Navigator::add(QWidget *page, RouteSettings settings)
{
    Entry entry{page, std::move(settings), SharedResult<QVariant>()};
    addWidget(page);
    // Covers a page deleted by someone else: its entry must go and its waiter must be answered.
    connect(page, &QObject::destroyed, this, &Navigator::pageDestroyed);
    m_entries.append(entry);
    // Needed for each page after the first, since QStackedWidget makes only the first added widget
    // current by itself.
    setCurrentWidget(page);
    placeSnackBar();
    Q_EMIT stackChanged();
    return entry.result;
}

// Expects an entry already taken out of m_entries, so whoever the result wakes finds the stack
// without it.
void Navigator::dispose(Entry entry, const QVariant &result)
{
    if (entry.page) {
        // Without this, the deferred deletion below would reach pageDestroyed() for an entry that
        // is already gone.
        disconnect(entry.page, &QObject::destroyed, this, &Navigator::pageDestroyed);
        removeWidget(entry.page);
        entry.page->hide();
        // Deferred because the close may come from a slot of the page itself, for example its own
        // button.
        entry.page->deleteLater();
    }
    entry.result.complete(result);
}

void Navigator::pageDestroyed(QObject *page)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // Qt clears QPointers before it emits destroyed, so the entry is normally found by its
        // null pointer. The address is only compared, as the page is already being torn down.
        if (m_entries[i].page == page || m_entries[i].page.isNull()) {
            Entry entry = m_entries.takeAt(i);
            entry.result.complete(QVariant());
            Q_EMIT stackChanged();
            return;
        }
    }
}

// Name and arguments are taken by value because the coroutine outlives the call. QCoro runs a task
// at once up to its first wait, so the page is already on the stack when this returns; an error
// from build() reaches whoever awaits the task.
QCoro::Task<QVariant> Navigator::pushNamed(QString name, QVariant arguments)
{
    SharedResult<QVariant> result = add(build(name, arguments), RouteSettings{name, arguments});
    // Nothing of the navigator is used after the wait, so its destructor can complete the result
    // too.
    co_return co_await result;
}

QCoro::Task<QVariant> Navigator::push(QWidget *page, RouteSettings settings)
{
    SharedResult<QVariant> result = add(page, std::move(settings));
    co_return co_await result;
}

void Navigator::replaceNamed(const QString &name, const QVariant &arguments, const QVariant &result)
{
    QWidget *page = build(name, arguments);
    std::optional<Entry> previous;
    // Taken out before add(), so listeners of stackChanged see the depth unchanged: 3 pages stay
    // 3. On an empty stack this acts as a plain push.
    if (!m_entries.isEmpty())
        previous = m_entries.takeLast();
    add(page, RouteSettings{name, arguments});
    if (previous)
        dispose(*previous, result);
}

void Navigator::replaceAllNamed(const QString &name, const QVariant &arguments)
{
    QWidget *page = build(name, arguments);
    // Emptied before add(), so stackChanged already reports a depth of 1 while the old pages still
    // exist.
    const QList<Entry> previous = std::move(m_entries);
    m_entries.clear();
    add(page, RouteSettings{name, arguments});
    // Closed from the top down: with A, B, C the waiters are answered in the order C, B, A.
    for (qsizetype i = previous.size() - 1; i >= 0; --i)
        dispose(previous[i], QVariant());
}

void Navigator::replaceAll(QWidget *page)
{
    const QList<Entry> previous = std::move(m_entries);
    m_entries.clear();
    // Opened without a route name, so topSettings() answers an empty name for it.
    add(page, RouteSettings());
    for (qsizetype i = previous.size() - 1; i >= 0; --i)
        dispose(previous[i], QVariant());
}

bool Navigator::canPop() const
{
    return m_entries.size() > 1;
}

bool Navigator::pop(const QVariant &result)
{
    if (!canPop())
        return false;
    Entry entry = m_entries.takeLast();
    // The page below is made current before the top one is removed, so the stacked widget does not
    // pick a neighbour itself.
    setCurrentWidget(m_entries.last().page);
    dispose(entry, result);
    Q_EMIT stackChanged();
    return true;
}

bool Navigator::remove(QWidget *page)
{
    if (!page || m_entries.size() < 2)
        return false;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].page != page)
            continue;
        Entry entry = m_entries.takeAt(i);
        // With A, B, C open, removing B leaves C showing, while removing C brings up B.
        setCurrentWidget(m_entries.last().page);
        dispose(entry, QVariant());
        Q_EMIT stackChanged();
        return true;
    }
    return false;
}

// True means that the move was taken, not that a page closed: a handler may keep its page open.
// With a handler, `result` is not used.
bool Navigator::maybePop(const QVariant &result)
{
    if (!canPop() || blocksBack(topPage()))
        return false;
    if (NavigatorBackHandler *handler = pageBackHandler(topPage())) {
        // Copied first: the handler may close the page, and its holder with it.
        const std::function<void()> run = handler->run;
        run();
        return true;
    }
    return pop(result);
}

void Navigator::setBlocksBack(QWidget *page, bool blocks)
{
    if (page)
        page->setProperty(kBlocksBack, blocks);
}

void Navigator::setBackHandler(QWidget *page, std::function<void()> handler)
{
    if (!page)
        return;
    // The old holder is deleted at once, even while its handler runs, which is why maybePop()
    // calls a copy. A page thus has at most one holder.
    delete backHandlerOf(page);
    if (handler)
        new NavigatorBackHandler(page, std::move(handler));
}

void Navigator::setBackReachesContent(QWidget *page, bool reaches)
{
    if (page)
        page->setProperty(kBackReachesContent, reaches);
}

bool Navigator::blocksBack(const QWidget *page)
{
    return page && page->property(kBlocksBack).toBool();
}

QWidget *Navigator::topPage() const
{
    return m_entries.isEmpty() ? nullptr : m_entries.last().page.data();
}

bool Navigator::topPageHolds(const QWidget *widget) const
{
    const QWidget *top = topPage();
    return top && widget && (top == widget || top->isAncestorOf(widget));
}

RouteSettings Navigator::topSettings() const
{
    return m_entries.isEmpty() ? RouteSettings() : m_entries.last().settings;
}

RouteSettings Navigator::settingsOf(const QWidget *page) const
{
    // Covers widgets inside a page as well, by ancestry, searching from the bottom of the stack.
    for (const Entry &entry : m_entries)
        if (page && entry.page && (entry.page == page || entry.page->isAncestorOf(page)))
            return entry.settings;
    return {};
}

QList<QWidget *> Navigator::pages() const
{
    QList<QWidget *> pages;
    for (const Entry &entry : m_entries)
        pages.append(entry.page.data());
    return pages;
}

void Navigator::showSnackBar(const QString &message, std::chrono::milliseconds duration)
{
    // The parts of the previous message are reset before placing, because placeSnackBar() reserves
    // room for whichever of them is not hidden.
    m_snackBarCallback = nullptr;
    m_snackBarAction->hide();
    m_snackBarSpinner->hide();
    m_snackBar->setText(message);
    placeSnackBar();
    m_snackBar->show();
    m_snackBar->raise();
    // Restarting the timer drops what was left of the previous message's time. A negative duration
    // counts as 0 and ends the message on the next pass of the event loop.
    m_snackBarTimer->start(std::max<qint64>(0, duration.count()));
}

void Navigator::showSnackBar(const QString &message, std::chrono::milliseconds duration, const QString &actionLabel,
                             std::function<void()> action)
{
    // Has to come first, since it clears the callback and hides the button; the label is placed
    // again afterwards because the button narrows the text.
    showSnackBar(message, duration);
    m_snackBarCallback = std::move(action);
    m_snackBarAction->setText(actionLabel);
    m_snackBarAction->show();
    placeSnackBar();
}

void Navigator::showBusySnackBar(const QString &message, std::chrono::milliseconds duration)
{
    showSnackBar(message, duration);
    m_snackBarSpinner->show();
    placeSnackBar();
}

bool Navigator::snackBarIsBusy() const
{
    // Asked relative to the navigator, so the answer holds even while its window is not shown.
    return m_snackBar->isVisibleTo(this) && !m_snackBarSpinner->isHidden();
}

void Navigator::clearSnackBars()
{
    m_snackBarTimer->stop();
    m_snackBar->hide();
    m_snackBarAction->hide();
    m_snackBarSpinner->hide();
    m_snackBarCallback = nullptr;
}

QString Navigator::snackBarMessage() const
{
    return m_snackBar->isVisibleTo(this) ? m_snackBar->text() : QString();
}

void Navigator::resizeEvent(QResizeEvent *event)
{
    QStackedWidget::resizeEvent(event);
    placeSnackBar();
}

void Navigator::placeSnackBar()
{
    if (!m_snackBar)
        return;
    const int margin = 16;
    // Tests isHidden() rather than visibility, because the label itself may still be hidden when
    // it is placed.
    const bool hasAction = m_snackBarAction && !m_snackBarAction->isHidden();
    const int actionWidth = hasAction ? m_snackBarAction->sizeHint().width() : 0;
    const bool busy = m_snackBarSpinner && !m_snackBarSpinner->isHidden();
    const int spinnerWidth = busy ? SnackBarSpinner::kSide + 12 : 0;
    // Set before the height is asked for, since narrower text may wrap onto more lines.
    m_snackBar->setContentsMargins(spinnerWidth, 0, actionWidth, 0);
    const int width = std::max(0, this->width() - 2 * margin);
    const int height = m_snackBar->heightForWidth(width) > 0 ? m_snackBar->heightForWidth(width)
                                                               : m_snackBar->sizeHint().height();
    // In a navigator of 400 by 600 with a text height of 40, the label is 368 wide and sits at x
    // 16, y 544.
    m_snackBar->setGeometry(margin, std::max(0, this->height() - height - margin), width, height);
    if (busy)
        m_snackBarSpinner->move(12, (height - SnackBarSpinner::kSide) / 2);
    if (hasAction) {
        const int actionHeight = std::min(height, m_snackBarAction->sizeHint().height());
        // Coordinates are relative to the label: 368 wide with a button of 60, the button starts
        // at 304, 4 pixels short of the right edge.
        m_snackBarAction->setGeometry(std::max(0, width - actionWidth - 4), (height - actionHeight) / 2, actionWidth,
                                      actionHeight);
    }
    m_snackBar->raise();
}

NavigatorKey &appNavigatorKey()
{
    static NavigatorKey s_key(QStringLiteral("appNavigator"));
    return s_key;
}

#include "moc_navigator.cpp"
