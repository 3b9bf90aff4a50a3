/*
 * Shows a parent the week's centre lessons for their linked children, with week and day filters,
 * attendance answers and calendar or roster exports. State lives in the controller: clicks call
 * it, it signals a change, and a queued rebuild reads it afresh and refills the scrolled list. The
 * title bar, stale notice and scroll area are built once in the constructor and only toggled
 * afterwards. Hooks handed to the controller give it navigation, snack bars and sharing without
 * holding the screen alive. Changes must reach the page through that signal, since nothing drawn
 * in the list updates itself.
 */
#include "screens/parent_schedule/parent_centre_schedule_screen.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "core/app_exception.h"
#include "core/error_zone.h"
#include "kit/ui/look_sheet.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/ui/language_reread.h"
#include "platform/routing/navigator.h"
#include "platform/share_sheet.h"
#include "screens/parent_schedule/parent_schedule_look.h"
#include "screens/parent_schedule/parent_schedule_views.h"
#include "kit/ui/see_through_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace parent_schedule_detail;

namespace {
// A rounded panel of one heading and its text.
QWidget *schedulePanel(const QString &name, const QString &heading, const QString &text, QWidget *extra = nullptr)
{
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    // Empty heading or text adds no label, so a panel without a heading starts straight at its
    // text with no gap above it.
    if (!heading.isEmpty())
        column->addWidget(scheduleText(heading, kScheduleWhite, 15, true));
    if (!text.isEmpty())
        column->addWidget(scheduleText(text, kScheduleSoft));
    // Left alignment keeps the extra widget at its own width; without it the column would stretch
    // a button across the panel.
    if (extra)
        column->addWidget(extra, 0, Qt::AlignLeft);
    auto *panel = new SpacePanel(inner, 18);
    panel->setObjectName(name);
    return panel;
}
} // namespace

// --- ParentCentreScheduleScreen ---

