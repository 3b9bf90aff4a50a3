// The family hub's missions page, mission cards, activity history and the mission detail sheet.
#include "features/family/zori_hub/zori_hub.h"

#include "core/error_zone.h"
#include "kit/family/family_picture.h"
#include "kit/family/family_copy.h"
#include "kit/family/player_sections.h"
#include "features/family/zori_hub/zori_attempt_records.h"
#include "features/family/zori_hub/zori_controller.h"
#include "features/family/zori_hub/zori_hub_views.h"
#include "kit/zori/zori_cards.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_sheet.h"
#include "kit/zori/zori_views.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/look_sheet.h"
#include "kit/zori/zori_colours.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Raw colours for tinted icons and card accents. Style sheet text takes its colours by name
// through lookSheet instead.
constexpr QRgb kZhmGreen = ZoriColour::missionVerified;
constexpr QRgb kZhmPeach = ZoriColour::peach;
constexpr QRgb kZhmPurple = ZoriColour::accent;

// Reads a key strictly as text. A missing key or a value of another type gives an empty string, so
// the number 5 yields "" and not "5", and a status of the wrong type matches none of the known
// words.
QString zhmsText(const QVariantMap &map, const char *key)
{
    const QVariant value = map.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QPushButton *zhmsButton(const QString &text, const QString &name, bool filled, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFlat(!filled);
    return button;
}

// Joins id and occurrence, so id m7 with occurrence 3 gives mission-m7-3. Both parts are needed:
// two occurrences under one id would otherwise share a key in the card group and open together.
// The values go through toString because zhmsText would turn a numeric occurrence into nothing.
QString zhmsCardId(const QVariantMap &mission)
{
    return QStringLiteral("mission-") + mission.value(QStringLiteral("id")).toString() + QLatin1Char('-')
        + mission.value(QStringLiteral("occurrence")).toString();
}

} // namespace

// Turns the status into the words on cards and in the detail sheet. The fixed statuses are tested
// before repeatDays, so an approved routine reads Completed, not Routine. ACTIVE and unknown
// statuses fall through to the end: with repeatDays 7 the answer is Routine, without it Ready.
QString ZoriHub::missionStatus(const QVariantMap &mission, bool kidMode, const FamilyCopy &copy)
{
    const QString status = zhmsText(mission, "status");
    // One status, two wordings: the child waits for the parent, while the parent is the one who
    // has to act.
    if (status == QLatin1String("PENDING"))
        return copy.text(kidMode ? QStringLiteral("Waiting for parent approval") : QStringLiteral("Ready for your approval"));
    if (status == QLatin1String("APPROVED"))
        return copy.text(QStringLiteral("Completed"));
    if (status == QLatin1String("EXPIRED"))
        return copy.text(QStringLiteral("Deadline reached"));
    if (status == QLatin1String("CANCELLED"))
        return copy.text(QStringLiteral("Cancelled"));
    // Tests whether a whole number is there at all, not how large it is.
    if (ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("repeatDays"))))
        return copy.text(QStringLiteral("Routine"));
    return copy.text(QStringLiteral("Ready"));
}

// An absent count is shown as a dash and not as 0, so an unknown bonus is not read as no bonus.
// With 5 and the label Reduz the pill reads "5 Reduz".
QLabel *ZoriHub::starPill(std::optional<qint64> stars, const QString &label, QWidget *parent)
{
    // The background colour is resolved first and put in through %1. The outer lookSheet then
    // resolves the text colour, whose name arg leaves alone because it is not a numbered place
    // marker.
    QLabel *pill = zoriHubLabel((stars ? QString::number(*stars) : QStringLiteral("—")) + QLatin1Char(' ') + label,
                                QStringLiteral("zori-star-pill"), parent,
                                lookSheet(QStringLiteral("font-weight: 700; border-radius: 12px; padding: 4px 10px;"
                                                         " color: %zori.missionChipText%; background: %1;")
                                              .arg(lookSheet(QStringLiteral("%zori.peach%")))));
    // Keeps the count and its label on one line.
    pill->setWordWrap(false);
    return pill;
}

