#pragma once

#include "kit/zori/zori_colours.h"

#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

// Makes a view for a record (a portrait, an avatar, a lesson card) under `parent`.
using FamilyViewFactory = std::function<QWidget *(QWidget *parent)>;
using FamilyAction = std::function<void()>;

// Who runs a child's connected learning: the tenant and its centre.
struct LearningProviderIdentity
{
    QString tenantId;
    QString providerName;
    QString centreName;
    QString logoAddress;

    // The trimmed centre name, else "Your centre".
    QString displayName() const;

    // The provider of a child's home: only for a centre learner ("sourceKind" "student") whose
    // "learningWorld" names a tenant and the home's own centre; none otherwise.
    static std::optional<LearningProviderIdentity> fromPlayerHome(const QVariantMap &home);
};

// One entry of a learning world ("reports", "schedule", "invoices", "details").
struct LearningWorldAction
{
    QString key;
    QString title;
    QString subtitle;
    QIcon icon;
    FamilyAction action;
    FamilyViewFactory avatar;
};

// A learning provider as the family side shows it: the provider's world on the home, or one child's
// world with the child's avatar, name and lesson card.
struct LearningWorld
{
    // The world's title.
    QString name;
    QString status;
    std::optional<LearningProviderIdentity> provider;
    QList<LearningWorldAction> actions;
    // Unique within one list of worlds.
    QString key;
    QString logoAddress;
    FamilyViewFactory avatar;
    FamilyViewFactory lessonPanel;
    QString learnerName;
    QIcon icon;
    QColor accent = QColor::fromRgba(ZoriColour::learning);
    // Something new waits in this world.
    bool needsAttention = false;
};

// One child on the parent's home: "student:<slug>" for a linked centre learner (the only kind with a
// world), "player:<id>" for a player of this account.
struct FamilyChildSummary
{
    QString key;
    QString name;
    QString worldName;
    // 0 (Grade R) to 12 when known.
    std::optional<int> schoolGrade;
    FamilyViewFactory portrait;
    // What the portrait is drawn from: a kept card draws its portrait again only when this changes.
    QString portraitKey;
    std::optional<LearningWorld> world;
    QList<LearningWorldAction> actions;
    bool homeLessonStartable = false;
    // The child's page, and its page opened at the learning plan or at the school records.
    FamilyAction open;
    FamilyAction openLearningPlan;
    FamilyAction openSchool;

    static QString studentKey(const QString &slug) { return QStringLiteral("student:") + slug; }
    static QString playerKey(const QString &playerId) { return QStringLiteral("player:") + playerId; }
};

enum class FamilyAttentionCategory { lesson, schedule, report, invoice, reward, message };

// "FamilyAttentionCategory.<name>".
QString toString(FamilyAttentionCategory category);
// The category of a notification's "destination"; "lesson_result" is a reward, anything unknown a
// message.
FamilyAttentionCategory categoryForDestination(const QString &destination);

// One item of the parent's attention list: a new notification or an upcoming lesson.
struct FamilyAttention
{
    // Unique within one attention list ("inbox:<id>", "schedule:<key>").
    QString key;
    QString title;
    QString subtitle;
    QIcon icon;
    FamilyAction action;
    QDateTime createdAt;
    std::optional<QDateTime> startsAt;
    std::optional<QDateTime> endsAt;
    // A ready time text ("Today · 15:00"); empty when the start time is to be shown instead.
    QString timeLabel;
    bool unread = false;
    FamilyAttentionCategory category = FamilyAttentionCategory::message;
    QString sourceName;
};

// How many Reduz a confirmed mission command has just awarded, or none. `command` and `answer` are
// JSON objects as ExactJson reads them (so a "stars" written 5.0 is no integer).
std::optional<int> acknowledgedFamilyStars(const QVariant &command, const QVariant &answer);
