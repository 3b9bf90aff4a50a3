/*
 * Stacks a Kid Mode bar above the page and lays an overlay over the page while a protected return
 * is pending. Changes of the session scope or the vault call refresh(), whose coroutine reads the
 * vault and the current token, stores the outcome in member flags and lets apply() turn those
 * flags into widget state. A generation counter drops reads that a newer one has overtaken. A tap
 * on the Parent Mode button runs the return and then refreshes again, whether the return worked or
 * threw.
 */
#include "features/family/kid_mode/shared_phone_boundary.h"

#include "core/error_zone.h"
#include "features/family/kid_mode/kid_mode_actions.h"
#include "kit/family/family_copy.h"
#include "kit/zori/zori_icons.h"
#include "backend/session/kestrova_session_auth.h"
#include "backend/session/player_credential.h"
#include "platform/routing/navigator.h"
#include "backend/session/local_session_cleanup.h"
#include "backend/session/session_scope_changes.h"
#include "backend/session/shared_phone_vault.h"
#include "kit/ui/app_nav.h"
#include "kit/ui/language_reread.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SharedPhoneBoundary::SharedPhoneBoundary(NavigatorKey &navigatorKey, QWidget *navigator, QWidget *parent)
    : QWidget(parent), m_navigatorKey(&navigatorKey), m_returnScope(new SharedPhoneReturnScope(this))
{
    setObjectName(QStringLiteral("sharedPhoneBoundary"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("kidModeBar"));
    auto *barLayout = new QHBoxLayout(m_bar);
    auto *barText = new QVBoxLayout;
    barText->setSpacing(0);
    auto *barTitle = new QLabel(m_bar);
    m_barTitle = barTitle;
    barTitle->setTextFormat(Qt::PlainText);
    QFont titleFont = barTitle->font();
    titleFont.setBold(true);
    barTitle->setFont(titleFont);
    barText->addWidget(barTitle);
    m_barProtection = new QLabel(m_bar);
    m_barProtection->setObjectName(QStringLiteral("kidModeProtection"));
    m_barProtection->setTextFormat(Qt::PlainText);
    barText->addWidget(m_barProtection);
    barLayout->addLayout(barText);
    barLayout->addStretch();
    m_parentMode = new QPushButton(zoriIcon(QStringLiteral("people")), QString(), m_bar);
    m_parentMode->setObjectName(QStringLiteral("parentModeButton"));
    barLayout->addWidget(m_parentMode);
    connect(m_parentMode, &QPushButton::clicked, this, &SharedPhoneBoundary::parentMode);
    layout->addWidget(m_bar);

    // m_page is set even for a null navigator, so the event filter and placeOverlay() can use it
    // unchecked. Adding it to the layout makes this widget its parent.
    m_page = navigator ? navigator : new QWidget(this);
    layout->addWidget(m_page, 1);
    m_page->installEventFilter(this);

    // The overlay is a child but is not added to the layout, which would give it a strip of its
    // own below the page; placeOverlay() positions it by hand.
    m_overlay = new QWidget(this);
    m_overlay->setObjectName(QStringLiteral("protectedReturnOverlay"));
    // A plain child widget paints no background of its own, so without this the page would show
    // through.
    m_overlay->setAutoFillBackground(true);
    auto *overlayLayout = new QVBoxLayout(m_overlay);
    overlayLayout->addStretch();
    auto *lock = new QLabel(m_overlay);
    lock->setObjectName(QStringLiteral("protectedReturnLock"));
    lock->setAlignment(Qt::AlignCenter);
    lock->setPixmap(zoriIcon(QStringLiteral("lock")).pixmap(48, 48));
    overlayLayout->addWidget(lock);
    auto *overlayTitle = new QLabel(m_overlay);
    m_overlayTitle = overlayTitle;
    overlayTitle->setTextFormat(Qt::PlainText);
    overlayTitle->setAlignment(Qt::AlignCenter);
    overlayLayout->addWidget(overlayTitle);
    auto *overlayText = new QLabel(m_overlay);
    m_overlayText = overlayText;
    overlayText->setTextFormat(Qt::PlainText);
    overlayText->setWordWrap(true);
    overlayText->setAlignment(Qt::AlignCenter);
    overlayLayout->addWidget(overlayText);
    auto *signInAgain = new QPushButton(m_overlay);
    m_signInAgain = signInAgain;
    signInAgain->setObjectName(QStringLiteral("signInAgainButton"));
    signInAgain->setFlat(true);
    overlayLayout->addWidget(signInAgain, 0, Qt::AlignHCenter);
    overlayLayout->addStretch();
    connect(signInAgain, &QPushButton::clicked, this, &SharedPhoneBoundary::signInAgain);

    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &SharedPhoneBoundary::refresh);
    connect(&SharedPhoneVault::changes(), &SharedPhoneVaultChanges::changed, this, &SharedPhoneBoundary::refresh);
    // Runs after the widgets exist, because it ends in apply(), and before the first refresh, so
    // that the labels have their texts when the state arrives.
    retranslate();
    LanguageReread::watch(this, [this] { retranslate(); });
    refresh();
}

