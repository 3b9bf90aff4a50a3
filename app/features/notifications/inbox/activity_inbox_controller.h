#pragma once

#include "core/async.h"

#include <QObject>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class ActivityInboxRepository;

// The parent inbox as the parent dashboard holds it: the saved list first, then the service's,
// one read at a time; items opened anywhere in the app show as read at once, and a viewed shared
// document refreshes it. Spent once the session revision moves: the owner makes a new one.
class ActivityInboxController : public QObject
{
    Q_OBJECT
public:
    explicit ActivityInboxController(std::shared_ptr<ActivityInboxRepository> repository, QObject *parent = nullptr);
    ~ActivityInboxController() override;

    const QVariantList &items() const { return m_items; }
    bool loaded() const { return m_loaded; }
    bool failed() const { return m_failed; }
    // A read is under way (a refresh now joins it).
    bool reading() const { return m_inFlight.has_value(); }
    bool isCurrent() const;

    // The read in flight (a forced request during it makes it read once more, forced), or a
    // finished one when the controller is not current.
    QCoro::Task<> refresh(bool force = false);
    void dispose();

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> read(bool force);
    void invalidate();
    void onOpened(const QVariant &value);
    void onDocumentViewed(const QVariant &value);

    std::shared_ptr<ActivityInboxRepository> m_repository;
    int m_revision = 0;
    std::optional<QString> m_scope;
    QVariantList m_items;
    bool m_loaded = false;
    bool m_failed = false;
    bool m_disposed = false;
    bool m_invalidated = false;
    bool m_forceAgain = false;
    bool m_savedListTried = false;
    std::optional<SharedResult<>> m_inFlight;
};
