#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

class Navigator;

// Tells a centre user that the centre refused them, with the way back and a full sign-out.
class InstitutionAccessRequiredScreen : public QWidget
{
    Q_OBJECT
public:
    static const QString kNotAuthorizedReason;

    InstitutionAccessRequiredScreen(QString title, QString reason, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    const QString &reason() const { return m_reason; }

private:
    void back();
    static QCoro::Task<> logOut(QPointer<Navigator> navigator);

    QString m_title;
    QString m_reason;
};
