/*
 * Builds the Roster tab's column from the timetable state and the shared day, and hands the roster
 * card its values together with callbacks that lead back to this object. The slot and learner that
 * carry the tour anchors are settled early in a build, because a learner pill compares itself with
 * them. Callbacks hold a guarded pointer to the roster and do nothing, or give a neutral value,
 * once it is gone. Most texts are registered to be read again in their page's language, so a
 * language change needs no rebuild for them.
 */
#include "screens/institution_dashboard/dashboard_roster.h"

#include "screens/institution_dashboard/institution_dashboard_state.h"

#include "core/app_exception.h"
#include "core/clock.h"
#include "core/error_zone.h"
#include "core/logging.h"
#include "features/centre/dashboard/roster/domain/exact_roster_layout.h"
#include "features/centre/dashboard/centre_tabs_copy.h"
#include "features/centre/dashboard/roster/roster_card.h"
#include "kit/shared/dashboard/action_wrap_layout.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "features/players/pill/institution_student_action_pill.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/text_colour.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QAccessible>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

// The Roster tab's column: the shared-roster information row, the warning about bookings that
// fit no slot, and the roster card with everything it is given; and the learner pill of a slot.

namespace {
const QColor kRosterPlayPurple = QColor::fromRgba(DashboardColour::rosterPlayAction);
const QColor kRosterEditBlue = QColor::fromRgba(DashboardColour::rosterEditAction);
const QColor kRosterNoSpacePurple = QColor::fromRgba(DashboardColour::spacePurple);
constexpr int kRosterPillWidth = 360;

QLabel *rosterPlainLabel(const QString &text, const QString &name)
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    // Markup in a text is shown as typed; by default QLabel would guess the format and might
    // render it as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setTextColour(label, DashboardPalette::forMode(dashboardViewModeProvider().state()).text);
    return label;
}

// A plain label whose text comes from the copy table, read again in its page's language.
QLabel *rosterCopyLabel(std::function<QString(const QString &)> text, const QString &name)
{
    // The label starts empty and gets its text from the reader registered below, which asks for
    // the label's own page language each time it runs.
    QLabel *label = rosterPlainLabel(QString(), name);
    LanguageReread::text(label, [label, text = std::move(text)] { return text(LanguageReread::languageOf(label)); });
    return label;
}

QLabel *rosterCopyLabel(const char *key, const QString &name)
{
    // Only the pointer to the key is captured, so the key must live as long as the label can be
    // read again; the callers pass string literals.
    return rosterCopyLabel([key](const QString &language) { return CentreTabsCopy::text(QLatin1String(key), language); },
                           name);
}

// An icon-only control's tooltip and accessible name, read again in its page's language.
void nameInItsLanguage(QWidget *control, const char *key)
{
    const auto read = [control, key] {
        const QString name = CentreTabsCopy::text(QLatin1String(key), control);
        control->setToolTip(name);
        control->setAccessibleName(name);
    };
    // Names the control at once, in addition to the later readings that the watch triggers.
    read();
    LanguageReread::watch(control, read);
}

const DashboardPalette &rosterPalette()
{
    return DashboardPalette::forMode(dashboardViewModeProvider().state());
}

