#pragma once

#include "features/family/client/family_records.h"
#include "features/family/hub/family_hub_controller.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QVBoxLayout;

// The members of the parent's family: find or create the family, link a child the parent already
// has, and, in devices mode, open each child's devices. `onChanged` hears of a created family or a
// linked child.
class FamilyHubScreen : public QWidget
{
    Q_OBJECT
public:
    explicit FamilyHubScreen(bool devices = false, std::optional<FamilySummary> initialFamily = std::nullopt,
                             QList<FamilyPlayer> initialPlayers = {}, std::function<void()> onChanged = {},
                             QWidget *parent = nullptr);
    ~FamilyHubScreen() override;

    // The family hub of the selected family ("Family missions"), made by the app's bindings from the
    // family and its members; none leaves the entry out.
    using MissionsHubMaker = std::function<QWidget *(const FamilySummary &family, const QList<FamilyPlayer> &players)>;
    static MissionsHubMaker &missionsHub();

    FamilyHubController *controller() const { return m_controller; }
    // The link dialog while it is open.
    QDialog *linkDialog() const { return m_dialog; }

private:
    void rebuild();
    QCoro::Task<std::optional<FamilyLinkCandidate>> chooseCandidate(FamilyHubController::LinkChoice choice);
    void openDevices(const FamilyPlayer &player);
    // "Family missions": one destination above the members, opening the family hub.
    QWidget *_zoriEntry(QWidget *parent);
    void openMissions();
    QString text(const QString &english) const;

    FamilyHubController *m_controller;
    QVBoxLayout *m_root;
    QPointer<QDialog> m_dialog;
    bool m_drawnAfrikaans = false;
};
