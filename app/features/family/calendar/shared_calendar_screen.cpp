/*
 * Draws the child's calendar page from a state object and passes the clicks back to it. The screen
 * keeps no calendar data of its own: the state's changed signal posts a rebuild, which drops the
 * old content widget and builds a new one from the current state and store. Clicks change the view
 * or day on the state, launch a task, or first open a dialog or sheet. A task reports back through
 * another changed signal, or through failed, which becomes a snack bar. A redraw can delete the
 * clicked card, so its handlers hold a copy of the entry.
 */
#include "features/family/calendar/shared_calendar_screen.h"

#include "kit/ui/tinted_icon.h"
#include "core/error_zone.h"
#include "kit/family/family_picture.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_sheet.h"
#include "kit/zori/zori_shell.h"
#include "features/records/schedule/parent_centre_lesson.h"
#include "platform/routing/navigator.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "core/utils/json_read.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {
QString scsText(const QJsonObject &object, const char *key)
{
    return textOf(object.value(QLatin1String(key)));
}

// The default colour is an invalid QColor, which leaves the label with the colour its style gives
// it.
QLabel *scsLabel(const QString &text, const QString &name, QWidget *parent, const QColor &colour = QColor())
{
    auto *label = new QLabel(parent);
    // Titles, names and descriptions come from the service and other family members.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setObjectName(name);
    if (colour.isValid())
        keepTextColour(label, colour);
    return label;
}

// Qt takes a single "&" in a button's text as the mark of a shortcut key, so the text goes through
// literalAmpersands first. An empty icon name gives a button without an icon.
QPushButton *scsButton(const QString &text, const QString &name, const QString &icon, QWidget *parent)
{
    auto *button = new QPushButton(literalAmpersands(text), parent);
    button->setObjectName(name);
    if (!icon.isEmpty())
        button->setIcon(zoriIcon(icon));
    return button;
}

// Being checkable, a selected chip unchecks itself when clicked. The view and mode handlers emit
// changed even if the choice is the same, and the redraw then sets the check mark from the state
// again.
QPushButton *scsChip(const QString &text, const QString &name, bool selected, QWidget *parent)
{
    QPushButton *chip = scsButton(text, name, {}, parent);
    chip->setProperty("zoriChip", true);
    chip->setCheckable(true);
    chip->setChecked(selected);
    return chip;
}

QProgressBar *scsThinBar(const QString &name, QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    bar->setObjectName(name);
    // Minimum and maximum both 0 make Qt show a moving busy bar instead of a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

// Whole numbers lose their decimal point: 5.0 gives "5", while 2.5 stays "2.5". A value that is
// not a number reads as 0 and gives "0".
QString scsNumber(const QJsonValue &value)
{
    const double number = value.toDouble();
    return number == std::floor(number) ? QString::number(qint64(number)) : QString::number(number);
}
} // namespace

