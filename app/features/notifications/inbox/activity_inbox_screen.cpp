/*
 * Shows a notification inbox as a page of cards and, for the centre, a second page of notification
 * switches. ActivityInboxScreenController holds the items and the busy, loading and failed flags,
 * polls through the repository and emits changed; ActivityInboxScreen answers by rebuilding its
 * card list from that state. Clicking a card marks the item read, with the exceptions the
 * repository makes, and closes the page with the item as its result. The controller must be
 * started after the widgets exist, as its first change may reach rebuild at once.
 * NotificationSettingsScreen keeps its own copy of the preferences and rebuilds its switches in
 * the same way.
 */
#include "features/notifications/inbox/activity_inbox_screen.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "features/players/revez/revez_wallet.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "features/notifications/inbox/activity_inbox_repository.h"
#include "features/notifications/inbox/parent_notification_rules.h"
#include "platform/routing/navigator.h"
#include "backend/session/device_token_service.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/colour_contrast.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/inbox/inbox_colours.h"
#include "kit/ui/look_sheet.h"
#include "core/utils/json_read.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// What a card takes from its item's destination: the badge icon, the colour of badge, unread
// border, dot and links, and the words at its foot.
struct CardStyle
{
    QString icon;
    QColor accent;
    QString action;
};

// Destinations are matched exactly; an empty or unknown one gets the bell and "View details", so
// new kinds still show a usable card.
CardStyle styleOf(const QString &destination)
{
    if (destination == QLatin1String("game"))
        return {QStringLiteral("🎮"), QColor::fromRgba(InboxColour::game), QStringLiteral("Open arcade")};
    if (destination == QLatin1String("schedule"))
        return {QStringLiteral("📅"), QColor::fromRgba(InboxColour::schedule), QStringLiteral("View schedule")};
    if (destination == QLatin1String("lesson"))
        return {QStringLiteral("📖"), QColor::fromRgba(InboxColour::lesson), QStringLiteral("Open lesson")};
    if (destination == QLatin1String("lesson_result"))
        return {QStringLiteral("🏆"), QColor::fromRgba(InboxColour::result), QStringLiteral("View results")};
    if (destination == QLatin1String("report"))
        return {QStringLiteral("📊"), QColor::fromRgba(InboxColour::report), QStringLiteral("Read report")};
    if (destination == QLatin1String("invoice"))
        return {QStringLiteral("🧾"), QColor::fromRgba(InboxColour::invoice), QStringLiteral("View invoice")};
    if (destination == QLatin1String("student"))
        return {QStringLiteral("👋"), QColor::fromRgba(InboxColour::students), QStringLiteral("View students")};
    return {QStringLiteral("🔔"), QColor::fromRgba(InboxColour::other), QStringLiteral("View details")};
}

// Builds a style sheet colour with alpha from 0 to 1: red 10, green 20, blue 30 at 0.15 gives
// "rgba(10,20,30,0.15)".
QString rgba(const QColor &colour, double alpha)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(alpha);
}

QLabel *plainText(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    // QLabel otherwise guesses the format, and a title or body that looks like markup would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// A card that opens its item when clicked anywhere.
class InboxCard : public QFrame
{
public:
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && onClick)
            onClick();
        QFrame::mouseReleaseEvent(event);
    }
};

QWidget *backButton(QWidget *page)
{
    auto *back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("inboxBack"));
    back->setAccessibleName(QStringLiteral("Back"));
    QObject::connect(back, &QPushButton::clicked, page, [page] {
        // Looked up at click time, because the page may have no navigator yet while it is being
        // built.
        if (Navigator *navigator = Navigator::of(page))
            navigator->maybePop();
    });
    return back;
}
} // namespace