// Block placed at the top of both the card body and the detail sheet when the mission's group is
// completed. Amount and time are each optional and are left out when the record lacks them.
QWidget *ZoriHub::completionSummary(const QVariantMap &mission, QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    const ZoriMissionPresentation presentation(mission);
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("zori-completion-summary"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto *chips = new QHBoxLayout;
    auto *verified = new QLabel(box);
    // Drawn at the widget's pixel ratio, so the 18 pixel icon stays sharp on dense screens.
    verified->setPixmap(zoriTintedPixmap(zoriIcon(QStringLiteral("verified")), 18, QColor::fromRgba(kZhmGreen),
                                         devicePixelRatioF()));
    chips->addWidget(verified);
    chips->addWidget(zoriHubLabel(copy.text(QStringLiteral("Completed · checked")), QStringLiteral("zori-completed-chip"), box,
                               QStringLiteral("font-weight: 700; color: %1;").arg(lookSheet(QStringLiteral("%zori.missionVerified%")))));
    // Shown only when the record holds an awarded amount; the promised stars are not used in its
    // place.
    if (const std::optional<qint64> awarded = presentation.awardedReduz())
        chips->addWidget(zoriHubLabel(QString::number(*awarded) + QLatin1Char(' ') + copy.text(QStringLiteral("Reduz awarded")),
                                   QStringLiteral("zori-awarded-chip"), box, QStringLiteral("font-weight: 700;")));
    chips->addStretch(1);
    column->addLayout(chips);
    // Formatted as it comes from the presentation, with no time zone conversion at this point.
    if (const std::optional<QDateTime> at = presentation.completedAt())
        column->addWidget(zoriHubLabel(at->toString(QStringLiteral("yyyy-MM-dd · HH:mm")), QStringLiteral("zori-completed-at"), box));
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Use earned Reduz in Rewards.")), QStringLiteral("zori-completed-use"), box));
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Redemptions are tracked separately in Rewards.")),
                                QStringLiteral("zori-completed-redemptions"), box));
    // Without a confirmed state from the controller the record may be behind, so the summary is
    // marked instead of passing for current.
    if (!m_state->c->confirmed)
        column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Last confirmed")), QStringLiteral("zori-completed-saved"), box,
                                    QStringLiteral("color: %1;").arg(lookSheet(QStringLiteral("%zori.peach%")))));
    return box;
}

// Picks the controls by status, by who is looking and by place, and leaves adding them to a layout
// to the caller. For a parent, an ACTIVE mission with server_completion gives just the Kid Mode
// line on a card; in the detail sheet Check completion and Cancel mission join it.
QList<QWidget *> ZoriHub::missionActions(const QVariantMap &mission, bool detail, QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    const FamilyCopy copy = FamilyCopy::of(this);
    // Each click handler holds a copy of this guard and tests it before use.
    const QPointer<ZoriHubState> state(s);
    const bool kid = s->kidMode();
    // Read once for all the buttons made here. They do not follow later changes by themselves; a
    // new state shows when the page or sheet is drawn again.
    const bool canAct = c->canAct();
    const QString status = zhmsText(mission, "status");
    const bool parentReview = zhmsText(mission, "verification") == QLatin1String("parent_review");
    QList<QWidget *> buttons;
    if (kid && status == QLatin1String("ACTIVE")) {
        QPushButton *start = zhmsButton(s->launching ? copy.text(QStringLiteral("Opening your activity…"))
                                                     : s->missionStart(mission, copy.isAfrikaans()),
                                        QStringLiteral("mission-start"), true, parent);
        // Tests launching as well as canAct, because a launch goes on after its command has been
        // answered, through the whole visit to the activity.
        start->setEnabled(canAct && !s->launching);
        // The mission is captured by value, so the tap starts the row that was drawn even if the
        // list has been refreshed meanwhile.
        connect(start, &QPushButton::clicked, s, [state, mission] {
            if (state)
                ErrorZone::launch(state->_start(mission), state);
        });
        buttons.append(start);
        // Only a parent_review mission lets the child report the end by hand; the others get their
        // result through the completion check.
        if (parentReview) {
            QPushButton *done = zhmsButton(copy.text(QStringLiteral("I finished")), QStringLiteral("mission-done"), false, parent);
            done->setEnabled(canAct);
            connect(done, &QPushButton::clicked, s, [state, mission] {
                if (state)
                    ErrorZone::launch(state->c->send(ZoriHubState::_missionCommand(QStringLiteral("mission_done"), mission)),
                                      state);
            });
            buttons.append(done);
        }
    }
    // In place of a start button the parent gets a line saying where the mission is opened.
    if (!kid && status == QLatin1String("ACTIVE"))
        buttons.append(zoriHubLabel(copy.text(QStringLiteral("Your child opens this mission in Kid Mode on this phone or on a connected device.")),
                                 QStringLiteral("mission-kid-mode-line"), parent));
    if (!kid && status == QLatin1String("PENDING")) {
        // The same text serves the button and the question that follows, so both name one amount;
        // an unreadable count shows as a dash in both.
        const std::optional<qint64> stars = ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("stars")));
        const QString amount = stars ? QString::number(*stars) : QStringLiteral("—");
        QPushButton *approve = zhmsButton(copy.format(QStringLiteral("Approve {count} Reduz"), {{QStringLiteral("count"), amount}}),
                                          QStringLiteral("mission-approve"), true, parent);
        approve->setEnabled(canAct);
        // Approving moves Reduz out of the parent allowance, so it goes through _confirm and names
        // the amount and the child first. The refusal below is sent straight away.
        connect(approve, &QPushButton::clicked, s, [state, mission, amount, copy] {
            if (!state)
                return;
            // Approve and Not yet use the same mission_review command and differ in the decision
            // value, which has to be added before the command is handed on.
            QVariantMap command = ZoriHubState::_missionCommand(QStringLiteral("mission_review"), mission);
            command.insert(QStringLiteral("decision"), QStringLiteral("approve"));
            ErrorZone::launch(state->_confirm(command, copy.text(QStringLiteral("Approve mission?")),
                                              copy.format(QStringLiteral("Move {count} Reduz from parent allowance to {name}’s earned Reduz?"),
                                                          {{QStringLiteral("count"), amount}, {QStringLiteral("name"), state->_childName()}})),
                              state);
        });
        buttons.append(approve);
        QPushButton *notYet = zhmsButton(copy.text(QStringLiteral("Not yet")), QStringLiteral("mission-not-yet"), false, parent);
        notYet->setEnabled(canAct);
        connect(notYet, &QPushButton::clicked, s, [state, mission] {
            if (!state)
                return;
            QVariantMap command = ZoriHubState::_missionCommand(QStringLiteral("mission_review"), mission);
            command.insert(QStringLiteral("decision"), QStringLiteral("not_yet"));
            ErrorZone::launch(state->c->send(command), state);
        });
        buttons.append(notYet);
    }
    // Offered to child and parent alike, but in the detail sheet only. A parent_review mission has
    // no such button, as its outcome is the parent's decision. An EXPIRED mission keeps it, so its
    // completion can still be asked for after the deadline.
    if (detail && !parentReview && (status == QLatin1String("ACTIVE") || status == QLatin1String("EXPIRED"))) {
        QPushButton *check = zhmsButton(copy.text(QStringLiteral("Check completion")), QStringLiteral("mission-check"), false, parent);
        check->setEnabled(canAct);
        connect(check, &QPushButton::clicked, s, [state, mission] {
            if (!state)
                return;
            // The mission is set as the outcome item and the hub redrawn before the check begins,
            // so the page already knows which mission the check concerns while it waits.
            state->outcomeItem = mission;
            Q_EMIT state->rebuild();
            ErrorZone::launch(state->_verifyOutcome(mission), state);
        });
        buttons.append(check);
    }
    // Decides whether an approved mission can still be cancelled. APPROVED with repeatDays has
    // repeats to come and keeps the button; APPROVED without it has nothing left to stop.
    const bool repeating = ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("repeatDays"))).has_value();
    if (detail && !kid && (status == QLatin1String("ACTIVE") || (status == QLatin1String("APPROVED") && repeating))) {
        QPushButton *cancel = zhmsButton(copy.text(QStringLiteral("Cancel mission")), QStringLiteral("mission-cancel"), false, parent);
        cancel->setEnabled(canAct);
        // The command names the mission id without an occurrence: cancelling applies to the
        // mission and its future repeats, not to a single round of it.
        connect(cancel, &QPushButton::clicked, s, [state, mission, copy] {
            if (state)
                ErrorZone::launch(state->_confirm(QVariantMap{{QStringLiteral("kind"), QStringLiteral("mission_cancel")},
                                                              {QStringLiteral("missionId"), mission.value(QStringLiteral("id"))}},
                                                  copy.text(QStringLiteral("Cancel mission?")),
                                                  copy.text(QStringLiteral("Future repeats stop. Earned Reduz stay saved."))),
                                  state);
        });
        buttons.append(cancel);
    }
    return buttons;
}