// An icon and a bold label in a small rounded box tinted with its accent; a click anywhere runs it.
QPushButton *timetableHeaderChip(const QString &label, const QString &name, DashboardIcon icon, const QColor &accent,
                                 std::function<void()> action)
{
    const DashboardPalette &palette = rosterPalette();
    auto *chip = new QPushButton(dashboardIcon(icon, accent), label);
    chip->setObjectName(name);
    chip->setCursor(Qt::PointingHandCursor);
    const QColor fill = palette.surfaceFor(accent, 0.16);
    // Each single arg() fills the lowest place marker left, so the chain must keep the order red,
    // green, blue, alpha, text colour, border. The border is written as HexArgb because plain
    // name() would drop its alpha.
    chip->setStyleSheet(QStringLiteral("QPushButton { background: rgba(%1,%2,%3,%4); color: %5; border: 1px solid %6;"
                                       " border-radius: 12px; padding: 6px 12px; font-weight: 700; }")
                            .arg(fill.red())
                            .arg(fill.green())
                            .arg(fill.blue())
                            .arg(fill.alpha())
                            .arg(palette.textStrong.name(), palette.borderFor(accent, 0.5).name(QColor::HexArgb)));
    auto *shadow = new QGraphicsDropShadowEffect(chip);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor::fromRgba(DashboardColour::rosterCardShadow));
    chip->setGraphicsEffect(shadow);
    // The queued call goes to qApp and carries its own copy of the action. With the chip as the
    // receiver, Qt would discard the pending call when the chip is deleted.
    QObject::connect(chip, &QPushButton::clicked, chip, [action = std::move(action)] {
        // The chip's action redraws the column, this chip included: run it after the click.
        QMetaObject::invokeMethod(
            qApp, [action] { ErrorZone::guarded(action)(); }, Qt::QueuedConnection);
    });
    return chip;
}
} // namespace

int DashboardRoster::rosterCurrentSlotMark() const
{
    return m_state.isViewingToday() ? currentSlotIndex() : -1;
}

void DashboardRoster::setRosterRefreshing(bool refreshing)
{
    // Setting the value it already has announces nothing, which spares the listeners a needless
    // redraw.
    if (m_rosterRefreshing == refreshing)
        return;
    m_rosterRefreshing = refreshing;
    Q_EMIT m_state.changed();
}

void DashboardRoster::setRosterStatusText(const std::optional<QString> &text)
{
    // Compares the optionals, so going from no text to an empty text counts as a change.
    if (m_rosterStatusText == text)
        return;
    m_rosterStatusText = text;
    Q_EMIT m_state.changed();
}

QWidget *DashboardRoster::safeBuildRosterCard(const InstitutionTimetableState &state)
{
    // An exception thrown while the column is built ends in one of the two handlers: a
    // std::exception is logged with its message, anything else without one. Both then go on to the
    // failure label, so the tab still has a widget to show.
    try {
        if (m_failNextRosterBuild) {
            // Cleared before the throw, so that only this one build fails and the next one goes
            // through.
            m_failNextRosterBuild = false;
            throw std::runtime_error("roster build failure requested");
        }
        return buildRosterCard(state);
    } catch (const std::exception &error) {
        qCWarning(lcInstitution).noquote() << "Roster failed to build:" << error.what();
    } catch (...) {
        qCWarning(lcInstitution).noquote() << "Roster failed to build";
    }
    auto *failure = rosterCopyLabel("roster.failed", QStringLiteral("rosterBuildFailure"));
    failure->setAlignment(Qt::AlignCenter);
    failure->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    return failure;
}

QWidget *DashboardRoster::buildTimetableHeaderCaption(const InstitutionTimetableState &state)
{
    // The timetable state is captured by value, since the caption is composed again on a language
    // change, when the caller's reference may no longer be valid.
    auto *caption = rosterCopyLabel(
        [state](const QString &language) { return timetableHeaderCaption(state, language).join(QLatin1Char('\n')); },
        QStringLiteral("timetableHeaderCaption"));
    return caption;
}

