#pragma once

#include "features/help/legal/legal_policy.h"

#include <QPushButton>
#include <QWidget>

class QLabel;

// One policy on the legal page: a text button with an open-in-new icon that opens the policy's
// page through `launcher`.
class LegalPolicyLink : public QPushButton
{
    Q_OBJECT
public:
    static const QString kOpenFailedMessage;

    LegalPolicyLink(LegalPolicy policy, LegalLinkLauncher launcher, QWidget *parent = nullptr);

    const LegalPolicy &policy() const { return m_policy; }

private:
    QCoro::Task<> openPolicy();

    LegalPolicy m_policy;
    LegalLinkLauncher m_launcher;
};

// "Legal & Policies": the maker's current policies, each opened on its website in the system's
// browser. The callers pass launchLegalPolicy.
class LegalPoliciesScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LegalPoliciesScreen(LegalLinkLauncher launcher = launchLegalPolicy, QWidget *parent = nullptr);

    QList<LegalPolicyLink *> links() const { return m_links; }

private:
    QList<LegalPolicyLink *> m_links;
};