// Stands in for an empty list that has not been confirmed, so missing data is not presented as
// having none. The word is translated before it is inserted: missions gives "Connect to see your
// confirmed missions." when nothing is loading.
QWidget *ZoriHub::unconfirmed(const QString &word, QWidget *parent)
{
    const FamilyCopy copy = FamilyCopy::of(this);
    const FamilyCopy::Values values{{QStringLiteral("items"), copy.text(word)}};
    const QString text = m_state->c->loading
        ? copy.format(QStringLiteral("Checking your {items}… You can keep exploring."), values)
        : copy.format(QStringLiteral("Connect to see your confirmed {items}."), values);
    return zoriHubLabel(text, QStringLiteral("zori-unconfirmed"), parent,
                        lookSheet(QStringLiteral("color: %zori.quietText%; font-size: 13px;")));
}

// Builds the header now and leaves the body to populate, which runs at once for an open card and
// otherwise when the card group reports a change that opens it.
QWidget *ZoriHub::missionCard(const QVariantMap &mission, QWidget *parent)
{
    ZoriHubState *s = m_state;
    const FamilyCopy copy = FamilyCopy::of(this);
    const bool af = copy.isAfrikaans();
    const QString status = zhmsText(mission, "status");
    const QString label = missionStatus(mission, s->kidMode(), copy);
    // The status text has two lines: type and reward first, then who checks it and the state. A
    // PENDING mission drops the checker, since its label already says whose approval is awaited.
    // The repeat text follows on the second line.
    QString line = s->missionType(mission, af) + QStringLiteral(" · ") + s->missionReward(mission, af) + QLatin1Char('\n');
    line += status == QLatin1String("PENDING") ? label : s->missionChecker(mission, af) + QStringLiteral(" · ") + label;
    line += ZoriHubState::_repeat(mission);

    // The body is built when the card first opens: a page of many missions draws only their headers.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const QPointer<ZoriHub> self(this);
    // populate is kept inside a connection, so it reaches the hub and the body through guards and
    // not through raw pointers.
    const QPointer<QWidget> holder(body);
    const auto populate = [self, holder, mission, af] {
        if (!self || !holder || holder->property("zoriBuilt").toBool())
            return;
        // Marked before the content is added, so opening the card again, or a change signal during
        // the build, does not fill the body twice.
        holder->setProperty("zoriBuilt", true);
        ZoriHubState *state = self->m_state;
        // The cast holds because the body was given a QVBoxLayout just above; giving it another
        // kind of layout would break this line.
        auto *layout = static_cast<QVBoxLayout *>(holder->layout());
        if (ZoriMissionPresentation(mission).group() == ZoriMissionGroup::completed)
            layout->addWidget(self->completionSummary(mission, holder));
        auto *description = new ClampedLabel(zhmsText(mission, "description"), 2, holder);
        description->setObjectName(QStringLiteral("mission-description"));
        layout->addWidget(description);
        const QString instructions = state->missionInstructions(mission, af);
        // On the card only the parent sees the instructions; the detail sheet shows them to the
        // child too.
        if (!state->kidMode() && !instructions.isEmpty())
            layout->addWidget(zoriHubLabel(instructions, QStringLiteral("mission-instructions"), holder));
        // Passing false leaves out the check and cancel buttons, which belong to the detail sheet.
        for (QWidget *button : self->missionActions(mission, false, holder))
            layout->addWidget(button);
        QPushButton *details = zhmsButton(FamilyCopy::of(self).text(QStringLiteral("Open details")),
                                          QStringLiteral("mission-open-details"), false, holder);
        QObject::connect(details, &QPushButton::clicked, self, [self, mission] {
            if (self)
                self->missionDetail(mission);
        });
        layout->addWidget(details);
    };
    const QString cardId = zhmsCardId(mission);
    ZoriCardGroup *group = s->cardGroup;
    // Connected before the card is made, so the body is there when the card measures it.
    connect(group, &ZoriCardGroup::changed, body, [group, cardId, populate] {
        // The signal concerns the whole group, so each card looks up its own id. With the body as
        // context object the connection ends when the body is deleted.
        if (group->isOpen(cardId))
            populate();
    });
    // A card that was open before a rebuild gets no new change signal for it, so its body has to
    // be filled here.
    if (group->isOpen(cardId))
        populate();

    ZoriExpandableCard::Options options;
    options.status = line;
    // Repeating missions carry the sun, single ones the rocket.
    const bool repeating = ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("repeatDays"))).has_value();
    options.icon = zoriIcon(repeating ? QStringLiteral("sun") : QStringLiteral("rocket"));
    options.accent = QColor::fromRgba(status == QLatin1String("APPROVED") ? kZhmGreen : kZhmPeach);
    options.picture = new FamilyPicture(zhmsText(mission, "visualId"), mission.value(QStringLiteral("activity")).toMap(),
                                        s->missionHomeTask(mission), 52);
    options.kidMode = false;
    auto *card = new ZoriExpandableCard(cardId, zhmsText(mission, "title"), body, group, options, parent);
    card->setObjectName(cardId);
    return card;
}