// Turns createdAt into local text. With now at 09:00, an item from 23:50 the evening before gives
// "Yesterday · 23:50" although it is under ten hours old, since the days are split at local
// midnight. Anything at or after today's midnight, a later moment included, counts as today.
// Absent or unreadable times give an empty string.
QString inboxTimeText(const QVariantMap &item, const QDateTime &now)
{
    const QString raw = textOf(item.value(QStringLiteral("createdAt")));
    if (raw.isEmpty())
        return {};
    const QDateTime parsed = QDateTime::fromString(raw, Qt::ISODateWithMs);
    if (!parsed.isValid())
        return {};
    const QDateTime local = parsed.toLocalTime();
    const QDateTime midnight(now.toLocalTime().date(), QTime(0, 0));
    const QString time = local.toString(QStringLiteral("HH:mm"));
    if (local >= midnight)
        return QStringLiteral("Today · ") + time;
    if (local >= midnight.addSecs(-24 * 60 * 60))
        return QStringLiteral("Yesterday · ") + time;
    return QLocale(QLocale::English).toString(local, QStringLiteral("d MMM · HH:mm"));
}

// The texts are both the button labels and the filter values, and shown() refers to them by
// position, so their order matters.
const QStringList ActivityInboxScreenController::kChips = {QStringLiteral("All"), QStringLiteral("Parent requests"),
                                                           QStringLiteral("Home lessons done")};

// Only records its inputs and the current session revision; nothing is read and the timer does not
// run until start. The revision is not renewed later, so a controller serves one session.
ActivityInboxScreenController::ActivityInboxScreenController(bool institution,
                                                             std::shared_ptr<ActivityInboxRepository> repository,
                                                             ItemTest isNew, std::optional<QVariantList> firstItems,
                                                             std::chrono::milliseconds pollPeriod, QObject *parent)
    : QObject(parent)
    , m_institution(institution)
    , m_repository(std::move(repository))
    , m_isNew(std::move(isNew))
    , m_firstItems(std::move(firstItems))
    , m_revision(SessionScopeChanges::revision())
{
    m_timer = new QTimer(this);
    m_timer->setInterval(pollPeriod);
}

// Call once, after the listeners of changed are connected. Items handed in are taken first, then
// restore runs, and the timer starts last; a tick loads only if mayPoll is given and agrees.
void ActivityInboxScreenController::start(std::function<bool()> mounted, std::function<bool()> mayPoll)
{
    m_mounted = std::move(mounted);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            [this](int) { sessionChanged(); });
    if (m_firstItems) {
        m_items = *m_firstItems;
        m_loading = false;
    }
    ErrorZone::launch(restore(), this);
    connect(m_timer, &QTimer::timeout, this, [this, mayPoll = std::move(mayPoll)] {
        if (mayPoll && mayPoll())
            ErrorZone::launch(load(), this);
    });
    m_timer->start();
}

bool ActivityInboxScreenController::polling() const { return m_timer->isActive(); }

// Before start has stored a test, the page counts as mounted.
bool ActivityInboxScreenController::isCurrent() const
{
    return (!m_mounted || m_mounted()) && SessionScopeChanges::revision() == m_revision;
}

// Fills the wait for the service with the saved list, unless items were handed in, and then loads
// in either case.
QCoro::Task<> ActivityInboxScreenController::restore()
{
    QPointer<ActivityInboxScreenController> self(this);
    const std::shared_ptr<ActivityInboxRepository> repository = m_repository;
    const QVariantList saved = co_await repository->cached();
    if (!self || !isCurrent())
        co_return;
    if (!m_firstItems && !saved.isEmpty()) {
        m_items = saved;
        m_loading = false;
        Q_EMIT changed();
    }
    co_await load();
}

