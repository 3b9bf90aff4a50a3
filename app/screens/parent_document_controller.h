#pragma once

#include "data/models/report_card_binary_file.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// What the parent's document screens (invoices, reports) share below their widgets: the load
// generation, raised by every load and every session change, the shown-screen check, and the
// messages the screen shows. An asynchronous step applies its result only while its generation is
// current and the screen is still shown.
class ParentDocumentController : public QObject
{
    Q_OBJECT
public:
    using ViewedStep = std::function<QCoro::Task<>()>;
    using Message = std::function<void(const QString &text)>;

    virtual QCoro::Task<> load(bool forceRefresh = true) = 0;

Q_SIGNALS:
    void changed();

protected:
    explicit ParentDocumentController(QObject *parent = nullptr);

    // Listens to the session revision. `mounted` answers whether the screen is still shown (none:
    // always).
    void attach(std::function<bool()> mounted, Message message);
    virtual void sessionChanged() = 0;
    bool isShown() const;
    bool isCurrent(int generation) const;
    void say(const QString &text) const;
    // After a viewed receipt went through: forgets the child's cached list, then tells the inbox a
    // document was viewed for `scope`; each only while `generation` is still current.
    static QCoro::Task<> afterReceipt(QPointer<ParentDocumentController> self, int generation,
                                      std::function<QCoro::Task<>()> forget, std::optional<QString> scope);
    static QCoro::Task<> nothingToDo();

    // One document being opened: `download` fetches it; `show` presents it with the viewed step
    // that `viewedStep` makes for the generation and sync scope remembered at the start, until the
    // parent closes it; then a forced load, unless the session changed meanwhile. A failure of
    // these says `failure`. `done` runs at the end while the screen is shown.
    struct Opening
    {
        std::function<QCoro::Task<ReportCardBinaryFile>()> download;
        std::function<QCoro::Task<>(ReportCardBinaryFile file, ViewedStep viewed)> show;
        std::function<ViewedStep(int generation, std::optional<QString> scope)> viewedStep;
        QString failure;
        std::function<void()> done;
    };
    QCoro::Task<> openDocument(Opening opening);

    int m_generation = 0;

private:
    std::function<bool()> m_mounted;
    Message m_message;
};