// Cards are taken from the front in both phases, so the finished list keeps the order it was
// given. The list must already have a QVBoxLayout, since both phases cast to it.
void ZoriHub::addMissionCards(QWidget *list, QList<QVariantMap> missions)
{
    // A closed card's header is about this tall: the first screen (down to a restored scroll offset)
    // is drawn with the frame, the cards below it in batches while the list is still on screen.
    constexpr int kCardHeight = 64;
    // At least 480 pixels are assumed, which covers a hub that has no real height yet. A height of
    // 700 at offset 0 gives 700 / 64 = 10, plus 1, so 11 cards. A height of 300 at offset 640
    // counts as 480 + 640 = 1120, which gives 17 plus 1, so 18 cards. The extra card covers the
    // part lost in the division.
    const int firstScreen = (qMax(height(), 480) + m_state->scrollOffset()) / kCardHeight + 1;
    auto *layout = static_cast<QVBoxLayout *>(list->layout());
    for (int added = 0; !missions.isEmpty() && added < firstScreen; ++added)
        layout->addWidget(missionCard(missions.takeFirst(), list));
    // Non-null means that cards are still missing from that list. It has to be worked out before
    // the next line moves the missions away.
    m_filling = missions.isEmpty() ? nullptr : list;
    m_unfilled = std::move(missions);
    // Queued, so control goes back to the event loop before the first batch is built.
    if (m_filling)
        QMetaObject::invokeMethod(list, [this] { fillMissionCards(); }, Qt::QueuedConnection);
}

// Adds up to 12 cards a turn and posts itself again while some are left. With 30 waiting the turns
// add 12, 12 and 6; the last one clears m_filling and emits built.
void ZoriHub::fillMissionCards()
{
    constexpr int kBatch = 12;
    QWidget *list = m_filling;
    // Null when no list is waiting for cards, for instance after a newer page whose missions all
    // fitted in the first screen.
    if (!list)
        return;
    auto *layout = static_cast<QVBoxLayout *>(list->layout());
    for (int count = 0; count < kBatch && !m_unfilled.isEmpty(); ++count) {
        QWidget *card = missionCard(m_unfilled.takeFirst(), list);
        layout->addWidget(card);
        // The layout would show it only on the next turn of the event loop.
        card->show();
    }
    if (!m_unfilled.isEmpty()) {
        // Posted to the list, so it is dropped with the list when a newer frame replaces it.
        QMetaObject::invokeMethod(list, [this] { fillMissionCards(); }, Qt::QueuedConnection);
        return;
    }
    // Cleared before the signal, so whoever reacts to built already finds the filling ended.
    m_filling = nullptr;
    Q_EMIT built();
}