// Runs one load at a time: a call while busy returns without queueing, even a forced one. A
// failure keeps the present items and only raises the failed flag, so the list stays readable
// offline.
QCoro::Task<> ActivityInboxScreenController::load(bool force)
{
    if (m_busy || !isCurrent())
        co_return;
    m_busy = true;
    Q_EMIT changed();
    QPointer<ActivityInboxScreenController> self(this);
    const std::shared_ptr<ActivityInboxRepository> repository = m_repository;
    std::optional<QVariantList> loaded;
    try {
        loaded = co_await repository->load(force);
    } catch (...) {
    }
    // After a session change the flags are as sessionChanged left them, and a late answer must not
    // touch them.
    if (!self || !isCurrent())
        co_return;
    if (loaded) {
        m_items = *loaded;
        m_failed = false;
    } else {
        m_failed = true;
    }
    m_loading = false;
    m_busy = false;
    Q_EMIT changed();
}

// Ends the controller's work for good: the timer stops and m_revision no longer matches, so later
// loads return at once. A mounted page is emptied so that the former account's items leave the
// screen. Failed is set because the empty list would otherwise let summary claim that all is
// caught up.
void ActivityInboxScreenController::sessionChanged()
{
    m_timer->stop();
    if (m_mounted && !m_mounted())
        return;
    m_items.clear();
    m_loading = false;
    m_busy = false;
    m_failed = true;
    Q_EMIT changed();
}

// The centre inbox always uses its own test; m_isNew, when given, replaces the default test of the
// parent inbox only.
QVariantList ActivityInboxScreenController::listed() const
{
    QVariantList listed;
    for (const QVariant &value : m_items) {
        const QVariantMap item = value.toMap();
        const bool keep = m_institution ? isCentreNewNotification(item)
                                        : (m_isNew ? m_isNew(item) : isParentNewNotification(item));
        if (keep)
            listed.append(item);
    }
    return listed;
}

// Narrows listed() by the chosen chip, for the centre alone. The second chip matches on type and
// the third on destination, so an item of type "lesson_completed" with destination "lesson_result"
// appears under the third but not the second.
QVariantList ActivityInboxScreenController::shown() const
{
    const QVariantList all = listed();
    if (!m_institution || m_filter == kChips.at(0))
        return all;
    QVariantList shown;
    for (const QVariant &value : all) {
        const QVariantMap item = value.toMap();
        const bool keep = m_filter == kChips.at(1)
                              ? textOf(item.value(QStringLiteral("type"))) == QLatin1String("schedule_request_updated")
                              : textOf(item.value(QStringLiteral("destination"))) == QLatin1String("lesson_result");
        if (keep)
            shown.append(item);
    }
    return shown;
}

int ActivityInboxScreenController::newCount() const
{
    int count = 0;
    // Counted over listed(), not shown(), so choosing a chip does not change the number in the
    // summary.
    for (const QVariant &value : listed()) {
        const QVariantMap item = value.toMap();
        const QVariant isNew = item.value(QStringLiteral("isNew"));
        if (m_institution ? (isNew.typeId() == QMetaType::Bool && isNew.toBool()) : isParentNotificationUnread(item))
            ++count;
    }
    return count;
}

QString ActivityInboxScreenController::summary() const
{
    const int count = newCount();
    // After a failed refresh nothing says whether more arrived: no "caught up" beside the failure.
    if (count == 0)
        return m_failed ? QString() : QStringLiteral("You’re all caught up.");
    // Two new items in the parent inbox give "2 new updates for your family."; a single one in the
    // centre gives "1 new update for your centre."
    return QStringLiteral("%1 new %2 for %3.")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("update") : QStringLiteral("updates"))
        .arg(m_institution ? QStringLiteral("your centre") : QStringLiteral("your family"));
}

void ActivityInboxScreenController::setFilter(const QString &chip)
{
    m_filter = chip;
    Q_EMIT changed();
}

void ActivityInboxScreenController::open(const QVariantMap &item)
{
    if (m_opening || !isCurrent())
        return;
    // Stays set, so a double click or a second card cannot close the page twice.
    m_opening = true;
    ActivityInboxRepository::markOpenedItemRead(m_repository, item);
    // Asked again, because marking the item read can announce it to listeners before this line is
    // reached.
    if (!m_mounted || m_mounted())
        Q_EMIT closeWith(item);
}

