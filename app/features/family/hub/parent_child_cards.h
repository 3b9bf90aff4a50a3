#pragma once

#include "features/family/client/family_records.h"
#include "features/family/hub/family_card_action_flow.h"
#include "kit/family/family_home_records.h"

#include <QPair>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct ParentChildOverviewInputs;
class QWidget;

// What a child's overview can do, bound to one child by the dashboard.
struct ParentChildCardActions
{
    // A linked centre learner (else a player of this account).
    bool learner = false;
    QString name;
    FamilyCardActionFlow::SourceLoader source;
    // The child's practice plan ("workspace"), the arcade's store, the centre's work (learners only),
    // editing the child and connecting a Vuvivovo Dered.
    FamilyAction workspace;
    FamilyAction shop;
    std::function<void()> centreWork;
    FamilyAction edit;
    FamilyAction connect;
};

// The overview's practice and shop cards, the family tiles and the option cards of the child, in
// the language of `context`.
void addParentChildCards(ParentChildOverviewInputs &inputs, const ParentChildCardActions &actions, const QWidget *context);

// Pushes the card action screen for the child on `action` above `context`, until it closes.
QCoro::Task<> openChildCardAction(QWidget *context, QString name, FamilyCardActionFlow::SourceLoader source, QString action,
                                  std::function<void()> centreWork = {});

// A child's card source that gives nothing once the adult scope changed, and remembers the child's
// known family player (`knownPlayer`: the family and the player id) as the target of the source.
FamilyCardActionFlow::SourceLoader rememberingChildSource(
    FamilyCardActionFlow::SourceLoader base, std::function<bool()> sameAdultScope,
    std::function<std::optional<QPair<FamilySummary, QString>>()> knownPlayer);
