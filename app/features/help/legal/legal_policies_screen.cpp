/*
 * Builds the legal page: a back button, a title, an intro and one link button per entry of
 * LegalPolicy::all(). A click on a link runs a coroutine that checks the address, awaits the
 * launcher and shows a snack bar if the page did not open. Texts come from the copy table and are
 * read again when the language changes.
 */
#include "features/help/legal/legal_policies_screen.h"

#include "core/error_zone.h"
#include "platform/routing/navigator.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/literal_ampersands.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

const QString LegalPolicyLink::kOpenFailedMessage = QStringLiteral("Could not open this policy. Please try again.");

namespace {
// A policy address that is not a plain https address of a named host is not handed on.
std::optional<QUrl> parsedPolicyAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    // Strict parsing refuses malformed text instead of repairing it. A blank site host gives an
    // address with an empty host part, which ends here as no address, so the click shows the
    // failure message and the launcher is not called.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    return url;
}
} // namespace

LegalPolicyLink::LegalPolicyLink(LegalPolicy policy, LegalLinkLauncher launcher, QWidget *parent)
    : QPushButton(parent), m_policy(std::move(policy)), m_launcher(std::move(launcher))
{
    setObjectName(QStringLiteral("legalPolicyLink"));
    // A button reads "&" as the mark of its shortcut letter; a policy the table does not name keeps
    // its own title.
    LanguageReread::text(this, [this] {
        const QString key = QStringLiteral("legal.") + m_policy.id;
        const QString title = KestrovaCopy::of(this).text(key);
        // A lookup that gives back the key itself counts as no entry. For the policy "terms" the
        // key is "legal.terms"; if that same text returns, the policy's own title is shown.
        return literalAmpersands(title == key ? m_policy.title : title);
    });
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setIcon(dashboardIcon(DashboardIcon::openInNew, palette().color(QPalette::ButtonText)));
    setToolTip(m_policy.url);
    connect(this, &QPushButton::clicked, this, [this] { ErrorZone::launch(openPolicy(), this); });
}

// A refused address, an empty launcher, a launcher that throws and one that completes with false
// all end in the same message.
QCoro::Task<> LegalPolicyLink::openPolicy()
{
    // The button may be destroyed while the launcher is awaited. The guarded pointer then reads
    // null, and the local copy of the launcher stays alive in the coroutine frame, so nothing
    // after the await depends on the button's members.
    const QPointer<LegalPolicyLink> self(this);
    const LegalLinkLauncher launcher = m_launcher;
    bool opened = false;
    if (const std::optional<QUrl> address = parsedPolicyAddress(m_policy.url); address && launcher) {
        try {
            opened = co_await launcher(*address);
        } catch (...) {
            opened = false;
        }
    }
    // The null test must come before isMounted(), which would otherwise be asked about a button
    // that is gone. A page that opened needs no message.
    if (opened || !self || !Navigator::isMounted(self))
        co_return;
    if (Navigator *navigator = Navigator::of(self))
        navigator->showSnackBar(KestrovaCopy::of(self).text(QStringLiteral("legal.openFailed")), std::chrono::seconds(4));
}

LegalPoliciesScreen::LegalPoliciesScreen(LegalLinkLauncher launcher, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("LegalPoliciesScreen"));

    auto *bar = new QHBoxLayout();
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("legalBack"));
    back->setText(QStringLiteral("←"));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    auto *title = new QLabel(this);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setTextFormat(Qt::PlainText);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    title->setFont(titleFont);
    bar->addWidget(back);
    bar->addWidget(title, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 16);
    layout->addLayout(bar);
    auto *intro = new QLabel(this);
    intro->setObjectName(QStringLiteral("legalIntro"));
    intro->setTextFormat(Qt::PlainText);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addSpacing(12);
    // Each link gets its own copy of the policy and the launcher, so neither the temporary list
    // nor the constructor's argument has to outlive this loop.
    for (const LegalPolicy &policy : LegalPolicy::all()) {
        auto *link = new LegalPolicyLink(policy, launcher, this);
        m_links.append(link);
        layout->addWidget(link, 0, Qt::AlignLeft);
    }
    layout->addStretch(1);

    // Sets every language-dependent text of the page except the link titles, which each link
    // rereads itself. It runs once now and is handed to the language watch for later changes.
    const auto read = [this, back, title, intro] {
        const KestrovaCopy copy = KestrovaCopy::of(this);
        setWindowTitle(copy.text(QStringLiteral("legal.title")));
        // Reads back the window title set just before, so the two lines must keep their order.
        title->setText(windowTitle());
        back->setAccessibleName(copy.text(QStringLiteral("legal.back")));
        intro->setText(copy.text(QStringLiteral("legal.intro")));
    };
    read();
    LanguageReread::watch(this, read);
}