// Builds the fixed widgets once; later changes go through rebuild, which toggles, relabels and
// refills them. changeSignal and signal work as a pair in Qt's string form, and both must be given
// to have an effect. The chips and the settings button exist only for the centre.
ActivityInboxScreen::ActivityInboxScreen(bool institution, std::shared_ptr<ActivityInboxRepository> repository,
                                         ItemTest isNew, QObject *changeSignal, const char *signal,
                                         std::optional<QVariantList> firstItems, std::chrono::milliseconds pollPeriod,
                                         QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("activityInboxScreen"));
    m_controller = new ActivityInboxScreenController(institution, std::move(repository), std::move(isNew),
                                                     std::move(firstItems), pollPeriod, this);

    auto *content = new QWidget;
    content->setMaximumWidth(880);
    auto *column = new QVBoxLayout(content);

    auto *header = new QHBoxLayout;
    header->addWidget(backButton(this));
    auto *title = plainText(QString());
    LanguageReread::text(title,
                         [title] { return KestrovaCopy::of(title).text(QStringLiteral("centre.notifications")); });
    title->setStyleSheet(QStringLiteral("color:white;font-size:22px;font-weight:700;"));
    header->addWidget(title, 1);
    if (institution) {
        auto *settings = new QPushButton(QStringLiteral("⚙"));
        settings->setObjectName(QStringLiteral("inboxSettings"));
        settings->setToolTip(QStringLiteral("Notification settings"));
        settings->setAccessibleName(QStringLiteral("Notification settings"));
        connect(settings, &QPushButton::clicked, this, [this] {
            if (Navigator *navigator = Navigator::of(this))
                ErrorZone::launch(navigator->push(new NotificationSettingsScreen));
        });
        header->addWidget(settings);
    }
    m_refresh = new QPushButton(QStringLiteral("⟳"));
    m_refresh->setObjectName(QStringLiteral("inboxRefresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh notifications"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh notifications"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->load(true), this); });
    header->addWidget(m_refresh);
    column->addLayout(header);

    m_summary = plainText(QString());
    m_summary->setObjectName(QStringLiteral("inboxSummary"));
    m_summary->setStyleSheet(QStringLiteral("color:white;"));
    column->addWidget(m_summary);

    if (institution) {
        m_chips = new QWidget;
        auto *chips = new QHBoxLayout(m_chips);
        chips->setContentsMargins(0, 0, 0, 0);
        for (const QString &chip : ActivityInboxScreenController::kChips) {
            auto *button = new QPushButton(chip);
            button->setCheckable(true);
            button->setAutoExclusive(true);
            // Compared with the controller's filter, so the pressed chip matches the list from the
            // start; as auto-exclusive siblings, the buttons then keep one chip pressed.
            button->setChecked(chip == m_controller->filter());
            connect(button, &QPushButton::clicked, this, [this, chip] { m_controller->setFilter(chip); });
            chips->addWidget(button);
        }
        chips->addStretch();
        column->addWidget(m_chips);
    }

    m_progress = new QProgressBar;
    // An equal minimum and maximum of 0 makes Qt draw a moving busy bar, as no share of progress
    // is known.
    m_progress->setRange(0, 0);
    m_progress->setMaximumHeight(3);
    m_progress->setTextVisible(false);
    column->addWidget(m_progress);

    m_failure = new QWidget;
    auto *failure = new QHBoxLayout(m_failure);
    failure->setContentsMargins(0, 0, 0, 0);
    auto *failureText = plainText(QStringLiteral("Couldn’t refresh. Your saved updates are still here."));
    failureText->setStyleSheet(lookSheet(QStringLiteral("color:%inbox.failure%;")));
    failure->addWidget(failureText, 1);
    auto *retry = new QPushButton(QStringLiteral("Retry"));
    connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->load(true), this); });
    failure->addWidget(retry);
    column->addWidget(m_failure);

    auto *spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("inboxSpinner"));
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumWidth(120);
    m_spinner = spinner;
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("background:transparent;"));
    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    setSeeThroughPage(scroll, listHost);
    column->addWidget(scroll, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(centredSpacePage(content));

    connect(m_controller, &ActivityInboxScreenController::changed, this, [this] { rebuild(); });
    connect(m_controller, &ActivityInboxScreenController::closeWith, this, [this](const QVariantMap &item) {
        // Pops only while this page is on top; otherwise a page pushed above it would be closed
        // with this item.
        if (Navigator *navigator = Navigator::of(this); navigator && navigator->topPage() == this)
            navigator->pop(item);
    });
    if (changeSignal && signal) {
        // A change of the opener's test lists the items anew.
        QObject::connect(changeSignal, signal, m_controller, SIGNAL(changed()));
    }
    // Until the first such signal the application state is not consulted, and polling is allowed
    // as if the app were active.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { m_appStateKnown = true; });

    QPointer<ActivityInboxScreen> self(this);
    // Mounted from construction until the navigator that held the page lets it go.
    m_controller->start([self] {
                            if (!self)
                                return false;
                            // Latches once a navigator has been seen: before that, having none
                            // means the page is not placed yet; afterwards Navigator::isMounted
                            // decides.
                            if (Navigator::of(self))
                                self->m_placed = true;
                            return self->m_placed ? Navigator::isMounted(self) : true;
                        },
                        [self] {
                            // Polling rests while another page covers this one or the app is in
                            // the background; the timer keeps ticking and the load is skipped.
                            return self && self->onTop()
                                   && (!self->m_appStateKnown
                                       || QGuiApplication::applicationState() == Qt::ApplicationActive);
                        });
    // Draws the first state, including items handed in, for which start itself emits no signal.
    rebuild();
}