// The order matters: the refresh button needs the state for its connection, the shell needs the
// button and the scroll area, and the first rebuild needs the state, the button and the column.
SharedCalendarScreen::SharedCalendarScreen(FamilyRepository repository, SharedCalendarInputs inputs, TimerFactory &timers,
                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("shared-calendar"));
    // The state asks this callback on every tick whether the page is on top. A guarded pointer
    // lets it answer false once the screen is gone, and a screen outside a navigator counts as not
    // shown too, so the tick then does no work.
    const QPointer<SharedCalendarScreen> self(this);
    m_state = new SharedCalendarScreenState(std::move(repository), std::move(inputs), timers,
                                            [self] {
                                                Navigator *navigator = self ? Navigator::of(self) : nullptr;
                                                return navigator && navigator->topPageHolds(self);
                                            },
                                            this);
    // Redraws are posted and not run inside the signal, as changed is often emitted from within a
    // click handler of a control that the redraw replaces.
    connect(m_state, &SharedCalendarScreenState::changed, this, &SharedCalendarScreen::scheduleRebuild);
    connect(m_state, &SharedCalendarScreenState::failed, this, &SharedCalendarScreen::showFailure);

    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("refresh"));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setMinimumSize(48, 48);
    m_refresh->setAutoRaise(true);
    setTextTintedIcon(m_refresh, zoriIcon(QStringLiteral("refresh")));
    // The button shows an icon without text, so the tooltip and the accessible name are what tell
    // a user or a screen reader its purpose.
    m_refresh->setToolTip(QStringLiteral("Refresh calendar"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh calendar"));
    connect(m_refresh, &QToolButton::clicked, m_state, &SharedCalendarScreenState::reload);

    m_area = new QScrollArea;
    m_area->setObjectName(QStringLiteral("calendar-scroll"));
    m_area->setFrameShape(QFrame::NoFrame);
    // The scroll area, this page and its column stay for the life of the screen. Rebuild swaps the
    // one content widget inside the column.
    auto *page = new QWidget;
    m_column = new QVBoxLayout(page);
    m_column->setContentsMargins(16, 12, 16, 24);
    setSeeThroughPage(m_area, page);

    ZoriShell::Options options;
    options.kidMode = true;
    options.actions = {m_refresh};
    m_shell = new ZoriShell(QStringLiteral("My Schedule"), m_area, options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);
    ZoriLook::applyTo(this);
    // The first drawing is done directly, so the page has content before the event loop runs
    // again.
    rebuild();
}

// Closes the state while the screen is still whole, which stops its timer and cuts it off from the
// store's signals. The state is a child and is deleted later by Qt; its own destructor calls close
// again, which then returns at once.
SharedCalendarScreen::~SharedCalendarScreen()
{
    m_state->close();
}

// Folds several changes into one drawing. If a step emits changed and its reload emits it again
// before the event loop turns, the second call finds the flag set and posts nothing.
void SharedCalendarScreen::scheduleRebuild()
{
    if (m_rebuildPosted)
        return;
    m_rebuildPosted = true;
    // Drawn on the next turn: a control may be in the middle of its own click.
    QMetaObject::invokeMethod(this, &SharedCalendarScreen::rebuild, Qt::QueuedConnection);
}

void SharedCalendarScreen::rebuild()
{
    // Cleared before drawing, so a change signalled while the content is being built posts a new
    // rebuild instead of being lost.
    m_rebuildPosted = false;
    // Refresh waits for the team part alone; a running load of the learning part leaves it
    // enabled.
    m_refresh->setEnabled(!m_state->c->loadingTeam());
    // The guarded pointer is null on the first run. Later the old content is hidden at once, or it
    // would stay on the page beside the new one until the event loop deletes it. Deletion is put
    // off because one of its buttons may still be handling a click.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = buildContent();
    m_column->addWidget(m_content);
    ZoriLook::applyTo(m_content);
    // Shown here so that the new content takes the place of the old in the same turn.
    m_content->show();
}

// Builds the chips, date row, notices and cards from top to bottom. The result has no parent yet;
// rebuild puts it into the column, which gives it one.
QWidget *SharedCalendarScreen::buildContent()
{
    SharedCalendarScreenState *s = m_state;
    SharedCalendarStore *store = s->c;
    const ZoriTheme &theme = ZoriLook::theme();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("calendar-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // View chips: they only filter.
    auto *views = new QHBoxLayout;
    // Exactly one of the three chips is selected: showAll wins, then learning decides between the
    // learning chip and the plans chip. With showAll true and learning true, only "All" is
    // checked.
    const bool plans = !s->showAll && !s->learning;
    QPushButton *all = scsChip(QStringLiteral("All"), QStringLiteral("view-all"), s->showAll, content);
    QPushButton *parent = scsChip(QStringLiteral("Parent plans"), QStringLiteral("view-plans"), plans, content);
    QPushButton *world = scsChip(QStringLiteral("My Vuvivovo Dered"), QStringLiteral("view-learning"), s->learning && !s->showAll, content);
    // Handlers use the state as their context, so the connection ends with the state as well as
    // with the chip.
    connect(all, &QPushButton::clicked, s, [s] { s->chooseView(true, s->learning); });
    connect(parent, &QPushButton::clicked, s, [s] { s->chooseView(false, false); });
    connect(world, &QPushButton::clicked, s, [s] { s->chooseView(false, true); });
    for (QPushButton *chip : {all, parent, world})
        views->addWidget(chip);
    views->addStretch();
    column->addLayout(views);
    const QString caption = s->showAll ? QStringLiteral("Your mission flight plan: parent plans and centre lessons together.")
        : s->learning ? QStringLiteral("Lessons and activities from your learning world. Your centre manages lesson times.")
                      : QStringLiteral("Your plans and little wins. Finish a task, then ask your parent to approve your Reduz.");
    column->addWidget(scsLabel(caption, QStringLiteral("caption"), content, theme.mutedText));

    // Mode chips: each reads again.
    auto *modes = new QHBoxLayout;
    // The mode text is three things at once: the value compared with the state's mode, the chip's
    // label and the tail of its object name, as in "mode-Today".
    for (const QString &mode : {SharedCalendarScreenState::kToday, SharedCalendarScreenState::kComingUp,
                                SharedCalendarScreenState::kThisWeek, SharedCalendarScreenState::kCompleted}) {
        QPushButton *chip = scsChip(mode, QStringLiteral("mode-") + mode, s->mode == mode, content);
        connect(chip, &QPushButton::clicked, s, [s, mode] { s->chooseMode(mode); });
        modes->addWidget(chip);
    }
    modes->addStretch();
    column->addLayout(modes);

    // Date row.
    auto *dates = new QHBoxLayout;
    QPushButton *previous = scsButton(QStringLiteral("Previous"), QStringLiteral("previous"), QStringLiteral("chevron_left"), content);
    QPushButton *next = scsButton(QStringLiteral("Next"), QStringLiteral("next"), QStringLiteral("chevron_right"), content);
    const QDate day = s->day.date();
    const QString dateText = s->mode == SharedCalendarScreenState::kComingUp
        ? QString::number(day.year()) + QStringLiteral(" · ") + QLocale().toString(day, QStringLiteral("MMMM yyyy"))
        : QLocale().toString(day, QStringLiteral("ddd, MMM d"));
    QPushButton *date = scsButton(dateText, QStringLiteral("date"), QStringLiteral("calendar"), content);
    connect(previous, &QPushButton::clicked, s, [s] { s->step(-1); });
    connect(next, &QPushButton::clicked, s, [s] { s->step(1); });
    connect(date, &QPushButton::clicked, this, &SharedCalendarScreen::openDatePicker);
    dates->addWidget(previous);
    dates->addWidget(date, 1);
    dates->addWidget(next);
    column->addLayout(dates);

    // Filtered once per drawing, so the loading line, the empty picture and the cards all follow
    // the same list.
    const QList<QJsonObject> visible = s->visibleEntries();
    if (s->loadingShown()) {
        column->addWidget(scsThinBar(QStringLiteral("loading-bar"), content));
        // Rows already on the page, for example from a saved copy, turn the wording from "Loading"
        // to "Updating", and the cards stay visible under the bar meanwhile.
        const QString loading = s->learning && !s->showAll
            ? (visible.isEmpty() ? QStringLiteral("Loading your lessons…") : QStringLiteral("Updating centre lessons…"))
            : (visible.isEmpty() ? QStringLiteral("Loading your plans…") : QStringLiteral("Updating your calendar…"));
        column->addWidget(scsLabel(loading, QStringLiteral("loading"), content, theme.mutedText));
    }
    if (store->message())
        column->addWidget(scsLabel(*store->message(), QStringLiteral("message"), content, QColor::fromRgba(kAmber)));

    // Shown while saved actions have still to be sent. The count sets the plural: 1 gives "1 saved
    // action waiting to sync", 3 gives "3 saved actions waiting to sync".
    if (!store->outbox().isEmpty()) {
        auto *banner = new QFrame(content);
        banner->setObjectName(QStringLiteral("waiting"));
        banner->setProperty("zoriCard", true);
        auto *row = new QHBoxLayout(banner);
        auto *icon = new QLabel(banner);
        icon->setPixmap(zoriTintedPixmap(zoriIcon(QStringLiteral("cloud_upload")), 28, theme.accent, devicePixelRatioF()));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        const qsizetype count = store->outbox().size();
        texts->addWidget(scsLabel(QString::number(count) + QStringLiteral(" saved action") + (count == 1 ? QString() : QStringLiteral("s"))
                                      + QStringLiteral(" waiting to sync"),
                                  QStringLiteral("waiting-count"), banner, theme.text));
        texts->addWidget(scsLabel(QStringLiteral("Rewards and centre requests are confirmed only after the server accepts them."),
                                  QStringLiteral("waiting-line"), banner, theme.mutedText));
        row->addLayout(texts, 1);
        QPushButton *retry = scsButton(QStringLiteral("Retry"), QStringLiteral("retry"), QStringLiteral("refresh"), banner);
        // Disabled while a sync is running. The button follows the sync because the store's
        // changed signal leads to a redraw.
        retry->setEnabled(!store->syncing());
        connect(retry, &QPushButton::clicked, s, [store] { ErrorZone::launch(store->retry(true), store); });
        row->addWidget(retry);
        column->addWidget(banner);
    }

    // An empty list alone is not enough to say the day is free: the rows may still be loading, or
    // a message above may already explain why there are none. Only when neither holds is the empty
    // picture drawn.
    if (visible.isEmpty() && !s->loadingShown() && !store->message()) {
        const bool learningView = s->learning && !s->showAll;
        auto *empty = new QFrame(content);
        empty->setObjectName(QStringLiteral("empty"));
        auto *emptyColumn = new QVBoxLayout(empty);
        auto *icon = new QLabel(empty);
        icon->setAlignment(Qt::AlignCenter);
        icon->setPixmap(zoriTintedPixmap(zoriIcon(learningView ? QStringLiteral("school") : QStringLiteral("sun")), 72,
                                         theme.accent, devicePixelRatioF()));
        emptyColumn->addWidget(icon);
        QLabel *text = scsLabel(learningView ? QStringLiteral("No lessons in this view.") : QStringLiteral("A little room in your day!"),
                                QStringLiteral("empty-text"), empty, theme.text);
        text->setAlignment(Qt::AlignCenter);
        emptyColumn->addWidget(text);
        column->addWidget(empty);
    }

    for (const QJsonObject &entry : visible)
        column->addWidget(buildCard(entry));
    // Takes up the spare height, so a few cards stay at the top instead of spreading over the
    // page.
    column->addStretch();
    return content;
}

// Turns one calendar entry into a card: picture, texts, chips, notices and the buttons that its
// kind and state allow. The card starts without a parent and gets one from the layout it is added
// to.
QWidget *SharedCalendarScreen::buildCard(const QJsonObject &entry)
{
    SharedCalendarScreenState *s = m_state;
    const ZoriTheme &theme = ZoriLook::theme();
    const QString key = scsText(entry, "key");
    const bool learningSource = scsText(entry, "source") == QLatin1String("learning");
    const QString state = SharedCalendarScreenState::_state(entry);
    // Compared with a JSON true, so a missing field, a 1 or the text "true" does not count as
    // pending.
    const bool pending = entry.value(QLatin1String("pending")) == QJsonValue(true);
    const bool actionable = s->actionable(entry);
    const QString kind = scsText(entry, "kind");
    const bool missionTask = SharedCalendarScreenState::isMissionTask(entry);

    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("card-") + key);
    card->setProperty("zoriCard", true);
    // The item the calendar was opened for keeps its own outline even when it comes from the
    // learning source, as that test comes first.
    const QColor outline = QColor::fromRgba(s->isInitialItem(entry) ? kInitialOutline : learningSource ? kLearningOutline : kPlanOutline);
    card->setProperty("outline", outline);
    // Keys hold ":", which a style sheet's id selector would read as a pseudo-state: the rule names
    // the card by a property only it carries.
    card->setProperty("calendarCard", true);
    // The property has to be set before the style sheet, because Qt does not check a property
    // selector again when the property changes later. HexRgb writes the colour as "#rrggbb" and
    // leaves out its alpha.
    card->setStyleSheet(QStringLiteral("QFrame[calendarCard=\"true\"] { border: 2px solid %1; border-radius: 20px; }")
                            .arg(outline.name(QColor::HexRgb)));
    auto *row = new QHBoxLayout(card);
    row->setSpacing(12);

    // Picture.
    QWidget *picture = nullptr;
    if (scsText(entry, "characterId") == QLatin1String("yarla")) {
        auto *label = new QLabel(card);
        const QPixmap yarla(QStringLiteral(":/assets/images/yarla_avatar.png"));
        // A picture that cannot be loaded gives a null pixmap, and the school icon takes its
        // place. Scaling keeps the proportions: a 112 by 56 image becomes 56 by 28 inside the
        // fixed 56 by 56 label.
        label->setPixmap(yarla.isNull() ? zoriTintedPixmap(zoriIcon(QStringLiteral("school")), 56, theme.learning, devicePixelRatioF())
                                        : yarla.scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        label->setFixedSize(56, 56);
        picture = label;
    } else {
        picture = new FamilyPicture(scsText(entry, "visualId"), entry.value(QLatin1String("activity")).toObject().toVariantMap(),
                                    !learningSource, 56, card);
    }
    picture->setObjectName(QStringLiteral("picture"));
    row->addWidget(picture, 0, Qt::AlignTop);

    auto *body = new QVBoxLayout;
    body->setSpacing(4);
    row->addLayout(body, 1);
    body->addWidget(scsLabel(scsText(entry, "title"), QStringLiteral("title"), card, theme.text));

    // A missing timing object reads as an empty one, so the line may hold little more than the
    // day. With a start of 14:00 and an end of 15:00 it ends in "14:00 – 15:00"; an end time is
    // added to an all-day entry as well.
    const QJsonObject timing = entry.value(QLatin1String("timing")).toObject();
    QString time = scsText(entry, "day") + QStringLiteral(" · ");
    time += timing.value(QLatin1String("allDay")) == QJsonValue(true) ? QStringLiteral("All day") : scsText(timing, "startTime");
    if (!scsText(timing, "endTime").isEmpty())
        time += QStringLiteral(" – ") + scsText(timing, "endTime");
    body->addWidget(scsLabel(time, QStringLiteral("time"), card, theme.mutedText));

    QStringList names;
    const QJsonArray playerIds = entry.value(QLatin1String("playerIds")).toArray();
    // Goes through the players of the store's document and keeps those whose id the entry lists.
    // Names therefore come in the document's order, and an id without a matching player is left
    // out.
    for (const QJsonObject &player : calendarRows(s->c->document().value(QLatin1String("players")))) {
        // JSON values match only when their types do: the text "7" does not find the number 7.
        if (playerIds.contains(player.value(QLatin1String("playerId"))))
            names.append(scsText(player, "displayName"));
    }
    if (!names.isEmpty())
        body->addWidget(scsLabel(names.join(QStringLiteral(", ")), QStringLiteral("players"), card, theme.mutedText));

    // Tested before the learning source, so a learning item that carries a mission id is shown as
    // coming from the parent. The plans filter of the state sorts such an item the same way.
    if (kind == QLatin1String("mission") || json::isPresent(entry.value(QLatin1String("missionId")))) {
        body->addWidget(scsLabel(QStringLiteral("Mission from your parent"), QStringLiteral("origin"), card, theme.child));
    } else if (learningSource) {
        QString world = scsText(entry, "worldName");
        if (world.isEmpty())
            world = QStringLiteral("Kestrova");
        if (scsText(entry, "characterId") == QLatin1String("yarla"))
            world += QStringLiteral(" · Yarla Halvery");
        body->addWidget(scsLabel(world, QStringLiteral("origin"), card, theme.learning));
    }
    if (!scsText(entry, "description").isEmpty())
        body->addWidget(scsLabel(scsText(entry, "description"), QStringLiteral("description"), card, theme.text));

    auto *chips = new QHBoxLayout;
    // Zero, a negative number, a missing field or a value that is not a number draws no reward
    // chip.
    const double stars = entry.value(QLatin1String("stars")).toDouble();
    if (stars > 0)
        chips->addWidget(scsLabel(scsNumber(entry.value(QLatin1String("stars"))) + QStringLiteral(" Reduz · ")
                                      + (state == QLatin1String("APPROVED") ? QStringLiteral("awarded") : QStringLiteral("parent approval")),
                                  QStringLiteral("reduz"), card, theme.rewards));
    // A change that is not yet sent hides the entry's state. The last text stands for APPROVED,
    // since _state gives one of three values and the other two are dealt with before it.
    if (pending || state != QLatin1String("ACTIVE")) {
        const QString status = pending ? QStringLiteral("Saved · pending sync")
            : state == QLatin1String("PENDING") ? QStringLiteral("Waiting for parent")
                                                 : QStringLiteral("Completed ✓");
        chips->addWidget(scsLabel(status, QStringLiteral("status"), card, theme.accent));
    }
    chips->addStretch();
    body->addLayout(chips);

    const QJsonValue lessonValue = entry.value(QLatin1String("lesson"));
    // Only a lesson with a request type is parsed. The parse may throw on a damaged record, and an
    // exception let out here would stop the drawing of the whole page for the sake of one line.
    if (lessonValue.isObject() && !scsText(lessonValue.toObject(), "requestType").isEmpty()) {
        try {
            const QString label = ParentCentreLesson::fromJson(lessonValue.toObject()).responseLabel();
            if (!label.isEmpty())
                body->addWidget(scsLabel(label, QStringLiteral("response"), card, theme.mutedText));
        } catch (const std::exception &) {
            // A lesson record the schedule cannot read gets no answer line.
        }
    }
    if (!scsText(entry, "syncError").isEmpty())
        body->addWidget(scsLabel(scsText(entry, "syncError"), QStringLiteral("sync-error"), card, QColor::fromRgba(kAmber)));
    // Uses the same key that the state puts into busy when an action starts, so the bar belongs to
    // this card alone.
    if (s->busy.contains(key))
        body->addWidget(scsThinBar(QStringLiteral("busy"), card));

    auto *buttons = new QHBoxLayout;
    QList<QPushButton *> cardButtons;
    // Sets the button's state, places it and remembers it in the list that the loop at the end
    // uses. A button that skips this helper would stay enabled while another one's action runs.
    const auto add = [&](QPushButton *button, bool enabled) {
        button->setEnabled(enabled);
        buttons->addWidget(button);
        cardButtons.append(button);
    };
    // Offered for a pending change that is marked as needing review. Its enabled state is worked
    // out apart from actionable, which is false for every pending entry and would keep this button
    // disabled.
    if (pending && entry.value(QLatin1String("needsReview")) == QJsonValue(true)) {
        QPushButton *discard = scsButton(QStringLiteral("Discard unsynced change"), QStringLiteral("discard"), QStringLiteral("history"), card);
        connect(discard, &QPushButton::clicked, this, [this, entry] { confirmDiscard(entry); });
        add(discard, !s->busy.contains(key) && s->c->available());
    }
    // The test is for the presence of "version", whatever its value, so an entry with a null
    // version gets the reminder button too.
    if (kind == QLatin1String("lesson") || entry.contains(QLatin1String("version"))) {
        QPushButton *remind = scsButton(QStringLiteral("Remind me"), QStringLiteral("remind"), QStringLiteral("clock"), card);
        connect(remind, &QPushButton::clicked, this, [this, entry] { openReminders(entry); });
        add(remind, actionable);
    }
    // Tasks can be reported while they are ACTIVE; once a report is PENDING the button goes away
    // and the status chip takes over.
    if (state == QLatin1String("ACTIVE") && (kind == QLatin1String("team_task") || missionTask)) {
        QPushButton *done = scsButton(QStringLiteral("I did it!"), QStringLiteral("done"), QStringLiteral("check"), card);
        connect(done, &QPushButton::clicked, s, [s, entry] { ErrorZone::launch(s->done(entry), s); });
        add(done, actionable);
    }
    if ((kind == QLatin1String("home_lesson") || (kind == QLatin1String("mission") && !missionTask))
        && state != QLatin1String("APPROVED")) {
        QPushButton *open = scsButton(QStringLiteral("Open activity"), QStringLiteral("open"), QStringLiteral("play"), card);
        connect(open, &QPushButton::clicked, s, [s, entry] { ErrorZone::launch(s->openActivity(entry), s); });
        add(open, actionable);
    }
    // Every button of the card waits while one of its actions runs (the redraw follows).
    for (QPushButton *button : std::as_const(cardButtons)) {
        // Holds its own copy of the list, as the local one ends with this function. The card is
        // the context, so the handler goes away together with the buttons it points to.
        connect(button, &QPushButton::clicked, card, [cardButtons] {
            for (QPushButton *other : cardButtons)
                other->setEnabled(false);
        });
    }
    buttons->addStretch();
    body->addLayout(buttons);
    return card;
}

// A screen that is not inside a navigator has nowhere to show the message, and it is dropped.
void SharedCalendarScreen::showFailure(const QString &message)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(message);
}

// Asks before an unsent change is thrown away. The box belongs to the window and not to the
// screen, so it can outlast the screen; that is why the handler copies the entry and checks a
// guarded pointer to the state.
void SharedCalendarScreen::confirmDiscard(const QJsonObject &entry)
{
    auto *box = new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Discard this unsynced change?"),
                                QStringLiteral("The server rejected this change. Any previously saved event stays on your calendar."),
                                QMessageBox::NoButton, window());
    box->setObjectName(QStringLiteral("discard-confirm"));
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // As the one button with the reject role, it is also what Escape and closing the box stand
    // for, so leaving the question discards nothing.
    QPushButton *keep = box->addButton(QStringLiteral("Keep"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("keep"));
    QPushButton *discard = box->addButton(QStringLiteral("Discard"), QMessageBox::AcceptRole);
    discard->setObjectName(QStringLiteral("confirm-discard"));
    SharedCalendarScreenState *s = m_state;
    const QPointer<SharedCalendarScreenState> state(s);
    connect(discard, &QPushButton::clicked, s, [state, entry] {
        if (state)
            ErrorZone::launch(state->discard(entry), state);
    });
    // Opens without blocking: the function returns at once and the answer arrives through the
    // connection above.
    box->open();
}

// Offers the reminder times in a sheet and sends the chosen one to the state.
void SharedCalendarScreen::openReminders(const QJsonObject &entry)
{
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    // No value means that the reminder is removed, while 0 is a real choice, at the start itself.
    // Tests on minutes ask whether a value is present, so 0 gives the name "remind-0" and not
    // "remind-none".
    const QList<std::pair<QString, std::optional<int>>> choices{
        {QStringLiteral("No reminder"), std::nullopt},
        {QStringLiteral("At the time"), 0},
        {QStringLiteral("10 minutes before"), 10},
        {QStringLiteral("30 minutes before"), 30},
        {QStringLiteral("60 minutes before"), 60}};
    ZoriSheet *sheet = nullptr;
    QList<QPushButton *> buttons;
    for (const auto &[text, minutes] : choices) {
        QPushButton *button = scsButton(text, minutes ? QStringLiteral("remind-%1").arg(*minutes) : QStringLiteral("remind-none"),
                                        minutes ? QStringLiteral("clock") : QStringLiteral("close"), list);
        column->addWidget(button);
        buttons.append(button);
    }
    sheet = ZoriSheet::open(this, list, ZoriSheet::Options{QStringLiteral("Remind me"), QString(), nullptr});
    m_sheet = sheet;
    const QPointer<SharedCalendarScreenState> state(m_state);
    // The buttons are connected in a second pass because their handlers need the sheet, which
    // exists only after the list of buttons has been handed to it.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        const std::optional<int> minutes = choices.at(i).second;
        connect(buttons.at(i), &QPushButton::clicked, sheet, [sheet, state, entry, minutes] {
            // The sheet goes first, so it does not cover the page while the request runs.
            sheet->close();
            if (state)
                ErrorZone::launch(state->remind(entry, minutes), state);
        });
    }
}

void SharedCalendarScreen::openDatePicker()
{
    auto *dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("date-picker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(dialog);
    auto *calendar = new QCalendarWidget(dialog);
    calendar->setObjectName(QStringLiteral("date-calendar"));
    // Limits what can be picked here; the Previous and Next buttons do not apply these bounds.
    calendar->setDateRange(QDate(2020, 1, 1), QDate(2100, 1, 1));
    calendar->setSelectedDate(m_state->day.date());
    column->addWidget(calendar);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    column->addWidget(box);
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    const QPointer<SharedCalendarScreenState> state(m_state);
    // Runs for OK alone, so Cancel leaves the day as it was. The selected date is read at that
    // moment, while the dialog still owns a live calendar: deletion on close is put off to the
    // event loop.
    connect(dialog, &QDialog::accepted, m_state, [state, calendar] {
        if (state)
            state->pick(calendar->selectedDate());
    });
    ZoriLook::applyTo(dialog);
    dialog->open();
}