QWidget *DashboardRoster::buildTimetableHeaderControls(const InstitutionTimetableState &state)
{
    const DashboardPalette &palette = rosterPalette();
    auto *controls = new QWidget();
    controls->setObjectName(QStringLiteral("timetableHeaderControls"));
    auto *wrap = new ActionWrapLayout(controls, false);
    // The chips' actions run later from the event loop. The guarded pointer turns null when the
    // roster is destroyed, and each action checks it first.
    QPointer<DashboardRoster> self(this);
    // Wraps a member operation that returns a task: the click starts it through ErrorZone and does
    // not wait for it. The onState helper below does the same for operations that finish at once.
    const auto launchOnState = [self](QCoro::Task<> (DashboardRoster::*operation)()) {
        return [self, operation] {
            if (self)
                ErrorZone::launch((self.data()->*operation)(), self);
        };
    };
    const auto onState = [self](void (DashboardRoster::*operation)()) {
        return [self, operation] {
            if (self)
                (self.data()->*operation)();
        };
    };
    // The chips are created without a label and named by the loop at the end. The order in which
    // they are added here must therefore match the order of timetableHeaderChipLabels().
    wrap->addWidget(timetableHeaderChip(QString(), QStringLiteral("rosterSetTimeChip"),
                                        DashboardIcon::schedule, palette.accent,
                                        launchOnState(&DashboardRoster::openRosterTimeSheet)));
    wrap->addWidget(timetableHeaderChip(QString(), QStringLiteral("rosterSpacesChip"),
                                        DashboardIcon::dashboard, palette.accentSecondary,
                                        [self] {
                                            if (self)
                                                self->m_state.timetableSetup().openPopupSheet();
                                        }));
    wrap->addWidget(timetableHeaderChip(QString(), QStringLiteral("rosterRefreshChip"),
                                        DashboardIcon::refresh, palette.accentTertiary,
                                        launchOnState(&DashboardRoster::refreshKestrovaRoster)));
    // The generator is opened with the timetable state this column was built from, held as a copy
    // by the chip.
    wrap->addWidget(timetableHeaderChip(QString(), QStringLiteral("rosterGenerateWeekChip"),
                                        DashboardIcon::autoAwesome, palette.accent, [self, state] {
                                            if (self)
                                                ErrorZone::launch(
                                                    self->m_state.weeklyRoster().openWeeklyRosterGenerator(state),
                                                    self);
                                        }));
    // Only the number of labels matters here; the words are read again for each chip below.
    const QStringList labels = timetableHeaderChipLabels();
    // The selection chips follow the four fixed ones; "Clear" comes last, after "Done (n)".
    for (qsizetype at = 4; at < labels.size(); ++at) {
        // Position 4 is the select chip and position 5 the clear chip. Five labels give the select
        // chip alone, six give both, and four give neither.
        const bool clear = at == 5;
        wrap->addWidget(timetableHeaderChip(
            QString(), clear ? QStringLiteral("rosterClearChip") : QStringLiteral("rosterSelectChip"),
            clear ? DashboardIcon::deleteBin : DashboardIcon::factCheck, palette.accentSecondary,
            onState(clear ? &DashboardRoster::clearRosterSelection : &DashboardRoster::toggleRosterSelectionMode)));
    }
    // The chips are built before the tab is placed: their labels follow its page's language.
    for (int at = 0; at < wrap->count(); ++at) {
        auto *chip = qobject_cast<QPushButton *>(wrap->itemAt(at)->widget());
        if (!chip)
            continue;
        // A chip's position in the layout is also its index in the label list. An index past the
        // end would give an empty text, and once the roster is gone the chip keeps the text it
        // has.
        LanguageReread::text(chip, [self, chip, at] {
            return self ? self->timetableHeaderChipLabels(LanguageReread::languageOf(chip)).value(at) : chip->text();
        });
    }
    return controls;
}

