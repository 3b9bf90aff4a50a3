#pragma once

#include "features/family/client/family_records.h"
#include "features/family/client/family_repository.h"

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// The parent's families and the members of the chosen one, in the family service. One task's
// result is applied at a time: starting a task makes every earlier one stale; a players page is
// applied only to the family it was asked for. After an account change the controller is closed
// for good.
class FamilyHubController : public QObject
{
    Q_OBJECT
public:
    static const QString kFailed;
    static const QString kAccountChanged;

    // What the link chooser is given: the first candidates page, a way to fetch a later page, and
    // whether the task that opened it still counts.
    struct LinkChoice
    {
        QList<FamilyLinkCandidate> candidates;
        std::optional<QString> nextCursor;
        std::function<QCoro::Task<FamilyPage<FamilyLinkCandidate>>(QString after)> more;
        std::function<bool()> current;
    };
    // Shows the candidates and answers the chosen one, or none.
    using LinkChooser = std::function<QCoro::Task<std::optional<FamilyLinkCandidate>>(LinkChoice)>;

    FamilyHubController(bool devices, std::optional<FamilySummary> initialFamily, QList<FamilyPlayer> initialPlayers,
                        std::function<void()> onChanged, QObject *parent = nullptr);
    ~FamilyHubController() override;

    bool devices() const { return m_devices; }
    const QList<FamilySummary> &families() const { return m_families; }
    const QList<FamilyPlayer> &players() const { return m_players; }
    const std::optional<FamilySummary> &selected() const { return m_selected; }
    const std::optional<QString> &error() const { return m_error; }
    const std::optional<QString> &familiesCursor() const { return m_familiesCursor; }
    const std::optional<QString> &playersCursor() const { return m_playersCursor; }
    bool busy() const { return m_busy; }
    bool enabled() const { return m_enabled; }
    bool closed() const { return m_closed; }
    // Whether the link button belongs on the page.
    bool canLink() const;

    void setLinkChooser(LinkChooser chooser) { m_chooser = std::move(chooser); }

    // Shows the initial family at once when the session is settled, then loads.
    QCoro::Task<> start();
    QCoro::Task<> load();
    QCoro::Task<> choose(FamilySummary family);
    QCoro::Task<> moreFamilies();
    QCoro::Task<> moreMembers();
    QCoro::Task<> create();
    QCoro::Task<> link();
    // The signed-in account changed.
    void scopeChanged();
    // Stops listening and closes the client.
    void close();

Q_SIGNALS:
    void changed();

private:
    const FamilyRepository &client();
    bool isCurrent(int generation) const;
    QCoro::Task<> run(std::function<QCoro::Task<>(int)> task);
    QCoro::Task<> loadStep(int generation);
    QCoro::Task<> loadPlayers(int generation, bool more);
    QCoro::Task<> chooseStep(int generation, FamilySummary family);
    QCoro::Task<> moreFamiliesStep(int generation);
    QCoro::Task<> createStep(int generation);
    QCoro::Task<> linkStep(int generation);
    void notifyChanged();

    const bool m_devices;
    std::optional<FamilySummary> m_initialFamily;
    QList<FamilyPlayer> m_initialPlayers;
    std::function<void()> m_onChanged;
    LinkChooser m_chooser;
    std::optional<FamilyRepository> m_client;
    QList<FamilySummary> m_families;
    QList<FamilyPlayer> m_players;
    std::optional<FamilySummary> m_selected;
    std::optional<QString> m_error;
    std::optional<QString> m_familiesCursor;
    std::optional<QString> m_playersCursor;
    bool m_busy = true;
    bool m_enabled = false;
    bool m_closed = false;
    bool m_ended = false;
    int m_generation = 0;
};
