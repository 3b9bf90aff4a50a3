#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

// The page before a child's rewarded arcade: it makes sure the child's reward account is present
// and current on the device, then shows the arcade. While it prepares it shows the waiting page
// (or its own "Getting Zoralune ready…" with "Back"); a session change stops it.
class ChildArcadePreparation : public QWidget
{
    Q_OBJECT
public:
    static const QString kSessionChanged;
    static const QString kFailed;

    using Build = std::function<QWidget *()>;

    ChildArcadePreparation(QString learnerId, int revision, Build arcade, Build waiting, std::function<void()> back,
                           QWidget *parent = nullptr);

    // The arcade once prepared; null before.
    QWidget *arcade() const { return m_arcade; }

private:
    QCoro::Task<> prepare();
    void showNotice(const QString &message);
    void replaceContent(QWidget *content);

    QString m_learnerId;
    int m_revision;
    Build m_buildArcade;
    std::function<void()> m_back;
    QWidget *m_arcade = nullptr;
};