QWidget *DashboardRoster::slotStudentPill(const QVariantMap &row, int slotIndex)
{
    const QString id = rosterLearnerKey(row);
    QString name = textOf(row.value(QStringLiteral("name")));
    // A learner without a name is shown by the slug, and one without either by the English copy
    // for an unnamed learner.
    if (name.isEmpty())
        name = textOf(row.value(QStringLiteral("slug")));
    if (name.isEmpty())
        name = CentreTabsCopy::text(QStringLiteral("students.unnamed"), QStringLiteral("en"));
    // Both the slot and the learner must match what buildRosterCard() chose, because the same
    // learner can be booked in another slot of the day and the tour needs one pill to point at.
    const bool tourLearner = m_firstRosterSlotIndex && *m_firstRosterSlotIndex == slotIndex && m_state.firstRosterSlug()
        && *m_state.firstRosterSlug() == id;

    QPointer<DashboardRoster> self(this);
    DashboardActionOrb *play = InstitutionStudentActionPill::buildActionOrb(
        kRosterPlayPurple, dashboardIcon(DashboardIcon::playCircle, Qt::white),
        [self, id, row] {
            // The row goes along with the id, and unlike editing, starting a lesson is not blocked
            // here by an empty id.
            if (self)
                ErrorZone::launch(self->m_state.startLessonForStudent(id, row), self);
        },
        QString(), 44, 22);
    play->setObjectName(QStringLiteral("rosterPillPlay"));
    nameInItsLanguage(play, "students.play");
    DashboardActionOrb *edit = InstitutionStudentActionPill::buildActionOrb(
        kRosterEditBlue, dashboardIcon(DashboardIcon::edit, Qt::white),
        [self, id] {
            // Opening the dashboard goes by slug alone, so a row without a key gets a button that
            // does nothing.
            if (self && !id.isEmpty())
                ErrorZone::launch(self->m_state.openStudentDashboardBySlug(id), self);
        },
        QString(), 44, 22);
    edit->setObjectName(QStringLiteral("rosterPillEdit"));
    nameInItsLanguage(edit, "roster.edit");
    if (tourLearner) {
        m_state.tourTargets().rosterPlayButton->attach(play);
        m_state.tourTargets().rosterEditButton->attach(edit);
    }

    InstitutionStudentActionPill::Options options;
    options.name = name;
    options.studentId = id;
    // The tone follows the id, so a renamed learner keeps the colour; the name decides only when
    // there is no id.
    options.tone = QColor::fromRgba(toneFromKey(id.isEmpty() ? name : id));
    const QVariant avatar = row.value(QStringLiteral("avatar"));
    // A missing or null avatar leaves the option unset instead of setting it to an empty text.
    if (avatar.isValid() && !avatar.isNull())
        options.avatar = textOf(avatar);
    options.actions = {play, edit};
    // The set is asked with the trimmed, lower-case id, while the pill itself keeps the id as the
    // row gives it.
    if (!id.isEmpty() && m_state.homeLessonEligibleSlugs().contains(id.trimmed().toLower()))
        options.chips.append(homeLessonEligibilityBadge());
    // The reply is looked up by the slot's clock time, so an index outside the day gets no badge.
    // The lookup also answers null when no reply matches.
    if (slotIndex >= 0 && slotIndex < m_state.daySlots().size()) {
        if (QWidget *request =
                guardianScheduleRequestBadgeFor(InstitutionDashboardState::isoDate(m_state.selectedDay()),
                                                rosterClockLabel(m_state.daySlots().at(slotIndex)), row))
            options.chips.append(request);
    }
    options.selected = !id.isEmpty() && m_rosterSelection.contains(id);
    auto *pill = new InstitutionStudentActionPill(std::move(options));
    pill->setFixedWidth(kRosterPillWidth);

    // Stays empty outside selection mode, so the holder is given no toggle action then.
    std::function<void()> onToggle;
    if (m_rosterSelectionMode) {
        onToggle = [self, id] {
            if (self && !id.isEmpty())
                self->toggleRosterStudentSelection(id);
        };
    }
    // The map names the learner and the slot the pill belongs to, which are the two things needed
    // to move or remove the booking.
    auto *holder = new RosterPillHolder(pill, QVariantMap{{QStringLiteral("slug"), id}, {QStringLiteral("from"), slotIndex}},
                                        std::move(onToggle));
    // Taken from the row's value again, because options has been moved into the pill above.
    const std::optional<QString> avatarText =
        avatar.isValid() && !avatar.isNull() ? std::optional<QString>(textOf(avatar)) : std::nullopt;
    // The drag picture is made from copied values when it is asked for, so it does not depend on
    // this row or on the pill.
    holder->setDragImage([id, avatarText, name] {
        return RosterPillHolder::learnerDragChip(id, avatarText, name);
    });
    return holder;
}