void SharedPhoneBoundary::retranslate()
{
    // This button is the last of the text widgets to be created, so once it is set the labels used
    // below are set too.
    if (!m_signInAgain)
        return;
    const bool afrikaans = FamilyCopy::of(parentWidget() ? static_cast<const QWidget *>(parentWidget()) : this).isAfrikaans();
    const auto text = [afrikaans](const char *english, const char *other) {
        return afrikaans ? QString::fromUtf8(other) : QString::fromUtf8(english);
    };
    m_barTitle->setText(text("Kid Mode", "Kindermodus"));
    m_overlayTitle->setText(text("Finish returning to Parent Mode", "Voltooi die terugkeer na Ouermodus"));
    m_overlayText->setText(text("Your account stays protected. Connect to the internet, then tap Parent Mode above to "
                                "try again.",
                                "Jou rekening bly beskerm. Koppel aan die internet en tik dan bo op Ouermodus om weer "
                                "te probeer."));
    m_signInAgain->setText(text("Sign in again", "Meld weer aan"));
    // The order is fixed by the indexes in apply(): 0 and 1 are the protection line with and
    // without a PIN, 2 and 3 the button at rest and during a return.
    m_protectionTexts = {text("PIN protected", "PIN-beskerm"), text("One-tap return", "Een-tik-terugkeer"),
                         text("Parent Mode", "Ouermodus"), text("Returning…", "Keer terug…")};
    apply();
}

SharedPhoneBoundary::~SharedPhoneBoundary()
{
    // A refresh still under way is not applied.
    ++m_generation;
}

// apply() calls this after each refresh, so the early return keeps visibleChanged to real changes.
void SharedPhoneReturnScope::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    Q_EMIT visibleChanged(visible);
}

// The walk starts at the widget itself, so a boundary finds its own scope. The scope is a direct
// child of its boundary, and searching direct children alone keeps a boundary nested deeper in the
// pages from answering instead.
SharedPhoneReturnScope *SharedPhoneReturnScope::of(const QWidget *widget)
{
    for (const QWidget *at = widget; at; at = at->parentWidget()) {
        if (const auto *boundary = qobject_cast<const SharedPhoneBoundary *>(at))
            return boundary->findChild<SharedPhoneReturnScope *>(QString(), Qt::FindDirectChildrenOnly);
    }
    return nullptr;
}

bool SharedPhoneReturnScope::visibleOf(const QWidget *widget)
{
    const SharedPhoneReturnScope *scope = of(widget);
    return scope && scope->visible();
}

// Asks whether the bar would show if this frame did, so the answer also holds before the window is
// on screen.
bool SharedPhoneBoundary::barShown() const
{
    return m_bar->isVisibleTo(this);
}

bool SharedPhoneBoundary::overlayShown() const
{
    return m_overlay->isVisibleTo(this);
}

// Each call takes a new number. If reads 5 and 6 overlap and 5 ends last, it finds m_generation at
// 6 and leaves the flags alone.
void SharedPhoneBoundary::refresh()
{
    const int generation = ++m_generation;
    ErrorZone::launch(readState(generation), this);
}