// Builds the page from the current state from scratch. Nothing on it is updated in place, apart
// from the mission cards added in later batches, so a change of filter or data has to go through
// rebuild.
QWidget *ZoriHub::missionsPage(QWidget *parent)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    const FamilyCopy copy = FamilyCopy::of(this);
    const QPointer<ZoriHubState> state(s);
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("hub-page-Missions"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // 1.
    auto *chips = new QHBoxLayout;
    // Every group other than incomplete and completed counts as Running. These English words also
    // act as keys, for the checked chip, the object names and the empty texts, so they are
    // translated only where they are shown.
    const QString current = s->filterGroup() == ZoriMissionGroup::incomplete ? QStringLiteral("Incomplete")
                            : s->filterGroup() == ZoriMissionGroup::completed ? QStringLiteral("Completed")
                                                                               : QStringLiteral("Running");
    for (const QString &filter : {QStringLiteral("Running"), QStringLiteral("Incomplete"), QStringLiteral("Completed")}) {
        auto *chip = new QPushButton(copy.text(filter), page);
        chip->setObjectName(QStringLiteral("mission-filter-") + filter);
        chip->setProperty("zoriChip", true);
        chip->setCheckable(true);
        chip->setChecked(filter == current);
        connect(chip, &QPushButton::clicked, s, [state, filter] {
            if (!state)
                return;
            // Changing the filter leads to a rebuild, which may replace the page holding this
            // chip. Queuing it lets the button finish its own click first, and the state is tested
            // again because it may be gone by then.
            QMetaObject::invokeMethod(state, [state, filter] {
                if (!state)
                    return;
                // Collapsed before the filter changes, so no card of the old list counts as open
                // when the new one is drawn.
                state->cardGroup->collapse();
                state->missionFilter = filter;
                Q_EMIT state->rebuild();
            }, Qt::QueuedConnection);
        });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    // 2. to 4.
    column->addWidget(new PlayerSectionHeader(
        PlayerSectionKind::family, copy.text(QStringLiteral("Parent missions")),
        copy.text(QStringLiteral("Reduz are the mission bonus. Eligible learning can also earn its normal Revez.")), page));
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Set missions. Help them earn Reduz.")), QStringLiteral("missions-title"),
                                page, QStringLiteral("font-weight: 800; font-size: 22px;")));
    column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Choose learning practice and add a Reduz bonus. Home tasks are optional.")),
                                QStringLiteral("missions-lead"), page));
    // 5. and 6.
    const bool open = s->openToCommands();
    QPushButton *create = zhmsButton(copy.text(QStringLiteral("Create mission")), QStringLiteral("create-mission"), true, page);
    create->setEnabled(open);
    connect(create, &QPushButton::clicked, s, [state] {
        if (state)
            state->_createMission();
    });
    column->addWidget(create);
    // Without a presentation, or without the key, this is an invalid variant and the ideas button
    // is left out.
    const QVariant catalogue = c->presentation ? c->presentation->value(QStringLiteral("capabilities")).toMap().value(QStringLiteral("catalogue"))
                                               : QVariant();
    // The type is tested as well as the value, because toBool would also accept numbers and most
    // strings as true.
    if (catalogue.typeId() == QMetaType::Bool && catalogue.toBool()) {
        QPushButton *ideas = zhmsButton(copy.text(QStringLiteral("Mission ideas")), QStringLiteral("mission-ideas"), false, page);
        ideas->setEnabled(open);
        connect(ideas, &QPushButton::clicked, s, [state] {
            if (state)
                state->_createMission();
        });
        column->addWidget(ideas);
    }
    // 7.
    const QList<QVariantMap> missions = s->filteredMissions();
    // An empty list means two things. Unconfirmed, it is unknown, so the text says it is being
    // checked or asks to connect; confirmed, it really is empty and gets the friendly panel.
    // Missions already on hand are listed in either case.
    if (missions.isEmpty() && !c->confirmed) {
        column->addWidget(unconfirmed(QStringLiteral("missions"), page));
    } else if (missions.isEmpty()) {
        // These words serve Running; the two other filters replace them below.
        QString title = QStringLiteral("Room for a little adventure");
        QString text = QStringLiteral("Missions appear here when they are assigned.");
        if (current == QLatin1String("Incomplete")) {
            title = QStringLiteral("No incomplete missions");
            text = QStringLiteral("Missions needing approval or attention appear here.");
        } else if (current == QLatin1String("Completed")) {
            title = QStringLiteral("No completed missions yet");
            text = QStringLiteral("Checked completions and their Zori awards appear here.");
        }
        auto *empty = new ZoriEmpty(copy.text(title), copy.text(text), zoriIcon(QStringLiteral("sparkle")), page);
        empty->setObjectName(QStringLiteral("missions-empty"));
        column->addWidget(empty);
    } else {
        auto *list = new QWidget(page);
        list->setObjectName(QStringLiteral("missions-list"));
        auto *cards = new QVBoxLayout(list);
        cards->setContentsMargins(0, 0, 0, 0);
        cards->setSpacing(column->spacing());
        column->addWidget(list);
        // The list is in the page and has its layout before this call, which reads that layout and
        // may post further batches to the list.
        addMissionCards(list, missions);
    }
    // 8.
    if (current == QLatin1String("Incomplete")) {
        // Reward requests wait for attention just as PENDING missions do, so they appear under
        // this filter only. The heading stays even when there are no requests.
        column->addWidget(new ZoriSection(copy.text(QStringLiteral("Reward requests")), QString(), {}, page));
        for (const QVariant &row : s->_pendingRewards())
            column->addWidget(redemptionCard(row.toMap(), page));
    }
    // 9.
    const QVariant cursor = c->presentation ? c->presentation->value(QStringLiteral("missions")).toMap().value(QStringLiteral("nextCursor"))
                                            : QVariant();
    // A non-empty text cursor means that more missions can be fetched. An absent, null or empty
    // one ends the list, and the button is not made.
    if (cursor.typeId() == QMetaType::QString && !cursor.toString().isEmpty()) {
        QPushButton *more = zhmsButton(copy.text(QStringLiteral("More missions")), QStringLiteral("more-missions"), false, page);
        // Also disabled while a confirmation is in progress, so the list does not grow behind an
        // open question.
        more->setEnabled(c->canAct() && !s->confirming);
        connect(more, &QPushButton::clicked, s, [state] {
            if (state)
                ErrorZone::launch(state->_more(QStringLiteral("missions"), QStringLiteral("zoriMissions")), state);
        });
        column->addWidget(more);
    }
    return page;
}

