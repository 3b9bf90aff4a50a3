#pragma once

#include "features/family/lesson_launch/child_learning_intent.h"
#include "features/family/client/family_records.h"
#include "features/family/client/family_repository.h"
#include "features/family/hub/family_card_action_flow.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

// What a card action hands to the page that replaces the card action screen.
struct FamilyCardPageRequest
{
    QString action;
    FamilySummary family;
    QString playerId;
    QString name;
    // The card action screen's client: the page takes it over and closes it.
    FamilyRepository client;
    QJsonObject source;
    std::optional<QString> studentSlug;
    std::optional<QString> cloudId;
    std::optional<QString> missionGame;
};

// What installAppBindings() gives the card action screen from the pages above it.
struct FamilyCardActionHooks
{
    // Kid Mode on this phone for the child; finishes when the start has ended (on success the
    // child's home has replaced every page).
    std::function<QCoro::Task<>(QWidget *context, QString familyId, QString playerId,
                                std::optional<ChildLearningIntent> intent, QString name)>
        startSharedPhone;
    // The page of a device action ("login" opens it on a new code) or of another action (the
    // family hub's pages); none when the action has no page.
    std::function<QWidget *(const FamilyCardPageRequest &request)> replacementPage;

    static FamilyCardActionHooks &instance();
};

// The step between a child's card and a family tool: shows its flow's progress, failures with a
// retry, the family chooser and, after a Kid Mode start that did not open, the play tile; shows the
// school records or the learning plan in place, and replaces itself (route "/family/home") with the
// page of any other action, handing that page its client.
class FamilyCardActionScreen : public QWidget
{
    Q_OBJECT
public:
    FamilyCardActionScreen(FamilyCardActionFlow::Inputs inputs, std::function<void()> onCentreWork = {},
                           QWidget *parent = nullptr);
    ~FamilyCardActionScreen() override;

    static const QString kReplacementRoute;

    FamilyCardActionFlow *flow() const { return m_flow; }
    // The school records or learning plan shown in place, once ready.
    QWidget *inlinePage() const { return m_inline; }

private:
    void rebuild();
    QWidget *planGate();
    QWidget *actionPage();
    void opened(const FamilySummary &family, const QString &playerId);
    void replaceWith(QWidget *page);
    QCoro::Task<> startKidMode(QString familyId, QString playerId, std::optional<ChildLearningIntent> intent);

    FamilyCardActionFlow *m_flow;
    std::function<void()> m_onCentreWork;
    QPointer<QWidget> m_inline;
    QVBoxLayout *m_root;
};

// The four family tiles of a child's card: school records, the learning plan, a device code and
// the devices, each opening the card action screen with the target the card holds. One screen at
// a time; a tap while one is open, or while the session is not settled, does nothing.
class FamilyCardActions : public QWidget
{
    Q_OBJECT
public:
    FamilyCardActions(QString name, FamilyCardActionFlow::SourceLoader loadSource, std::function<void()> centreWork = {},
                      QWidget *parent = nullptr);

    static int columnsFor(int width, double textScale);

    bool opening() const { return m_opening; }
    const std::optional<FamilyCardTarget> &target() const { return m_target; }
    // Opens the card action screen for "school", "learning-plan", "login" or "devices".
    void open(const QString &action);

private:
    QCoro::Task<> openScreen(QString action);
    void setOpening(bool opening);
    // The tiles' texts in the language of the window the tiles sit in now.
    void retranslate();

    QString m_name;
    FamilyCardActionFlow::SourceLoader m_loadSource;
    std::function<void()> m_centreWork;
    std::optional<FamilyCardTarget> m_target;
    QList<QWidget *> m_tiles;
    QLabel *m_openingLabel;
    bool m_opening = false;
};