bool ActivityInboxScreen::onTop() const
{
    const Navigator *navigator = Navigator::of(this);
    return navigator && navigator->topPage() == this;
}

// Brings each widget in line with the controller. While loading, the spinner shows and the list is
// hidden; later refreshes keep the cards visible and show the thin bar instead. Cards are made
// anew every time, so nothing may keep a plain pointer to one across a change.
void ActivityInboxScreen::rebuild()
{
    const ActivityInboxScreenController &state = *m_controller;
    m_refresh->setEnabled(!state.busy());
    m_summary->setText(state.summary());
    m_summary->setVisible(!m_summary->text().isEmpty());
    m_progress->setVisible(state.busy() && !state.loading());
    m_failure->setVisible(state.failed());
    m_spinner->setVisible(state.loading());

    // takeAt hands over the layout item only; its widget must be removed separately, and the
    // trailing stretch has none. Hiding and unparenting act at once, while deleteLater waits for
    // the event loop, so old cards do not linger beside the new ones.
    while (QLayoutItem *entry = m_list->takeAt(0)) {
        if (QWidget *widget = entry->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete entry;
    }
    m_list->parentWidget()->setVisible(!state.loading());
    if (state.loading())
        return;
    const QVariantList shown = state.shown();
    if (shown.isEmpty()) {
        auto *empty = new QWidget;
        empty->setObjectName(QStringLiteral("inboxEmpty"));
        auto *block = new QVBoxLayout(empty);
        for (const QString &text :
             {QStringLiteral("🔔"), QStringLiteral("Updates will appear here"),
              state.institution() ? QStringLiteral("Lesson results and new parents, in one place.")
                                  : QStringLiteral("Lessons, schedule changes, reports and invoices.")}) {
            auto *label = plainText(text);
            label->setAlignment(Qt::AlignHCenter);
            label->setStyleSheet(QStringLiteral("color:white;"));
            block->addWidget(label);
        }
        m_list->addWidget(empty);
    }
    for (const QVariant &item : shown)
        m_list->addWidget(card(item.toMap()));
    m_list->addStretch();
}

// Makes one card, left without a parent until the caller adds it to the list layout. A lesson card
// in the parent inbox shows a play button in place of the student, body, time and action lines;
// both the button and the card lead to the same open call.
QWidget *ActivityInboxScreen::card(const QVariantMap &item)
{
    const CardStyle style = styleOf(textOf(item.value(QStringLiteral("destination"))));
    // Only a real boolean counts; a number or text in isNew leaves the card drawn as read.
    const bool unread = item.value(QStringLiteral("isNew")).typeId() == QMetaType::Bool
                        && item.value(QStringLiteral("isNew")).toBool();
    auto *card = new InboxCard;
    card->setObjectName(QStringLiteral("inboxCard"));
    card->setCursor(Qt::PointingHandCursor);
    // The #inboxCard selector keeps the background and border off the child labels. arg fills in
    // both values in one pass, so the %inbox names inside them survive for lookSheet, which runs
    // last.
    card->setStyleSheet(
        lookSheet(QStringLiteral("#inboxCard{background:%1;border:1px solid %2;border-radius:14px;}")
                      .arg(unread ? QStringLiteral("%inbox.unreadCard%") : QStringLiteral("%inbox.readCard%"),
                           unread ? rgba(style.accent, 0.55) : QStringLiteral("%inbox.readCardBorder%"))));
    QPointer<ActivityInboxScreenController> controller(m_controller);
    // The lambda owns a copy of the item, since the controller's list may be replaced while the
    // card is on screen.
    card->onClick = [controller, item] {
        if (controller)
            controller->open(item);
    };

    auto *row = new QHBoxLayout(card);
    auto *badge = new QLabel(style.icon);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:20px;").arg(rgba(style.accent, 0.15)));
    row->addWidget(badge, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    const QString student = textOf(item.value(QStringLiteral("studentName"))).trimmed();
    const bool lessonCard = !m_controller->institution()
                            && textOf(item.value(QStringLiteral("destination"))) == QLatin1String("lesson");
    // For student "Sam" a lesson card reads "New lesson for Sam", and without a name "New lesson".
    // Elsewhere "Update" stands in only when the title field is missing; a title present but empty
    // stays empty.
    const QString titleText = lessonCard
                                  ? (student.isEmpty() ? QStringLiteral("New lesson") : QStringLiteral("New lesson for ") + student)
                                  : (item.contains(QStringLiteral("title")) ? textOf(item.value(QStringLiteral("title")))
                                                                            : QStringLiteral("Update"));
    auto *title = plainText(titleText);
    title->setObjectName(QStringLiteral("inboxCardTitle"));
    title->setStyleSheet(QStringLiteral("color:white;font-weight:700;"));
    titleRow->addWidget(title, 1);
    if (unread) {
        auto *dot = new QLabel;
        dot->setObjectName(QStringLiteral("inboxUnreadDot"));
        dot->setAccessibleName(QStringLiteral("Unread"));
        dot->setFixedSize(8, 8);
        dot->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;").arg(style.accent.name()));
        titleRow->addWidget(dot);
    }
    column->addLayout(titleRow);

    if (lessonCard) {
        auto *play = new QPushButton(QStringLiteral("▶ Play now"));
        play->setObjectName(QStringLiteral("inboxPlayNow"));
        play->setCursor(Qt::PointingHandCursor);
        // Its own fill and ink: inside the card's style sheet the default button draws dark on dark.
        const QColor ink = contrastRatio(style.accent, QColor::fromRgba(InboxColour::onAccent))
                >= contrastRatio(style.accent, Qt::white)
            ? QColor::fromRgba(InboxColour::onAccent)
            : QColor(Qt::white);
        // The ink is whichever of the two candidates contrasts more with the accent, with a tie
        // going to onAccent; lighter(110) makes the hover fill ten percent brighter.
        play->setStyleSheet(QStringLiteral("QPushButton#inboxPlayNow { background: %1; color: %2; border: none;"
                                           " border-radius: 14px; padding: 6px 14px; font-weight: 700; }"
                                           "QPushButton#inboxPlayNow:hover { background: %3; }")
                                .arg(style.accent.name(), ink.name(), style.accent.lighter(110).name()));
        // The button takes its own mouse events, so the card's release handler does not run for it
        // and the click has to be wired here too.
        connect(play, &QPushButton::clicked, card, [controller, item] {
            if (controller)
                controller->open(item);
        });
        column->addWidget(play, 0, Qt::AlignLeft);
    } else {
        if (!student.isEmpty()) {
            auto *name = plainText(student);
            name->setStyleSheet(QStringLiteral("color:%1;").arg(style.accent.name()));
            column->addWidget(name);
        }
        auto *body = plainText(textOf(item.value(QStringLiteral("body"))));
        body->setStyleSheet(lookSheet(QStringLiteral("color:%inbox.bodyText%;")));
        column->addWidget(body);
        auto *foot = new QHBoxLayout;
        // The text is fixed when the card is built; "Today" turns into "Yesterday" only at a later
        // rebuild.
        auto *time = plainText(inboxTimeText(item, Clock::now()));
        time->setObjectName(QStringLiteral("inboxCardTime"));
        time->setStyleSheet(lookSheet(QStringLiteral("color:%inbox.timeText%;")));
        foot->addWidget(time, 1);
        auto *action = plainText(style.action + QStringLiteral(" →"));
        action->setObjectName(QStringLiteral("inboxCardAction"));
        action->setStyleSheet(QStringLiteral("color:%1;").arg(style.accent.name()));
        foot->addWidget(action);
        column->addLayout(foot);
    }
    row->addLayout(column, 1);
    return card;
}

// The first text of each pair is the key in the preferences map, the second the label; the order
// here is the order on screen.
const QList<std::pair<QString, QString>> NotificationSettingsScreen::kTopics = {
    {QStringLiteral("lessons"), QStringLiteral("Lessons and completed results")},
    {QStringLiteral("reports"), QStringLiteral("New reports")},
    {QStringLiteral("invoices"), QStringLiteral("New invoices")},
    {QStringLiteral("roster"), QStringLiteral("Roster changes")},
    {QStringLiteral("calendar"), QStringLiteral("Calendar tasks and lesson reminders")},
};

// Creates the widgets before the first rebuild, which touches them, and then starts loading; the
// switches appear only once preferences have arrived.
NotificationSettingsScreen::NotificationSettingsScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("notificationSettingsScreen"));
    auto *root = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->addWidget(backButton(this));
    QLabel *title = plainText(QString());
    LanguageReread::text(title,
                         [title] { return KestrovaCopy::of(title).text(QStringLiteral("centre.notifications")); });
    header->addWidget(title, 1);
    root->addLayout(header);
    root->addWidget(plainText(
        QStringLiteral("Choose which updates reach this device. All updates remain available in your inbox.")));
    auto *switches = new QWidget;
    m_switches = new QVBoxLayout(switches);
    root->addWidget(switches);
    m_progress = new QProgressBar;
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(3);
    root->addWidget(m_progress);
    m_errorText = plainText(QString());
    m_errorText->setObjectName(QStringLiteral("settingsError"));
    root->addWidget(m_errorText);
    m_retry = new QPushButton(QStringLiteral("Retry"));
    connect(m_retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(loadPreferences(), this); });
    root->addWidget(m_retry, 0, Qt::AlignLeft);
    auto *enable = new QPushButton(QStringLiteral("🔔 Enable phone notifications"));
    enable->setObjectName(QStringLiteral("enablePhoneNotifications"));
    connect(enable, &QPushButton::clicked, this, [this] {
        ErrorZone::launch(DeviceTokenService::instance().registerAfterLogin());
        if (Navigator *navigator = Navigator::of(this))
            navigator->showSnackBar(
                QStringLiteral("If alerts are disabled, allow Kestrova notifications in your phone’s Settings."),
                std::chrono::seconds(4));
    });
    root->addWidget(enable, 0, Qt::AlignLeft);
    root->addStretch();
    rebuild();
    ErrorZone::launch(loadPreferences(), this);
}

