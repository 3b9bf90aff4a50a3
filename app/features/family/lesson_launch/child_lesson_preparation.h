#pragma once

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class ChildRewardsRepository;
class QLabel;
class QPushButton;
class QStackedLayout;

// The page between a child's centre lesson start and the lesson player: it makes sure the child's
// verified reward account is on the device for the signed-in scope, taken from the lesson start
// answer or fetched from the rewards service, and only then shows the lesson. A session change
// ends it for good.
class ChildLessonPreparation : public QWidget
{
    Q_OBJECT
public:
    using Build = std::function<QWidget *()>;

    static const QString kSignedInChildRequired;
    static const QString kChildSessionChanged;
    static const QString kLegacyRefused;
    static const QString kCacheUnavailable;

    ChildLessonPreparation(QString learnerId, int revision, std::optional<QJsonObject> rewardAccount, Build lesson,
                           QWidget *parent = nullptr);
    ~ChildLessonPreparation() override;

    // Runs the preparation unless one runs, it is done or the page is no longer current.
    QCoro::Task<> prepare();
    void dispose();

    bool ready() const { return m_ready; }
    bool preparing() const { return m_preparing; }
    bool closed() const { return m_closed; }
    int attempt() const { return m_attempt; }
    bool current() const;
    // The lesson once shown; null before.
    QWidget *lesson() const { return m_lesson; }
    // Why the last preparation failed, for the log; empty when none did.
    const QString &failure() const { return m_failure; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> steps(int attempt);
    // Fails with SessionChangedError unless the page, the attempt and the scope key are as they were.
    QCoro::Task<> stillCurrent(int attempt, QString key);
    ChildRewardsRepository &api();
    void sessionChanged();
    void render();
    QWidget *failurePage();
    QString text(const char *english, const char *afrikaans) const;

    QString m_learnerId;
    int m_revision;
    std::optional<QJsonObject> m_rewardAccount;
    Build m_build;
    std::unique_ptr<ChildRewardsRepository> m_api;
    bool m_ready = false;
    bool m_preparing = false;
    bool m_closed = false;
    bool m_started = false;
    int m_attempt = 0;
    std::optional<QString> m_scopeKey;
    QString m_failure;
    QMetaObject::Connection m_revisionConnection;
    QStackedLayout *m_stack = nullptr;
    QPointer<QWidget> m_lesson;
    QPointer<QWidget> m_shown;
};