// One line of the activity history, used by the recent card for its first entries and by the
// history sheet for the full list.
QWidget *ZoriHub::historyRow(const QVariantMap &entry, QWidget *parent)
{
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("history-row"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto *icon = new QLabel(row);
    // Entries from a mission get the check mark; any other source gets the gift.
    const bool mission = zhmsText(entry, "source") == QLatin1String("mission");
    icon->setPixmap(zoriTintedPixmap(zoriIcon(mission ? QStringLiteral("verified") : QStringLiteral("gift")), 20,
                                     QColor::fromRgba(kZhmGreen), devicePixelRatioF()));
    layout->addWidget(icon);
    // An entry without a reason still gets a readable line, Family moment. Long reasons are
    // clamped to two lines so one row cannot fill the list.
    const QString reason = zhmsText(entry, "reason");
    auto *text = new ClampedLabel(reason.isEmpty() ? FamilyCopy::of(this).text(QStringLiteral("Family moment")) : reason, 2, row);
    text->setObjectName(QStringLiteral("history-reason"));
    layout->addWidget(text, 1);
    // Shows the first earned move and then stops, so a row carries at most one amount. If an entry
    // holds another kind of move followed by an earned credit of 5, the first is skipped and the
    // row reads "+5 Reduz". Without an earned move there is no amount.
    for (const QVariant &item : entry.value(QStringLiteral("entries")).toList()) {
        const QVariantMap move = item.toMap();
        if (zhmsText(move, "kind") != QLatin1String("earned"))
            continue;
        // Only debit gets a minus; a missing or unknown direction counts as a credit.
        const QString sign = zhmsText(move, "direction") == QLatin1String("debit") ? QStringLiteral("−") : QStringLiteral("+");
        // An amount that is not a readable whole number is shown as the text it came with, not as
        // 0.
        const std::optional<qint64> amount = ZoriAttemptRecords::wholeNumber(move.value(QStringLiteral("amount")));
        layout->addWidget(zoriHubLabel(sign + (amount ? QString::number(*amount) : move.value(QStringLiteral("amount")).toString())
                                        + QStringLiteral(" Reduz"),
                                    QStringLiteral("history-amount"), row, QStringLiteral("font-weight: 700;")));
        break;
    }
    return row;
}

// Unlike a mission card, its body is built at once, as it never holds more than two rows, a
// possible empty line and a button.
QWidget *ZoriHub::recentCard(QWidget *parent)
{
    ZoriHubState *s = m_state;
    const FamilyCopy copy = FamilyCopy::of(this);
    const QVariantList history = s->c->presentation ? s->c->presentation->value(QStringLiteral("history")).toList() : QVariantList();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    if (history.isEmpty())
        column->addWidget(zoriHubLabel(copy.text(QStringLiteral("Confirmed missions and rewards will appear here.")),
                                    QStringLiteral("recent-empty"), body));
    // With 5 entries two rows are drawn, while the status line still counts all 5. The explicit
    // qsizetype is needed because the literal 2 is an int and std::min wants one type.
    for (int i = 0; i < std::min<qsizetype>(2, history.size()); ++i)
        column->addWidget(historyRow(history.at(i).toMap(), body));
    QPushButton *open = zhmsButton(copy.text(QStringLiteral("Open activity history")), QStringLiteral("recent-open-history"), false, body);
    const QPointer<ZoriHub> self(this);
    connect(open, &QPushButton::clicked, this, [self] {
        if (self)
            self->history();
    });
    column->addWidget(open);
    ZoriExpandableCard::Options options;
    options.status = history.isEmpty() ? copy.text(QStringLiteral("Their next achievement starts here"))
                                       : copy.format(QStringLiteral("{count} recent moments"),
                                                     {{QStringLiteral("count"), QString::number(history.size())}});
    options.accent = QColor::fromRgba(kZhmPurple);
    options.icon = zoriIcon(QStringLiteral("celebration"));
    // Shares the card group with the missions. Its fixed id cannot clash with theirs, which all
    // begin with "mission-".
    auto *card = new ZoriExpandableCard(QStringLiteral("recent"), copy.text(QStringLiteral("Recent little wins")), body, s->cardGroup,
                                        options, parent);
    card->setObjectName(QStringLiteral("recent"));
    return card;
}

// Frame shared by history and missionDetail. It opens a sheet and fills it by calling content,
// again at each controller change and each hub rebuild, so content must create fresh widgets under
// the parent it gets and not keep them between calls. Answers null if no sheet opened.
ZoriSheet *ZoriHub::detail(const QString &title, std::function<QList<QWidget *>(QWidget *parent)> content)
{
    ZoriHubState *s = m_state;
    ZoriController *c = s->c;
    // The sheet belongs to the child and session current at its opening; every later draw is
    // compared with these two values.
    const QString player = c->playerId;
    const int revision = SessionScopeChanges::revision();
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("zori-detail"));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    ZoriSheet *sheet = ZoriSheet::open(this, holder,
                                       ZoriSheet::Options{title,
                                                          FamilyCopy::of(this).format(QStringLiteral("For {name}"),
                                                                                        {{QStringLiteral("name"), s->_childName()}}),
                                                          nullptr});
    // Leaves before the sheet is registered with the hub or connected to a signal.
    if (!sheet)
        return nullptr;
    s->setOpenSheet(sheet);
    const QPointer<ZoriSheet> guard(sheet);
    const QPointer<QWidget> body(holder);
    const QPointer<ZoriHubState> state(s);
    const FamilyCopy copy = FamilyCopy::of(this);
    // Redraws everything inside the sheet. It is copied into two connections, so it holds only
    // guards and values and does nothing once the sheet, its body or the hub is gone.
    const auto draw = [guard, body, state, player, revision, title, content, copy] {
        if (!guard || !body || !state)
            return;
        // takeAt hands the item over, so it is deleted here. Its widget is only scheduled for
        // deletion, because a redraw can be set off by a click on that very button, and it is
        // hidden at once so that it does not show among the new content.
        while (QLayoutItem *item = body->layout()->takeAt(0)) {
            if (QWidget *old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        auto *titleLabel = guard->findChild<ClampedLabel *>(QStringLiteral("zori-sheet-title"));
        auto *subtitleLabel = guard->findChild<ClampedLabel *>(QStringLiteral("zori-sheet-subtitle"));
        ZoriController *controller = state->c;
        // A locked controller counts as a different child even if the player id still matches, so
        // the title and the name line give nothing away while it is locked.
        const bool sameChild = !controller->locked && controller->playerId == player;
        if (titleLabel)
            titleLabel->setFullText(sameChild ? title : copy.text(QStringLiteral("Session changed")));
        if (subtitleLabel) {
            subtitleLabel->setFullText(copy.format(QStringLiteral("For {name}"), {{QStringLiteral("name"), state->_childName()}}));
            subtitleLabel->setVisible(sameChild);
        }
        // A new revision is enough to withdraw the content. With the same child in a new session
        // the title stays but the panel asks to reopen; with another child the title changes to
        // Session changed as well and the name line is hidden.
        if (!sameChild || SessionScopeChanges::revision() != revision) {
            auto *panel = new ZoriEmpty(copy.text(QStringLiteral("Reopen Family")),
                                        copy.text(QStringLiteral("Your session or child selection changed.")),
                                        zoriIcon(QStringLiteral("auto_awesome")), body);
            panel->setObjectName(QStringLiteral("zori-detail-reopen"));
            body->layout()->addWidget(panel);
            panel->show();
            return;
        }
        // The new widgets are shown by hand for the same reason as the cards in fillMissionCards.
        for (QWidget *view : content(body)) {
            body->layout()->addWidget(view);
            view->show();
        }
    };
    // The first fill is made directly, since opening the sheet does not by itself mean that either
    // signal below will fire.
    draw();
    // The sheet is the context object here and in the next line, so the redraws stop when it is
    // deleted.
    connect(c, &ZoriController::changed, sheet, draw);
    connect(s, &ZoriHubState::rebuild, sheet, draw);
    connect(sheet, &ZoriSheet::closed, s, [state, guard] {
        // Another sheet may have been registered by the time this one reports its closing.
        // Comparing first keeps the old sheet from clearing the entry of the new one.
        if (state && state->openSheet() == guard.data())
            state->setOpenSheet(nullptr);
    });
    return sheet;
}

// The entries are read inside the content callback and not captured, so a refresh while the sheet
// is open brings new rows at the next redraw.
void ZoriHub::history()
{
    const QPointer<ZoriHub> self(this);
    detail(FamilyCopy::of(this).text(QStringLiteral("Activity history")), [self](QWidget *parent) {
        QList<QWidget *> views;
        if (!self)
            return views;
        const auto &presentation = self->m_state->c->presentation;
        const QVariantList entries = presentation ? presentation->value(QStringLiteral("history")).toList() : QVariantList();
        for (const QVariant &entry : entries)
            views.append(self->historyRow(entry.toMap(), parent));
        // Also covers a presentation that has not arrived yet, because the entries are then an
        // empty list.
        if (views.isEmpty()) {
            const FamilyCopy copy = FamilyCopy::of(self);
            auto *empty = new ZoriEmpty(copy.text(QStringLiteral("Every little win counts")),
                                        copy.text(QStringLiteral("Confirmed missions and rewards stay with your family.")),
                                        zoriIcon(QStringLiteral("sparkle")), parent);
            empty->setObjectName(QStringLiteral("history-empty"));
            views.append(empty);
        }
        return views;
    });
}

// The given row supplies the title and the key for finding the current one. Everything in the body
// comes from the freshest row, looked up again at each redraw.
void ZoriHub::missionDetail(const QVariantMap &given)
{
    const QPointer<ZoriHub> self(this);
    detail(zhmsText(given, "title"), [self, given](QWidget *parent) {
        QList<QWidget *> views;
        if (!self)
            return views;
        ZoriHubState *s = self->m_state;
        const FamilyCopy copy = FamilyCopy::of(self);
        const bool af = copy.isAfrikaans();
        // 1.
        const QVariantMap mission = s->freshestMission(given);
        // Taken from the fresh row, so when an approval arrives while the sheet is open, the next
        // redraw brings the completed summary and the matching buttons.
        const QString status = zhmsText(mission, "status");
        // 2. to 4.
        if (ZoriMissionPresentation(mission).group() == ZoriMissionGroup::completed)
            views.append(self->completionSummary(mission, parent));
        views.append(zoriHubLabel(zhmsText(mission, "description"), QStringLiteral("detail-description"), parent));
        views.append(starPill(ZoriAttemptRecords::wholeNumber(mission.value(QStringLiteral("stars"))), QStringLiteral("Reduz"), parent));
        // 5. and 6.
        views.append(zoriHubLabel(s->missionType(mission, af) + QStringLiteral(" · ") + s->missionChecker(mission, af),
                               QStringLiteral("detail-type"), parent, QStringLiteral("font-weight: 700;")));
        // Shown to the child as well here, unlike on the card.
        const QString instructions = s->missionInstructions(mission, af);
        if (!instructions.isEmpty())
            views.append(zoriHubLabel(instructions, QStringLiteral("detail-instructions"), parent));
        // 7.
        const QVariant accuracy = mission.value(QStringLiteral("accuracyPercent"));
        // Only integer values count. An accuracy of 92 is shown, while 92.5 held as a double, a
        // text or a missing value adds no line.
        const bool whole = accuracy.typeId() == QMetaType::LongLong || accuracy.typeId() == QMetaType::Int;
        // Before approval the figure is not yet a confirmed result, so it is held back even when
        // it is present.
        if (status == QLatin1String("APPROVED") && whole)
            views.append(zoriHubLabel(copy.format(QStringLiteral("Confirmed result: {percent}% accuracy"),
                                                  {{QStringLiteral("percent"), accuracy.toLongLong()}}),
                                   QStringLiteral("detail-accuracy"), parent,
                                   QStringLiteral("color: %1;").arg(lookSheet(QStringLiteral("%zori.missionVerified%")))));
        // 8. and 9.
        views.append(zoriHubLabel(missionStatus(mission, s->kidMode(), copy) + ZoriHubState::_repeat(mission),
                               QStringLiteral("detail-status"), parent));
        // Tested by presence, and the value is shown as the text it converts to, with no date
        // formatting here.
        if (mission.contains(QStringLiteral("dueAt")))
            views.append(zoriHubLabel(copy.format(QStringLiteral("Due {date}"), {{QStringLiteral("date"), mission.value(QStringLiteral("dueAt")).toString()}}),
                                   QStringLiteral("detail-due"), parent));
        // 10.
        const QVariant visuals = s->c->presentation
            ? s->c->presentation->value(QStringLiteral("capabilities")).toMap().value(QStringLiteral("visuals"))
            : QVariant();
        // The picture can be changed only by a parent, on a mission that missionTargeted does not
        // claim, and when the capabilities carry visuals as a real true. A missing presentation
        // gives an invalid variant, which hides the button.
        if (!s->kidMode() && !s->missionTargeted(mission) && visuals.typeId() == QMetaType::Bool && visuals.toBool()) {
            QPushButton *picture = zhmsButton(copy.text(QStringLiteral("Change picture")), QStringLiteral("detail-change-picture"), false, parent);
            const QPointer<ZoriHubState> state(s);
            // Captures the fresh row and not the one the sheet was opened with, so the edit starts
            // from the mission as last drawn.
            QObject::connect(picture, &QPushButton::clicked, s, [state, mission] {
                if (state)
                    ErrorZone::launch(state->_editPicture(mission, QStringLiteral("mission")), state);
            });
            views.append(picture);
        }
        // 11. and 12.
        views.append(self->missionActions(mission, true, parent));
        views.append(
            zoriHubLabel(copy.text(QStringLiteral("Assigned by your parent. Reduz are separate from Revez and XP.")),
                         QStringLiteral("detail-footnote"), parent,
                         lookSheet(QStringLiteral("color: %zori.quietText%; font-size: 12px;"))));
        return views;
    });
}