// Used for the first load and for Retry. Clearing the error first makes rebuild show the progress
// bar again while no preferences are held. A failure leaves earlier preferences in place.
QCoro::Task<> NotificationSettingsScreen::loadPreferences()
{
    QPointer<NotificationSettingsScreen> self(this);
    m_error.reset();
    rebuild();
    std::optional<QVariantMap> loaded;
    try {
        loaded = co_await DeviceTokenService::instance().preferences();
    } catch (...) {
    }
    if (!self)
        co_return;
    if (loaded) {
        m_preferences = loaded;
        m_error.reset();
    } else {
        m_error = QStringLiteral("Connect to the internet to load notification settings.");
    }
    rebuild();
}

// Sends the whole map with one topic altered and takes the service's answer as the new state; on
// failure m_preferences keeps the old values, so the switch is drawn as before. A call without
// loaded preferences or during another save is dropped, which keeps two saves from overwriting
// each other.
QCoro::Task<> NotificationSettingsScreen::change(QString topic, bool on)
{
    if (!m_preferences || m_saving)
        co_return;
    QPointer<NotificationSettingsScreen> self(this);
    m_saving = true;
    rebuild();
    QVariantMap changes = *m_preferences;
    changes.insert(topic, on);
    std::optional<QVariantMap> answer;
    try {
        answer = co_await DeviceTokenService::instance().preferences(changes);
    } catch (...) {
    }
    if (!self)
        co_return;
    if (answer) {
        m_preferences = answer;
        m_error.reset();
    } else {
        m_error = QStringLiteral("Your setting wasn’t saved. Please try again.");
    }
    m_saving = false;
    rebuild();
}