QWidget *DashboardRoster::buildRosterCard(const InstitutionTimetableState &state)
{
    // Step 1 and 2: the current slot and the caption.
    const int current = rosterCurrentSlotMark();
    const std::optional<TeachingSpaceSummary> space = rosterLinkedTeachingSpace(state);
    const QString caption = rosterDayCaption(state);

    // Step 3: the learner that carries the tour's Play and Edit anchors.
    if (m_rosterViewMode == RosterViewMode::session) {
        // In the session view the anchors go to the focused slot, even if nobody is booked there;
        // the day view takes the first slot found with a learner.
        const int focus = resolvedRosterSessionFocus(state);
        m_firstRosterSlotIndex = focus >= 0 ? std::optional<int>(focus) : std::nullopt;
    } else {
        m_firstRosterSlotIndex.reset();
        for (auto it = m_state.slotAssignments().cbegin(); it != m_state.slotAssignments().cend(); ++it) {
            if (!it.value().isEmpty()) {
                m_firstRosterSlotIndex = it.key();
                break;
            }
        }
    }
    const QList<QVariantMap> tourRows =
        m_firstRosterSlotIndex ? m_state.slotAssignments().value(*m_firstRosterSlotIndex) : QList<QVariantMap>();
    // An empty slot clears the learner, so no pill matches and none takes the tour anchors. This
    // has to be set before pills are built, since slotStudentPill() reads it.
    m_state.setFirstRosterSlug(tourRows.isEmpty() ? std::nullopt
                                                  : std::optional<QString>(rosterLearnerKey(tourRows.first())));

    auto *column = new QWidget();
    column->setObjectName(QStringLiteral("rosterColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(8);

    // Step 4a: the information row.
    auto *info = new QWidget(column);
    info->setObjectName(QStringLiteral("rosterInfoRow"));
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(0, 0, 0, 0);
    if (m_rosterRefreshing) {
        auto *progress = new QProgressBar(info);
        progress->setObjectName(QStringLiteral("rosterRefreshProgress"));
        // Equal minimum and maximum make Qt show a busy indicator without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(16, 16);
        infoRow->addWidget(progress, 0, Qt::AlignTop);
    } else {
        auto *icon = new QLabel(info);
        icon->setObjectName(QStringLiteral("rosterInfoIcon"));
        icon->setPixmap(dashboardIcon(DashboardIcon::info, rosterPalette().textMuted).pixmap(16, 16));
        infoRow->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *texts = new QVBoxLayout();
    texts->addWidget(rosterCopyLabel("roster.info", QStringLiteral("rosterInfoText")));
    if (m_rosterStatusText) {
        auto *status = rosterPlainLabel(*m_rosterStatusText, QStringLiteral("roster_import_status"));
        QFont bold = status->font();
        bold.setBold(true);
        status->setFont(bold);
        status->setAccessibleName(*m_rosterStatusText);
        texts->addWidget(status);
        // The status label is new in each build, so the last announced text is remembered in the
        // object. Screen readers hear a text when it changes, not at each redraw.
        if (m_announcedRosterStatus != m_rosterStatusText) {
            m_announcedRosterStatus = m_rosterStatusText;
            QAccessibleEvent announcement(status, QAccessible::Alert);
            QAccessible::updateAccessibility(&announcement);
        }
    } else {
        // With the status line gone the memory is cleared, so the same text is announced again if
        // it returns later.
        m_announcedRosterStatus.reset();
    }
    infoRow->addLayout(texts, 1);
    layout->addWidget(info);

    // Step 4b: bookings whose time fitted no slot.
    if (m_unplacedRowCount > 0) {
        const QString count = QString::number(m_unplacedRowCount);
        layout->addWidget(rosterCopyLabel(
            [count](const QString &language) {
                return CentreTabsCopy::text(QStringLiteral("roster.unplaced"), language, {{QStringLiteral("count"), count}});
            },
            QStringLiteral("rosterUnplacedWarning")));
    }

    // Step 4c: the card.
    RosterCard::Inputs inputs;
    inputs.slotStarts = m_state.daySlots();
    const QList<ExactRosterSlotPtr> exact = m_state.exactSlots();
    const qint64 defaultLength = m_state.rosterSlotLengthMinutes();
    // Works on the exact slots as they are now, held by the closure. An exact slot from 09:00 to
    // 09:50 gives 3000 / 60 = 50 minutes even if the common length is 45; an index without an
    // exact slot gives the common length.
    inputs.slotLengthMinutes = [exact, defaultLength](int index) -> qint64 {
        if (index >= 0 && index < exact.size())
            return exact.at(index)->start.secsTo(exact.at(index)->end) / 60;
        return defaultLength;
    };
    const std::optional<TimetableProfile> profile = InstitutionDashboardState::rosterTimingProfile(state);
    inputs.specialSessions = profile ? profile->specialSessions : QList<TimetableSpecialSession>();
    inputs.spaceColour = space ? parseTimetableColor(space->colour, kRosterNoSpacePurple) : kRosterNoSpacePurple;
    inputs.capacity = 10;
    inputs.currentSlotIndex = current;
    inputs.assignments = m_state.slotAssignments();
    inputs.loading = m_rosterLoading;
    inputs.dayCaption = caption;

    inputs.viewingToday = m_state.isViewingToday();
    inputs.clockLabel = [](const QDateTime &time) { return rosterClockLabel(time); };
    QPointer<DashboardRoster> self(this);
    // Composes the caption again for a given language; dayCaption above holds the default English
    // one.
    inputs.dayCaptionIn = [self, state](const QString &language) {
        return self ? self->rosterDayCaption(state, language) : QString();
    };
    inputs.pillBuilder = [self](const QVariantMap &row, int slotIndex) -> QWidget * {
        return self ? self->slotStudentPill(row, slotIndex) : nullptr;
    };
    inputs.selectionMode = m_rosterSelectionMode;
    inputs.selectedCount = int(m_rosterSelection.size());
    inputs.onPickDay = [self] {
        if (self)
            ErrorZone::launch(self->pickDay(), self);
    };
    inputs.onToday = [self] {
        // Uses the clock at the moment of the click, so a column left open past midnight still
        // goes to the right day.
        if (self)
            self->changeRosterDay(Clock::now());
    };
    inputs.onPreviousDay = [self] {
        if (self)
            self->changeRosterDay(self->m_state.selectedDay().addSecs(-86400));
    };
    inputs.onNextDay = [self] {
        if (self)
            self->changeRosterDay(self->m_state.selectedDay().addSecs(86400));
    };
    inputs.spaceLinked = space.has_value();
    inputs.spaceAccent = space ? space->colorValue() : kRosterNoSpacePurple;
    inputs.spaceLabel = QStringLiteral("Space");
    inputs.onOpenSpaceLink = [self] {
        if (self)
            ErrorZone::launch(self->openRosterTeachingSpaceLinkSheet(), self);
    };
    inputs.viewMode = m_rosterViewMode;
    inputs.onSetViewMode = [self](RosterViewMode mode) {
        if (self)
            self->setRosterViewMode(mode);
    };
    // Passed in both view modes; -1 means that no slot of the day has a session.
    inputs.sessionFocus = resolvedRosterSessionFocus(state);
    // The session callbacks keep the timetable state of this build, while the slots and the
    // remembered focus are read from the live objects when they run.
    inputs.onPreviousSession = [self, state] {
        if (self)
            self->moveRosterSessionFocus(state, -1);
    };
    inputs.onNextSession = [self, state] {
        if (self)
            self->moveRosterSessionFocus(state, 1);
    };
    inputs.onCurrentSession = [self, state] {
        if (self)
            self->focusCurrentRosterSession(state);
    };
    // A failing dialog of a slot is logged, not shown.
    const auto logged = [](QCoro::Task<> task, QString what) -> QCoro::Task<> {
        // The task and its name are parameters taken by value, so the coroutine's frame keeps them
        // during the wait. The lambda must stay without captures, because those would live in the
        // lambda object, which can be gone before the task ends.
        try {
            co_await std::move(task);
        } catch (...) {
            // The failure stops here, so the launch around it sees a task that ended normally.
            qCWarning(lcRoster).noquote() << QStringLiteral("💥 %1 failed: ").arg(what)
                                                 + describeError(std::current_exception());
        }
    };
    inputs.onAddToSlot = [self, logged](int slotIndex) {
        if (self)
            ErrorZone::launch(logged(self->openAddToSlotDialog(slotIndex), QStringLiteral("openAddToSlotDialog")), self);
    };
    inputs.onSetSlotSession = [self, logged](int slotIndex) {
        if (self)
            ErrorZone::launch(logged(self->openSlotSessionSheet(slotIndex), QStringLiteral("openAssignSessionDialog")),
                              self);
    };
    // Counts the learners booked at the moment of asking; inputs.assignments holds what was there
    // when the card was built.
    inputs.liveSlotCount = [self](int slotIndex) {
        return self ? int(self->m_state.slotAssignments().value(slotIndex).size()) : 0;
    };
    inputs.onMoveStudent = [self](const QString &id, int from, int to) {
        if (self)
            ErrorZone::launch(self->moveStudentToSlot(id, from, to), self);
    };
    inputs.onRemoveByDrag = [self](const QString &id, int from) {
        if (self)
            self->removeStudentByDrag(id, from);
    };
    // No target is given, so the default "center" applies; the home bin below uses the same
    // operation with "home".
    inputs.onCatchUpDrop = [self](int slotIndex, const QString &key) {
        if (self)
            ErrorZone::launch(self->markCatchUpForStudent(slotIndex, key), self);
    };
    inputs.onHomeDrop = [self](int slotIndex, const QString &key) {
        if (self)
            ErrorZone::launch(self->markCatchUpForStudent(slotIndex, key, QStringLiteral("home")), self);
    };
    // The batch actions pass no learners, because the selection is read from this object when they
    // run.
    inputs.onCatchUpSelected = [self] {
        if (self)
            ErrorZone::launch(self->assignSelectedRosterCatchup(QStringLiteral("Catch-Up"), QStringLiteral("center")), self);
    };
    inputs.onHomeSelected = [self] {
        if (self)
            ErrorZone::launch(self->assignSelectedRosterCatchup(QStringLiteral("Do At Home"), QStringLiteral("home")), self);
    };
    inputs.onRemoveSelected = [self] {
        if (self)
            ErrorZone::launch(self->removeSelectedRosterStudents(), self);
    };
    inputs.tone = [](const QString &key) { return toneFromKey(key); };
    // The session is worked out when asked, from this build's timetable state and the slots of
    // that moment.
    inputs.sessionForSlot = [self, state](int index) -> std::optional<ClassSessionSummary> {
        return self ? self->rosterSessionForSlot(state, index) : std::nullopt;
    };
    inputs.headerControls = buildTimetableHeaderControls(state);
    inputs.headerCaption = buildTimetableHeaderCaption(state);
    // Each rebuilt card gets the same shared scroll memory, so what one card left there is still
    // available to the next.
    inputs.scroll = m_rosterScroll;
    inputs.dayPickerAnchor = m_state.tourTargets().rosterDayPicker;
    inputs.spaceButtonAnchor = m_state.tourTargets().rosterSpaceButton;
    inputs.slotAreaAnchor = m_state.tourTargets().rosterSlot;
    // This anchor and the highlighted slot's belong to the roster itself; the others come from the
    // dashboard's shared tour targets.
    inputs.binsRowAnchor = m_rosterBinsAnchor;
    inputs.catchupBinAnchor = m_state.tourTargets().rosterCatchupButton;
    inputs.homeBinAnchor = m_state.tourTargets().rosterDoAtHomeButton;
    inputs.removeBinAnchor = m_state.tourTargets().rosterRemoveButton;
    inputs.highlightedSlotAnchor = m_rosterHighlightedSlotAnchor;
    // The inputs are moved into the card, so nothing may read or fill them after this line. The
    // column is the card's parent and deletes it.
    auto *card = new RosterCard(std::move(inputs), column);
    card->setMinimumHeight(560);
    // Only the card has a stretch factor, so it takes the spare height while the rows above keep
    // theirs.
    layout->addWidget(card, 1);
    return column;
}
