#include "backend/api/learner_list_reads.h"

#include "core/async.h"

#include <QHash>

#include <memory>
#include <optional>

namespace {

using Answer = QList<QJsonObject>;

struct Entry
{
    SharedResult<Answer> result;
    std::optional<std::chrono::steady_clock::time_point> answeredAt;
    // Readers this answer has served (a bit per LearnerListReads::Reader).
    unsigned served = 0;
    quint64 generation = 0;
};

QHash<QString, Entry> &entries()
{
    static QHash<QString, Entry> table;
    return table;
}

quint64 s_generation = 0;

unsigned bitOf(LearnerListReads::Reader reader)
{
    return 1u << static_cast<unsigned>(reader);
}

QCoro::Task<> settle(QString key, quint64 generation, SharedResult<Answer> result, QCoro::Task<Answer> work)
{
    co_await feedSharedResult<Answer>(std::move(work), result);
    auto it = entries().find(key);
    if (it == entries().end() || it->generation != generation)
        co_return;
    bool failed = false;
    try {
        result.get();
    } catch (...) {
        failed = true;
    }
    if (failed)
        entries().erase(it);
    else
        it->answeredAt = std::chrono::steady_clock::now();
}

} // namespace

QCoro::Task<QList<QJsonObject>> LearnerListReads::read(QString centreId, Reader reader,
                                                       std::function<QCoro::Task<QList<QJsonObject>>()> start)
{
    const QString key = centreId.trimmed();
    if (key.isEmpty())
        co_return co_await start();

    auto it = entries().find(key);
    if (it != entries().end()) {
        const bool inFlight = !it->answeredAt;
        const bool fresh = it->answeredAt && std::chrono::steady_clock::now() - *it->answeredAt < kFresh;
        if ((inFlight || fresh) && !(it->served & bitOf(reader))) {
            it->served |= bitOf(reader);
            const SharedResult<Answer> shared = it->result;
            co_return co_await shared;
        }
    }

    Entry entry;
    entry.served = bitOf(reader);
    entry.generation = ++s_generation;
    const SharedResult<Answer> shared = entry.result;
    entries().insert(key, entry);
    settle(key, entry.generation, shared, start());
    co_return co_await shared;
}

void LearnerListReads::clear()
{
    entries().clear();
}