// Makes the switches anew from m_preferences and sets the status widgets. The bar shows during the
// first load, when there are neither preferences nor an error, and during a save; the error text
// and Retry appear together.
void NotificationSettingsScreen::rebuild()
{
    while (QLayoutItem *entry = m_switches->takeAt(0)) {
        if (QWidget *widget = entry->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            // Deferred, because a click on a switch leads here through change while that switch is
            // still running its handler.
            widget->deleteLater();
        }
        delete entry;
    }
    if (m_preferences) {
        for (const auto &[topic, label] : kTopics) {
            auto *toggle = new QCheckBox(label);
            toggle->setObjectName(QStringLiteral("topic_") + topic);
            const QVariant value = m_preferences->value(topic);
            // A topic the service does not mention, or gives as null, counts as on.
            toggle->setChecked(!value.isValid() || value.isNull() || value.toBool());
            toggle->setEnabled(!m_saving);
            const QString key = topic;
            // clicked rather than toggled, as setChecked in the handler would fire toggled again.
            // For a switch that is on, a click passes false, the handler puts it back to on, and
            // change sends false.
            connect(toggle, &QCheckBox::clicked, this, [this, key, toggle](bool on) {
                // The switch shows the stored value until the service answers.
                toggle->setChecked(!on);
                ErrorZone::launch(change(key, on), this);
            });
            m_switches->addWidget(toggle);
        }
    }
    m_progress->setVisible((!m_preferences && !m_error) || m_saving);
    m_errorText->setVisible(m_error.has_value());
    m_errorText->setText(m_error.value_or(QString()));
    m_retry->setVisible(m_error.has_value());
}
