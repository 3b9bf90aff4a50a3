#pragma once

#include "features/arcade/hub/platform/arcade_screen.h"

#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class ParentLessonLauncher;
class QWidget;

// A player of this account's numeric id ("id" a whole number), or none.
std::optional<qint64> arcadePlayerId(const QVariantMap &player);

// The link source of a player of this account: {"kind": "personal", "arcadePlayerId": remote id}
// from its arcade cloud binding, or none without a binding (or a whole-number id).
QCoro::Task<std::optional<QJsonObject>> personalSource(QVariantMap player);

// The "/arcade" arguments of a learner's page on `tab`, for the parent: a copy of the learner with
// its slug, name, avatar, language and the parent's view set.
QVariantMap learnerArcadeArguments(const QVariantMap &learner, const QString &slug, ArcadeTab tab);

// A learner's arcade from the parent's side: the insights through the card action screen, the games
// on this phone, the store in the parent's arcade (`openStore` with the arguments). Nothing without
// a slug.
QCoro::Task<> launchStudentArcade(QWidget *context, QVariantMap learner, ArcadeTab tab, ParentLessonLauncher &launcher,
                                  std::function<QCoro::Task<>(QVariantMap arguments)> openStore);

// A player of this account's arcade: the insights through the card action screen, the games and the
// store on this phone. Nothing unless its id is a whole number.
QCoro::Task<> playArcadeAs(QWidget *context, QVariantMap player, ArcadeTab tab, ParentLessonLauncher &launcher);

// Where a professional assessment request for a learner leads.
struct AssessmentRequestRoute
{
    enum Kind { nothing, chooseProvider, booking, directory };
    Kind kind = nothing;
    // For a booking.
    QString centreId;
    qint64 parentId = 0;
};

// The centre id is the tenant context's, else the session's; the centre's aliases are the
// "franchiseSlug" of the bootstrap centres with that "centreId"; no centre for the learner → choose
// the provider; a centre and a parent id above 0 → booking; else the directory. Nothing while not
// `current`.
AssessmentRequestRoute assessmentRequestRoute(bool current, const QString &tenantCentreId, const QString &sessionCentreId,
                                              const QVariantList &bootstrapCentres, const QVariantMap &learner,
                                              const QVariant &parentId);
