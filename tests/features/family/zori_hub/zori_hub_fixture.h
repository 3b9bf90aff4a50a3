#pragma once

#include "await_task.h"
#include "test_environment.h"
#include "zori_hub_session.h"

#include "core/error_zone.h"
#include "features/family/zori_hub/zori_hub.h"
#include "features/family/zori_hub/zori_hub_state.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"

#include <QAbstractButton>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

#include <memory>

// A family hub pushed on a real navigator against the fake family service, the family of "f1"
// holding Ava ("p1") and Ben ("p2").
struct ZoriHubFixture
{
    ZoriHubSession session;
    std::unique_ptr<Navigator> navigator;
    QPointer<ZoriHub> hub;

    FakeFamilyService &service() { return session.service; }
    FakeZori &zori() { return session.service.zori(); }

    void start()
    {
        session.start();
        opened.clear();
        ZoriFamilySelection::resetForTesting();
        zori().child(QStringLiteral("p1")).missions = {FakeZori::mission("m1", 5, "PENDING")};
        zori().child(QStringLiteral("p2")).missions = {FakeZori::mission("m2", 3, "ACTIVE")};
        service().setPlayers(QStringLiteral("f1"), {FakeFamilyService::player("p1", "Ava"),
                                                    FakeFamilyService::player("p2", "Ben")});
        const auto named = [](const QString &name) {
            return [name](const RouteSettings &) {
                auto *page = new QWidget;
                page->setObjectName(name);
                return page;
            };
        };
        navigator = std::make_unique<Navigator>(
            RouteTable{{QStringLiteral("/"), named(QStringLiteral("below"))},
                       {QStringLiteral("/apiLogin"), named(QStringLiteral("sign-in"))}},
            QStringLiteral("/"));
        navigator->resize(700, 1000);
        navigator->show();
    }

    void stop()
    {
        navigator.reset();
        ZoriHubState::calendarInvalidation() = {};
        ZoriHubState::pageMaker() = {};
        ZoriHubState::sharedPhoneStarter() = {};
        session.stop();
    }

    static std::shared_ptr<const QList<FamilyPlayer>> family(int count = 2)
    {
        auto players = std::make_shared<QList<FamilyPlayer>>();
        players->append(FamilyPlayer::fromJson(FakeFamilyService::player("p1", "Ava")));
        if (count > 1)
            players->append(FamilyPlayer::fromJson(FakeFamilyService::player("p2", "Ben")));
        return players;
    }

    static ZoriHubInputs parentInputs()
    {
        ZoriHubInputs inputs;
        inputs.familyId = QStringLiteral("f1");
        inputs.playerId = QStringLiteral("p1");
        inputs.playerName = QStringLiteral("Ava");
        return inputs;
    }

    static ZoriHubInputs kidInputs()
    {
        ZoriHubInputs inputs;
        inputs.kidMode = true;
        inputs.playerId = QStringLiteral("p1");
        inputs.playerName = QStringLiteral("Ava");
        return inputs;
    }

    ZoriHub *open(ZoriHubInputs inputs, TimerFactory &timers = TimerFactory::system())
    {
        hub = new ZoriHub(std::move(inputs), nullptr, timers);
        ErrorZone::launch(navigator->push(hub));
        return hub;
    }

    ZoriHubState *state() const { return hub->state(); }

    // Opens the hub and waits until its controller can act.
    ZoriHubState *openReady(ZoriHubInputs inputs)
    {
        open(std::move(inputs));
        if (!confirmed() || !detail::spinUntil([this] { return state()->c->canAct(); }, 10000))
            qFatal("the hub cannot act");
        return state();
    }

    int commands() const { return session.service.requestCount("/zori/commands", "POST"); }

    // Waits until the hub holds a confirmed presentation.
    bool confirmed() const
    {
        return detail::spinUntil([this] { return hub && state()->c->confirmed && !state()->c->loading; }, 10000);
    }

    // Draws what the hub has posted for its last change, in full: it draws the changes of one turn of
    // the event loop on the next turn, and a long missions list over the turns after. Only the hub's
    // own posted calls run, so nothing else (a late read, an old frame's deletion) happens meanwhile.
    bool drawn() const
    {
        for (int round = 0; hub && !hub->settled(); ++round) {
            if (round == 10000)
                return false;
            QObject *target = hub;
            for (QWidget *list : hub->findChildren<QWidget *>(QStringLiteral("missions-list")))
                if (list->isVisibleTo(hub))
                    target = list;
            QCoreApplication::sendPostedEvents(target, QEvent::MetaCall);
            QCoreApplication::sendPostedEvents(hub, QEvent::MetaCall);
        }
        return true;
    }

    // The widget named `name` in the frame now on screen, once the last change is drawn (earlier
    // frames linger hidden).
    template<typename T = QWidget>
    T *shown(const QString &name) const
    {
        if (!drawn())
            return nullptr;
        for (T *found : hub->findChildren<T *>(name))
            if (found->isVisibleTo(hub))
                return found;
        return nullptr;
    }

    // Routes the hub opened, with their arguments, recorded through the page maker.
    QList<QPair<QString, QVariantMap>> opened;
    void recordPages()
    {
        ZoriHubState::pageMaker() = [this](const QString &route, const QVariantMap &arguments) -> QWidget * {
            QVariantMap kept = arguments;
            kept.remove(QStringLiteral("hub"));
            opened.append({route, kept});
            return nullptr;
        };
    }

    // Clicks `name` in the open confirmation dialog.
    bool answerDialog(const QString &name)
    {
        QDialog *dialog = nullptr;
        if (!detail::spinUntil([&] { return (dialog = qobject_cast<QDialog *>(state()->openDialog())) && dialog->isVisible(); }, 5000))
            return false;
        auto *button = dialog->findChild<QAbstractButton *>(name);
        if (!button)
            return false;
        button->click();
        return true;
    }

    // The widget named `name` in an open sheet (sheets sit over the navigator's pages).
    template<typename T = QWidget>
    T *inSheet(const QString &name) const
    {
        for (T *found : navigator->window()->findChildren<T *>(name))
            if (found->isVisible())
                return found;
        return nullptr;
    }

    // The listed mission row with `id` (empty when none).
    QVariantMap missionRow(const QString &id) const
    {
        for (const QVariantMap &mission : state()->_rows(QStringLiteral("missions")))
            if (mission.value(QStringLiteral("id")).toString() == id)
                return mission;
        return {};
    }

    // The bodies of the Zori commands the fake received, in order.
    QList<QJsonObject> commandBodies() const
    {
        QList<QJsonObject> bodies;
        for (const FakeRequest &request : session.service.requests("/zori/commands", "POST"))
            bodies.append(QJsonDocument::fromJson(request.body).object());
        return bodies;
    }

    QStringList texts() const
    {
        QStringList list;
        if (!drawn())
            return list;
        for (QLabel *label : hub->findChildren<QLabel *>())
            if (label->isVisibleTo(hub))
                list.append(label->text());
        for (QAbstractButton *button : hub->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(hub))
                list.append(button->text());
        return list;
    }
};