ParentCentreScheduleScreen::ParentCentreScheduleScreen(QList<ParentScheduleStudent> students,
                                                       std::optional<QDate> initialDay, bool fridgeRoster,
                                                       bool readOnly, QString centreName,
                                                       ParentScheduleBranding branding,
                                                       std::shared_ptr<ParentCentreScheduleRepository> repository,
                                                       std::chrono::milliseconds refreshPeriod, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("parentCentreScheduleScreen"));
    // Parented to the screen, so it is deleted with it; the moved-from arguments must not be read
    // after this point.
    m_controller = new ParentCentreScheduleController(std::move(students), initialDay, fridgeRoster, readOnly,
                                                      std::move(centreName), std::move(branding),
                                                      std::move(repository), refreshPeriod, this);

    auto *content = new QWidget;
    content->setMaximumWidth(1240);
    auto *column = new QVBoxLayout(content);

    auto *bar = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("scheduleBack"));
    back->setAccessibleName(QStringLiteral("Back"));
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] {
        // Looked up at the click rather than at construction, because the screen is built before
        // it is placed under a navigator.
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    bar->addWidget(back);
    QLabel *title = scheduleText(QStringLiteral("Centre Schedule"), kScheduleWhite, 20, true);
    title->setObjectName(QStringLiteral("scheduleTitle"));
    bar->addWidget(title, 1);
    // Kept as a member because it sits outside the redrawn list: rebuild only switches it on or
    // off according to the controller's state.
    m_refresh = new QPushButton(QStringLiteral("⟳"));
    m_refresh->setObjectName(QStringLiteral("scheduleRefresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh schedule"));
    m_refresh->setAccessibleName(QStringLiteral("Refresh schedule"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { ErrorZone::launch(m_controller->load(true), this); });
    bar->addWidget(m_refresh);
    column->addLayout(bar);

    // Shares the space under the bar with the scroll area. Both have stretch 1 and rebuild shows
    // exactly one of them, so whichever is visible fills the page.
    m_staleText = scheduleText(ParentCentreScheduleController::kStale, kScheduleWhite, 15, true);
    m_staleText->setObjectName(QStringLiteral("scheduleStale"));
    m_staleText->setAlignment(Qt::AlignCenter);
    column->addWidget(m_staleText, 1);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *listHost = new QWidget;
    m_list = new QVBoxLayout(listHost);
    m_list->setSpacing(14);
    setSeeThroughPage(scroll, listHost);
    m_body = scroll;
    column->addWidget(scroll, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(centredSpacePage(content));

    // Redrawn after the signal that asked, never inside a button's own click.
    connect(m_controller, &ParentCentreScheduleController::changed, this, [this] {
        // Folds a burst of signals into one redraw: the first sets the flag and queues rebuild,
        // and later ones find it set and return. Three changes in one turn of the event loop
        // therefore cost one rebuild, which reads the final state.
        if (std::exchange(m_redrawPending, true))
            return;
        QMetaObject::invokeMethod(this, &ParentCentreScheduleScreen::rebuild, Qt::QueuedConnection);
    });

    // The hooks hold a guarded pointer, since a task of the controller may resume after the screen
    // is gone; each hook tests it before touching the screen.
    QPointer<ParentCentreScheduleScreen> self(this);
    ParentCentreScheduleController::Hooks hooks;
    hooks.mounted = [self] {
        if (!self)
            return false;
        // Until a navigator has been seen once, the screen counts as mounted, so work begun during
        // construction is not taken for work on a closed page. From then on the navigator's own
        // answer decides, and m_placed is not reset here.
        if (Navigator::of(self))
            self->m_placed = true;
        return self->m_placed ? Navigator::isMounted(self) : true;
    };
    hooks.onTop = [self] {
        // A screen that is gone or not yet under a navigator counts as not on top.
        const Navigator *navigator = self ? Navigator::of(self) : nullptr;
        return navigator && navigator->topPageHolds(self);
    };
    hooks.snack = [self](QString message, std::chrono::milliseconds duration) {
        // Without a navigator the message is dropped silently.
        if (Navigator *navigator = self ? Navigator::of(self) : nullptr)
            navigator->showSnackBar(message, duration);
    };
    hooks.showRoster = [self](SharedResult<QByteArray> pdf) -> QCoro::Task<> {
        // If the screen is gone, the fallback still returns a task, so the caller meets the error
        // when awaiting it, just as with a failure inside showRoster. The co_return after the
        // throw is never reached; it is what makes the lambda a coroutine.
        return self ? self->showRoster(std::move(pdf)) : []() -> QCoro::Task<> {
            throw StateError(QStringLiteral("Schedule closed"));
            co_return;
        }();
    };
    hooks.shareFile = [self](QString path) { return ShareSheet::shareFile(std::move(path), std::nullopt, self.data()); };
    // Comes after the changed signal is connected, so a change raised while starting is not
    // missed.
    m_controller->start(std::move(hooks));
    // Called directly so the page has content at once instead of waiting for the first change.
    rebuild();
    // Built before the page is placed: its texts are read again in the language it is shown in.
    LanguageReread::watch(this, [this] {
        // Uses the same flag as the controller's signal, so a language change and a state change
        // arriving together still give one redraw.
        if (!std::exchange(m_redrawPending, true))
            QMetaObject::invokeMethod(this, &ParentCentreScheduleScreen::rebuild, Qt::QueuedConnection);
    });
}

ParentCentreScheduleScreen::~ParentCentreScheduleScreen()
{
    // Runs while the screen's members are still intact; the controller itself is deleted later, by
    // the QObject base destructor.
    m_controller->close();
}

QCoro::Task<> ParentCentreScheduleScreen::showRoster(SharedResult<QByteArray> pdf)
{
    // Thrown inside a coroutine, the error below reaches whoever awaits the task, not the code
    // that merely called it.
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        throw StateError(QStringLiteral("Schedule not shown"));
    co_await navigator->push(new ParentFridgeRosterPage(std::move(pdf)),
                             RouteSettings{QStringLiteral("/family/fridge-roster"), QVariant()});
}

void ParentCentreScheduleScreen::rebuild()
{
    // Cleared before the state is read, so a change signalled during the redraw queues another one
    // instead of being lost.
    m_redrawPending = false;
    const ParentCentreScheduleController &state = *m_controller;
    m_refresh->setEnabled(state.available() && !state.loading());
    m_staleText->setVisible(state.stale());
    m_body->setVisible(!state.stale());
    // Where the parent is: the answered card's place in the view, else the scroll value.
    QWidget *page = m_body->widget();
    QScrollBar *bar = m_body->verticalScrollBar();
    // Read before the list is emptied, because removing the content can shrink the scroll range
    // and move the bar.
    const int keep = bar->value();
    std::optional<int> anchorTop;
    const QString anchorName = QStringLiteral("lesson-") + m_anchorKey;
    if (!m_anchorKey.isEmpty()) {
        for (const QWidget *card : page->findChildren<QWidget *>(anchorName)) {
            // Stores the card's distance from the top of the view, not of the page. A card at y
            // 900 with the bar at 700 gives 200. If the card is filtered out or on another week,
            // this stays empty and the plain scroll value is used.
            if (card->isVisibleTo(page))
                anchorTop = card->mapTo(page, QPoint(0, 0)).y() - keep;
        }
    }
    // takeAt hands over the layout item but not its widget, so each is disposed of separately. The
    // widget is hidden at once and deleted later, which lets a handler still running in it finish;
    // stretches have no widget.
    while (QLayoutItem *entry = m_list->takeAt(0)) {
        if (QWidget *widget = entry->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete entry;
    }
    // Leaves the list empty: the scroll area is hidden and the stale notice stands in its place.
    if (state.stale())
        return;

    const FamilyCopy copy = FamilyCopy::of(this);
    const QList<ParentScheduleStudent> &students = state.students();
    // A single child is named in the title; none or several give the family wording.
    const QString title = students.size() == 1 ? students.first().name + QStringLiteral("’s lessons")
                                               : QStringLiteral("Your family’s lessons");
    m_list->addWidget(new ParentScheduleHeader(title,
                                               state.centreName().isEmpty() ? copy.text(QStringLiteral("Your centre"))
                                                                            : state.centreName(),
                                               QStringLiteral("Your centre’s class times. Tap a day to filter.")));

    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    const QStringList weeks{QStringLiteral("This week"), QStringLiteral("Next week")};
    // The index doubles as the week offset handed to the controller: 0 is this week, 1 the next.
    for (int index = 0; index < weeks.size(); ++index) {
        auto *chip = new QPushButton(weeks.at(index));
        chip->setObjectName(index == 0 ? QStringLiteral("thisWeek") : QStringLiteral("nextWeek"));
        chip->setStyleSheet(lookSheet(QString::fromLatin1(kScheduleChipStyle)));
        chip->setCheckable(true);
        // Exclusivity works among siblings, so both chips need the same parent widget, which the
        // row's layout gives them.
        chip->setAutoExclusive(true);
        chip->setChecked(state.weekOffset() == index);
        connect(chip, &QPushButton::clicked, m_controller, [controller = m_controller, index] { controller->chooseWeek(index); });
        chipRow->addWidget(chip);
    }
    chipRow->addStretch();
    m_list->addWidget(chips);

    const QLocale english(QLocale::English);
    const QDate monday = state.shownWeekStart();
    // The end is Monday plus six days, and only it carries the year: a week from Monday 29
    // December 2025 reads "29 Dec – 4 Jan 2026". The English locale keeps month names the same
    // whatever the device language.
    QLabel *range = scheduleText(english.toString(monday, QStringLiteral("d MMM")) + QStringLiteral(" – ")
                                     + english.toString(monday.addDays(6), QStringLiteral("d MMM yyyy")),
                                 kScheduleSoft);
    range->setObjectName(QStringLiteral("scheduleRange"));
    m_list->addWidget(range);

    // The day callback below is a plain function with no connection to cut it off when the
    // controller goes, hence the guarded pointer.
    QPointer<ParentCentreScheduleController> controller(m_controller);
    m_list->addWidget(new ParentScheduleWeek(monday, state.now(), state.selectedDay(), state.dayCounts(),
                                             [controller](std::optional<QDate> day) {
                                                 if (controller)
                                                     controller->selectDay(day);
                                             },
                                             QStringLiteral("lessons")));

    for (const ParentScheduleStudent &student : students)
        m_list->addWidget(studentSection(student));

    auto *actions = new QWidget;
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    auto *roster = new QPushButton(QStringLiteral("Generate fridge roster"));
    roster->setObjectName(QStringLiteral("fridgeRoster"));
    // Fixed at drawing time, like the export button's state; a change shows only after the next
    // rebuild.
    roster->setEnabled(state.canGenerateRoster());
    connect(roster, &QPushButton::clicked, m_controller, [controller] {
        if (controller)
            ErrorZone::launch(controller->openFridgeRoster(), controller.data());
    });
    auto *exportButton = new QPushButton(QStringLiteral("Export weekly schedule (.ics)"));
    exportButton->setObjectName(QStringLiteral("exportCalendar"));
    exportButton->setEnabled(state.canExport());
    connect(exportButton, &QPushButton::clicked, m_controller, [controller] {
        if (controller)
            ErrorZone::launch(controller->shareCalendar(), controller.data());
    });
    actionRow->addWidget(roster);
    actionRow->addWidget(exportButton);
    actionRow->addStretch();
    m_list->addWidget(actions);
    m_list->addWidget(scheduleText(QStringLiteral("Calendar entries repeat every week at your centre’s South African "
                                                  "time. Update them for holidays or timetable changes."),
                                   kScheduleSoft));
    if (state.busy())
        m_list->addWidget(busyBar(QStringLiteral("scheduleBusy")));
    if (students.isEmpty())
        m_list->addWidget(schedulePanel(QStringLiteral("scheduleNoChildren"), QString(),
                                        QStringLiteral("Your centre’s lessons will appear here for your linked children.")));
    m_list->addStretch();
    // Shown now rather than on the layout's next pass, so what is drawn is the state just read.
    for (int at = 0; at < m_list->count(); ++at) {
        if (QWidget *widget = m_list->itemAt(at)->widget())
            widget->show();
    }
    // The area sizes the new page at once, so the place set below is measured against it rather
    // than clamped to the page being torn down.
    m_list->activate();
    // Already set in the constructor, but the call is not idle: it makes the area recompute the
    // page size and scroll range.
    m_body->setWidgetResizable(true);
    int value = keep;
    if (anchorTop) {
        const QList<QWidget *> found = page->findChildren<QWidget *>(anchorName);
        // Cards of earlier drawings wait hidden for their deletion.
        for (const QWidget *card : found) {
            if (card->isVisibleTo(page)) {
                // Puts the card back at the same distance from the top of the view. If it stood
                // 200 down and now lies at y 1000 because a panel appeared above it, the bar goes
                // to 800.
                value = card->mapTo(page, QPoint(0, 0)).y() - *anchorTop;
                break;
            }
        }
    }
    // The bar clamps the value to its range, so a page that became shorter ends at its bottom.
    bar->setValue(value);
}

QWidget *ParentCentreScheduleScreen::studentSection(const ParentScheduleStudent &student)
{
    const ParentCentreScheduleController &state = *m_controller;
    const QString &id = student.linkedStudentId;
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("student-") + id);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    // With one child the page title already carries the name.
    if (state.students().size() > 1) {
        QLabel *heading = scheduleText(student.name, kScheduleWhite, 17, true);
        heading->setObjectName(QStringLiteral("studentHeading"));
        column->addWidget(heading);
    }
    QPointer<ParentCentreScheduleController> controller(m_controller);
    // A failed load does not end the section: the retry panel comes first and any saved lessons
    // still follow it.
    const bool failed = state.failed().contains(id);
    if (failed) {
        auto *retry = new QPushButton(FamilyCopy::of(this).text(QStringLiteral("Try again")));
        retry->setObjectName(QStringLiteral("scheduleRetry"));
        retry->setEnabled(!state.loading());
        connect(retry, &QPushButton::clicked, m_controller, [controller] {
            if (controller)
                ErrorZone::launch(controller->load(true), controller.data());
        });
        column->addWidget(schedulePanel(QStringLiteral("scheduleFailed"), QStringLiteral("We couldn’t load the centre roster"),
                                        QStringLiteral("Check your connection to refresh. Any bookings shown below are "
                                                       "the last saved copy; attendance is paused until refreshed."),
                                        retry));
    }
    const auto schedule = state.schedules().constFind(id);
    // No schedule held yet: a busy bar while the first load is awaited, or nothing more when the
    // retry panel already explains the gap.
    if (schedule == state.schedules().constEnd()) {
        if (!failed)
            column->addWidget(busyBar(QStringLiteral("studentLoading")));
        return section;
    }
    const QList<ParentCentreLesson> lessons = state.weekLessons(id);
    // Needs lessons to refer to, and is left out for read-only use, where there are no responses
    // to miss.
    if (!state.readOnly() && !schedule->fresh && !lessons.isEmpty()) {
        QLabel *note = scheduleText(QStringLiteral("Your saved attendance responses aren’t available right now. "
                                                   "Refresh to try again."),
                                    kScheduleGold);
        note->setObjectName(QStringLiteral("savedResponsesNote"));
        column->addWidget(note);
    }
    if (lessons.isEmpty()) {
        // After a failure an empty week is not reported as the centre having no bookings, since
        // the data could not be refreshed.
        if (!failed)
            column->addWidget(schedulePanel(QStringLiteral("noLessons"), QStringLiteral("No lessons scheduled this week"),
                                            QStringLiteral("Your centre hasn’t added any bookings for this week. If you "
                                                           "were expecting a lesson, please check with your centre.")));
        return section;
    }
    // Keeps the whole week when no day is chosen. Filtering after the empty-week test separates
    // the two messages: five lessons in the week but none on the chosen day gives the short note
    // below, not the panel above.
    QList<ParentCentreLesson> shown;
    for (const ParentCentreLesson &lesson : lessons) {
        if (!state.selectedDay() || lesson.day == *state.selectedDay())
            shown << lesson;
    }
    if (shown.isEmpty()) {
        QLabel *none = scheduleText(QStringLiteral("No lessons on this day"), kScheduleSoft);
        none->setObjectName(QStringLiteral("noLessonsOnDay"));
        column->addWidget(none);
        return section;
    }
    const bool canAnswer = state.canAnswer(id);
    QList<QWidget *> cards;
    for (const ParentCentreLesson &lesson : shown) {
        QList<QWidget *> actions;
        const std::optional<ParentCalendarEvent> event = ParentCalendarEvent::fromLesson(lesson, student, state.centreName());
        // The button needs an event that could be made from the lesson and a student whose
        // schedule is loaded with no load running, so a saved copy shown after a failure does not
        // offer it.
        if (event && state.loaded().contains(id) && !state.loading()) {
            auto *calendar = new QPushButton(QStringLiteral("Google Calendar"));
            calendar->setObjectName(QStringLiteral("googleCalendar"));
            calendar->setEnabled(!state.busy());
            // The event is captured by value, because the lessons it came from are gone once this
            // function returns.
            connect(calendar, &QPushButton::clicked, m_controller, [controller, event = *event] {
                if (controller)
                    ErrorZone::launch(controller->addCalendar(event), controller.data());
            });
            actions << calendar;
        }
        // Stays empty when the student's lessons can't be answered, and the card receives it that
        // way.
        std::function<void(const QString &)> onRespond;
        if (canAnswer) {
            QPointer<ParentCentreScheduleScreen> self(this);
            onRespond = [self, controller, lesson](const QString &type) {
                // Set before the answer is sent, so the redraws it causes already hold this card
                // in place. The key remains afterwards, and later redraws keep to the same card
                // while it is shown.
                if (self)
                    self->m_anchorKey = lesson.key();
                if (controller)
                    ErrorZone::launch(controller->respond(lesson, type), controller.data());
            };
        }
        auto *card = new ParentCentreLessonCard(lesson, state.now(), state.answering().contains(lesson.key()),
                                                std::move(onRespond), actions);
        // Must match the name rebuild searches for, prefix included; otherwise the answered card
        // is not found and the view can jump.
        card->setObjectName(QStringLiteral("lesson-") + lesson.key());
        cards << card;
    }
    auto *gallery = new CollectionGallery(cards);
    // Each card as tall as its own content: a short card beside a tall one does not stretch.
    for (QWidget *card : std::as_const(cards))
        gallery->layout()->setAlignment(card, Qt::AlignTop);
    column->addWidget(gallery);
    return section;
}