// Starts from the cautious result, no bar and a PIN required, and departs from it on what the
// vault says. While credentials are changing or the user is signed out the vault is not read,
// unless a protected return is pending.
QCoro::Task<> SharedPhoneBoundary::readState(int generation)
{
    const QPointer<SharedPhoneBoundary> self(this);
    bool active = false;
    bool requiresPin = true;
    const bool pending = SessionScopeChanges::protectedReturnPending();
    const bool settled = !SessionScopeChanges::credentialChangeInProgress() && !SessionScopeChanges::signedOut();
    const SharedPhoneVault vaultStore;
    if ((pending || settled) && !KestrovaSessionAuth::instance().sessionEnded() && vaultStore.locked()) {
        try {
            const std::optional<QJsonObject> vault = co_await vaultStore.read();
            const QString childToken = vault ? vault->value(QStringLiteral("childToken")).toString() : QString();
            bool childSession = false;
            if (pending) {
                // The return's clean-up hides every credential until it finishes: the vault's
                // child session counts as the current one, as in the return's own checks.
                childSession = playerCredential(childToken).has_value();
            } else {
                const std::optional<QString> current = co_await KestrovaSessionAuth::currentToken();
                // The running session must hold the very token in the vault, so a vault left over
                // beside some other session does not bring up the bar.
                childSession = current && !childToken.isEmpty() && *current == childToken && playerCredential(current).has_value();
            }
            active = vault && childSession && !vault->value(QStringLiteral("parentToken")).toString().isEmpty()
                     && !vault->value(QStringLiteral("parentSessionId")).toString().isEmpty();
            // Anything but the text "none" asks for a PIN, a missing value included.
            requiresPin = !vault || vault->value(QStringLiteral("returnProtection")).toString() != QLatin1String("none");
        } catch (...) {
            // An unreadable vault hides the bar.
            active = false;
            requiresPin = true;
        }
    }
    // The pointer is tested first, since m_generation belongs to an object that may have gone
    // during an await.
    if (!self || generation != m_generation)
        co_return;
    m_active = active;
    m_requiresPin = requiresPin;
    // Read again because the awaits above may have outlasted the earlier value. Requiring active
    // keeps the overlay, whose text points to the button above, from showing without the bar.
    m_returnPending = active && SessionScopeChanges::protectedReturnPending();
    apply();
}

// Depends on the member flags alone, so it can run at any time and repeatedly. value() yields an
// empty text for an index the list lacks.
void SharedPhoneBoundary::apply()
{
    m_bar->setVisible(m_active);
    m_barProtection->setText(m_requiresPin ? m_protectionTexts.value(0) : m_protectionTexts.value(1));
    m_parentMode->setText(m_returning ? m_protectionTexts.value(3) : m_protectionTexts.value(2));
    m_parentMode->setEnabled(!m_returning);
    m_returnScope->setVisible(m_active);
    // During an attempt the overlay gives way; if the attempt ends with the return still pending,
    // m_returning drops to false and the overlay comes back.
    m_overlay->setVisible(m_returnPending && !m_returning);
    placeOverlay();
}

void SharedPhoneBoundary::parentMode()
{
    if (m_returning || !m_active || !m_navigatorKey->navigator())
        return;
    // Set and shown before the coroutine starts, so a second click meets a disabled button and the
    // test above.
    m_returning = true;
    apply();
    ErrorZone::launch(returnToParent(), this);
}

// Failures of exit() are swallowed here so that m_returning is reset on both outcomes; otherwise
// the button would stay disabled.
QCoro::Task<> SharedPhoneBoundary::returnToParent()
{
    const QPointer<SharedPhoneBoundary> self(this);
    try {
        co_await KidModeActions::exit(m_navigatorKey->navigator());
    } catch (...) {
        // exitSharedPhone shows its own failures.
    }
    if (!self)
        co_return;
    m_returning = false;
    // Frees the button at once with the flags as they stand; refresh() then reads what the attempt
    // left in the vault.
    apply();
    refresh();
}

void SharedPhoneBoundary::signInAgain()
{
    ErrorZone::launch(signInAgainAfterCleanup(m_navigatorKey), this);
}

// Navigation waits for the clean-up: if that throws, the login page is not opened, and if this
// widget is destroyed meanwhile the step is skipped.
QCoro::Task<> SharedPhoneBoundary::signInAgainAfterCleanup(NavigatorKey *navigatorKey)
{
    const QPointer<SharedPhoneBoundary> self(this);
    co_await LocalSessionCleanup::clearAuthSession();
    if (self)
        AppNav::toApiLoginGlobal(*navigatorKey);
}

// Showing or hiding the bar moves the page through the layout, and the overlay has to follow. The
// event is observed, not consumed.
bool SharedPhoneBoundary::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_page && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        placeOverlay();
    return QWidget::eventFilter(watched, event);
}

void SharedPhoneBoundary::placeOverlay()
{
    // The overlay covers the pages, never the bar above them.
    m_overlay->setGeometry(m_page->geometry());
    m_overlay->raise();
}

#include "moc_shared_phone_boundary.cpp"
