/*
 * Lets a parent pick a provider from the gateway's directory and sign in to it.
 * openParentTenantDirectory pushes the screen and waits for the value it pops with; the screen
 * loads the entries, draws a row for each, and a tap runs connectTo, which opens the dialog and
 * waits for its finished signal. Accepted travels back as pop(true), and the caller then runs the
 * gateway bootstrap. The screen keeps its state in fields and draws it only through rebuild, so
 * state has to be set before rebuild runs. After waiting, the coroutines check that their widgets
 * still exist.
 */
#include "screens/parent_dashboard/parent_tenant_directory_screen.h"

#include "core/error_zone.h"
#include "features/family/kid_space/learning_world_screen.h"
#include "kit/ui/language_reread.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "features/family/public/parent_dashboard/yarla_halvery_enrolment.h"
#include "platform/http_types.h"
#include "platform/routing/navigator.h"
#include "screens/gateway_session_bootstrap.h"
#include "screens/parent_dashboard/yarla_halvery_promo.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/kestrova_shell.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/language_reread.h"
#include "kit/zori/zori_colours.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace {
// A missing or non-string name gives an empty string, which the dialog title replaces with a
// general word.
QString directoryEntryName(const QJsonObject &entry)
{
    const QJsonValue name = entry.value(QStringLiteral("name"));
    return name.isString() ? name.toString() : QString();
}

// Ids may arrive as strings or numbers: "abc" stays as it is and 42 becomes "42". Other types give
// an empty string. The result is passed to connect, forms part of the row's object name and
// decides which entry gets the promo card.
QString directoryEntryId(const QJsonObject &entry)
{
    const QJsonValue id = entry.value(QStringLiteral("id"));
    if (id.isString())
        return id.toString();
    if (id.isDouble())
        return id.toVariant().toString();
    return QString();
}

// Draws the icon at the parent's pixel ratio so that it stays sharp on dense screens; a null
// parent counts as ratio 1.
QLabel *directoryIconLabel(const QString &name, int size, const QColor &colour, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(zoriTintedPixmap(zoriIcon(name), size, colour, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(size, size);
    return label;
}
} // namespace

// ---- the connect dialog ----

ParentTenantConnectDialog::ParentTenantConnectDialog(ParentTenantService service, QJsonObject entry, QWidget *parent)
    : QDialog(parent)
    , m_service(std::move(service))
    , m_entry(std::move(entry))
    , m_title(plainLabel(QString(), this, QStringLiteral("connect-title")))
    , m_account(plainLabel(QString(), this))
    , m_emailLabel(new QLabel(this))
    , m_email(new QLineEdit(this))
    , m_passwordLabel(new QLabel(this))
    , m_password(new QLineEdit(this))
    , m_error(plainLabel(QString(), this, QStringLiteral("connect-error")))
    , m_cancel(new QPushButton(this))
    , m_submit(new QPushButton(this))
{
    setObjectName(QStringLiteral("tenant-connect-dialog"));
    setModal(true);
    ZoriLook::applyTo(this);
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(20);
    m_title->setFont(titleFont);
    m_email->setObjectName(QStringLiteral("connect-email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    m_emailLabel->setBuddy(m_email);
    m_password->setObjectName(QStringLiteral("connect-password"));
    m_password->setEchoMode(QLineEdit::Password);
    // The hints ask an on-screen keyboard not to predict or remember what is typed here.
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    m_passwordLabel->setBuddy(m_password);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, ZoriLook::theme().error);
    m_error->setPalette(errorPalette);
    m_error->hide();
    m_cancel->setObjectName(QStringLiteral("connect-cancel"));
    m_submit->setObjectName(QStringLiteral("connect-submit"));
    m_submit->setDefault(true);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(0);
    column->addWidget(m_title);
    column->addSpacing(12);
    column->addWidget(m_account);
    column->addSpacing(16);
    column->addWidget(m_emailLabel);
    column->addWidget(m_email);
    column->addSpacing(12);
    column->addWidget(m_passwordLabel);
    column->addWidget(m_password);
    column->addSpacing(12);
    column->addWidget(m_error);
    column->addSpacing(16);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_submit);
    column->addLayout(buttons);

    // reject is virtual, so this lands in the override below and is ignored while a connection
    // runs.
    connect(m_cancel, &QPushButton::clicked, this, &ParentTenantConnectDialog::reject);
    connect(m_submit, &QPushButton::clicked, this, [this] { ErrorZone::launch(submit(), this); });
    // click() does nothing on a disabled button, so Return can't start a second submit while one
    // is running.
    connect(m_email, &QLineEdit::returnPressed, m_submit, &QPushButton::click);
    connect(m_password, &QLineEdit::returnPressed, m_submit, &QPushButton::click);
    // The password leaves the editor as soon as the dialog closes.
    connect(this, &QDialog::finished, m_password, &QLineEdit::clear);
    // The labels were created without text, so this first call gives them their wording.
    retranslate();
    LanguageReread::watch(this, [this] { retranslate(); });
}

QString ParentTenantConnectDialog::error() const
{
    // isHidden looks at the label's own hide flag, so the answer is right even before the dialog
    // is shown, when isVisible would still be false.
    return m_error->isHidden() ? QString() : m_error->text();
}

// Qt sends Escape and the window's close button through reject too, so this one check keeps the
// dialog open until the running connect has an outcome. Success isn't blocked by it, because
// accept doesn't pass through here.
void ParentTenantConnectDialog::reject()
{
    if (m_busy)
        return;
    QDialog::reject();
}


// Rewrites the texts from the current state, so it can be repeated freely. The submit label
// depends on m_busy and the error line on m_errorKey or m_errorText, which is why setBusy and
// setError change their fields first and then call this.
void ParentTenantConnectDialog::retranslate()
{
    // The parent's language scope is preferred; a dialog without a parent asks for its own.
    const KestrovaCopy copy = KestrovaCopy::of(parentWidget() ? parentWidget() : this);
    const QString name = directoryEntryName(m_entry);
    const QString title = copy.text(QStringLiteral("worlds.connectTo"),
                                    {{QStringLiteral("provider"), name.isEmpty() ? copy.text(QStringLiteral("worlds")) : name}});
    m_title->setText(title);
    setWindowTitle(title);
    m_account->setText(copy.text(QStringLiteral("worlds.account")));
    m_emailLabel->setText(copy.text(QStringLiteral("worlds.email")));
    m_email->setAccessibleName(copy.text(QStringLiteral("worlds.email")));
    m_passwordLabel->setText(copy.text(QStringLiteral("password")));
    m_password->setAccessibleName(copy.text(QStringLiteral("password")));
    m_cancel->setText(copy.text(QStringLiteral("cancel")));
    m_submit->setText(copy.text(m_busy ? QStringLiteral("worlds.connecting") : QStringLiteral("worlds.signIn")));
    // setError fills at most one of the two error fields; with both empty the line is hidden and
    // takes no room.
    if (!m_errorKey.isEmpty())
        m_error->setText(copy.text(m_errorKey));
    else
        m_error->setText(m_errorText);
    m_error->setVisible(!m_errorKey.isEmpty() || !m_errorText.isEmpty());
}

// Disables both fields and both buttons together with the flag, so the credentials can't be edited
// while the connect runs.
void ParentTenantConnectDialog::setBusy(bool busy)
{
    m_busy = busy;
    m_email->setEnabled(!busy);
    m_password->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_submit->setEnabled(!busy);
    retranslate();
}

void ParentTenantConnectDialog::setError(const QString &error)
{
    // A copy key follows the language; a provider's own message is shown as it came.
    if (error.startsWith(QLatin1String("worlds."))) {
        m_errorKey = error;
        m_errorText.clear();
    } else {
        m_errorKey.clear();
        m_errorText = error;
    }
    retranslate();
}

// Rethrows the stored exception to sort it by type, so error must not be null. An HttpException
// with status 422 and the body {"error": "Wrong password"} gives "Wrong password", and a numeric
// error 17 gives "17". A status below 400, no response, a body that isn't an object, a missing or
// null "error", or another exception type gives the fallback.
QString ParentTenantConnectDialog::failureMessage(std::exception_ptr error, const QString &fallback)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpException &failure) {
        if (failure.statusCode() >= 400 && failure.response()) {
            const QJsonValue body = failure.response()->json();
            if (body.isObject()) {
                const QJsonValue message = body.toObject().value(QStringLiteral("error"));
                if (!message.isUndefined() && !message.isNull())
                    return message.isString() ? message.toString() : message.toVariant().toString();
            }
        }
    } catch (...) {
    }
    return fallback;
}

// Runs one sign-in attempt: check the fields, lock the dialog, wait for the service, then close or
// show the error. submitSettled follows a refusal or a failure; success is reported through accept
// and the finished signal.
QCoro::Task<> ParentTenantConnectDialog::submit()
{
    if (m_busy)
        co_return;
    // An e-mail of only spaces counts as empty, while the password is tested as typed, since
    // spaces can be part of it.
    if (m_email->text().trimmed().isEmpty() || m_password->text().isEmpty()) {
        setError(QStringLiteral("worlds.enterCredentials"));
        Q_EMIT submitSettled();
        co_return;
    }
    // Set before the first wait, so a further call finds m_busy and returns. The error of the last
    // attempt is cleared while the new one runs.
    setBusy(true);
    setError(QString());
    // The dialog may be deleted during the wait, which leaves "this" dangling; the pointer then
    // turns null and is tested before a member is touched.
    const QPointer<ParentTenantConnectDialog> self(this);
    // The exception is stored, not handled on the spot, so that the check for a closed dialog
    // comes first for success and failure alike.
    std::exception_ptr failure;
    try {
        co_await m_service.connect(directoryEntryId(m_entry), m_email->text(), m_password->text());
    } catch (...) {
        failure = std::current_exception();
    }
    // A closed dialog takes no outcome.
    if (!self || !isVisible())
        co_return;
    if (!failure) {
        m_busy = false;
        accept();
        co_return;
    }
    const QString message = failureMessage(failure, QStringLiteral("worlds.connectFailed"));
    // Unlocks before the signal goes out, so a listener on submitSettled finds the error in place
    // and the dialog ready for another try.
    setBusy(false);
    setError(message);
    Q_EMIT submitSettled();
}

// ---- one entry ----

ParentTenantDirectoryEntry::ParentTenantDirectoryEntry(const QJsonObject &entry, const QString &line,
                                                       std::function<void()> onTap, QWidget *parent)
    : QAbstractButton(parent)
{
    const bool connected = ParentTenantDirectoryScreen::flag(entry, "connected");
    const bool canConnect = ParentTenantDirectoryScreen::flag(entry, "canConnect");
    const QString name = directoryEntryName(entry);
    setObjectName(QStringLiteral("tenant-entry-") + directoryEntryId(entry));
    setCursor(canConnect ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A disabled button emits no clicked, so a provider that can't be connected is shown but can't
    // be tapped.
    setEnabled(canConnect);
    setAccessibleName(name);
    setAccessibleDescription(line);
    const ZoriTheme &theme = ZoriLook::theme();
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(14);
    // The mark follows connected alone, so a connected provider keeps its verified mark even when
    // canConnect is false and the chevron is left out.
    QLabel *mark = directoryIconLabel(connected ? QStringLiteral("verified") : QStringLiteral("school"), 28, theme.accent, this);
    mark->setObjectName(connected ? QStringLiteral("tenant-verified") : QStringLiteral("tenant-school"));
    row->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *title = plainLabel(name, this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    title->setFont(titleFont);
    texts->addWidget(title);
    m_line = plainLabel(line, this);
    QPalette muted = m_line->palette();
    muted.setColor(QPalette::WindowText, theme.mutedText);
    m_line->setPalette(muted);
    texts->addWidget(m_line);
    row->addLayout(texts, 1);
    if (canConnect) {
        m_chevron = directoryIconLabel(QStringLiteral("chevron_right"), 22, theme.mutedText, this);
        row->addWidget(m_chevron);
        connect(this, &QAbstractButton::clicked, this, [onTap = std::move(onTap)] {
            if (onTap)
                onTap();
        });
    }
    // Mouse events pass through the labels to the button, so the entire row acts as one target.
    // This has to come after the last label is created, because findChildren sees only the
    // children present now.
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString ParentTenantDirectoryEntry::line() const
{
    return m_line->text();
}

// QAbstractButton leaves painting to its subclasses. Only the rounded sheen under the pointer is
// drawn here; the icons and texts are child labels that paint themselves on top.
void ParentTenantDirectoryEntry::paintEvent(QPaintEvent *)
{
    if (!underMouse() || !isEnabled())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(ZoriColour::directoryRowSheen));
    painter.drawRoundedRect(rect(), 12, 12);
}

// ---- the directory ----

ParentTenantDirectoryScreen::ParentTenantDirectoryScreen(ParentTenantService service, QWidget *parent)
    : QWidget(parent)
    , m_service(std::move(service))
    , m_frame(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("tenant-directory"));
    m_frame->setContentsMargins(0, 0, 0, 0);
    // m_loading starts as true, so this first build shows the progress bar before load has run.
    rebuild();
    // Made before it joins a page, the screen takes the language of the scope it lands in.
    LanguageReread::watch(this, [this] {
        // A notice that leaves the language unchanged is ignored, which spares a full rebuild of
        // the page.
        if (KestrovaCopy::of(this).language() != m_language)
            rebuild();
    });
    ErrorZone::launch(load(), this);
}

QString ParentTenantDirectoryScreen::error() const
{
    // m_error holds a copy key, so the text is looked up in the language in force at the time of
    // the call.
    return m_error.isEmpty() ? QString() : KestrovaCopy::of(this).text(m_error);
}

bool ParentTenantDirectoryScreen::flag(const QJsonObject &entry, const char *key)
{
    const QJsonValue value = entry.value(QLatin1String(key));
    // A missing key, the number 1 and the string "true" count as false.
    return value.isBool() && value.toBool();
}

// canConnect outranks connected: an entry with connected true and canConnect false gives
// "worlds.notAvailable", while canConnect alone gives "worlds.existing".
QString ParentTenantDirectoryScreen::lineKey(const QJsonObject &entry)
{
    if (!flag(entry, "canConnect"))
        return QStringLiteral("worlds.notAvailable");
    return flag(entry, "connected") ? QStringLiteral("worlds.connected") : QStringLiteral("worlds.existing");
}

void ParentTenantDirectoryScreen::setLoading(bool loading)
{
    m_loading = loading;
    rebuild();
}

QCoro::Task<> ParentTenantDirectoryScreen::load()
{
    // Numbers the calls so that an older answer can't overwrite a newer one. If load runs twice,
    // the calls hold 1 and 2; when the first answer arrives, 1 no longer matches m_generation, and
    // it is dropped without a rebuild or loadSettled.
    const int generation = ++m_generation;
    m_error.clear();
    setLoading(true);
    const QPointer<ParentTenantDirectoryScreen> self(this);
    // Stays unset on failure, which keeps that case apart from a successful but empty directory:
    // the first leads to the error line, the second to the "worlds.availableEmpty" text.
    std::optional<QList<QJsonObject>> entries;
    try {
        entries = co_await m_service.directory();
    } catch (const std::exception &) {
        // The entries stay; the error line takes the list's place.
    }
    if (!self || generation != m_generation)
        co_return;
    if (entries)
        m_entries = *entries;
    else
        m_error = QStringLiteral("worlds.connectError");
    // m_entries or m_error must be set by now, because this call redraws the page from them.
    setLoading(false);
    Q_EMIT loadSettled();
}

// The entry is taken by value because a rebuild can delete the row and its callback while the
// coroutine waits for the dialog.
QCoro::Task<> ParentTenantDirectoryScreen::connectTo(QJsonObject entry)
{
    // m_dialog also acts as a lock: a second tap while a dialog is open does nothing.
    if (!flag(entry, "canConnect") || m_dialog)
        co_return;
    const QPointer<ParentTenantDirectoryScreen> self(this);
    auto *dialog = new ParentTenantConnectDialog(m_service, entry, this);
    m_dialog = dialog;
    // open() returns at once and leaves the event loop running, so the result has to be collected
    // from finished.
    dialog->open();
    const int result = co_await qCoro(dialog, &QDialog::finished);
    if (!self)
        co_return;
    // Cleared now, ahead of the delayed deletion, so another provider can be opened during the
    // kEditorRelease wait.
    m_dialog = nullptr;
    // The editors go once the closing dialog no longer draws them.
    QTimer::singleShot(kEditorRelease, dialog, &QObject::deleteLater);
    // A cancelled dialog leaves the directory open. The page may have been left in the meantime,
    // so it pops only while still mounted.
    if (result != QDialog::Accepted || !Navigator::isMounted(this))
        co_return;
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(true);
}

void ParentTenantDirectoryScreen::rebuild()
{
    // rebuild can run inside a click on refresh or retry, since load calls setLoading before its
    // first wait. Those buttons belong to the old page, so it is deleted later, once the signal
    // has returned; deleting it here could destroy the sender. Removing and hiding it keeps the
    // two shells from showing together.
    if (m_shell) {
        m_frame->removeWidget(m_shell);
        m_shell->hide();
        m_shell->deleteLater();
    }
    const KestrovaCopy copy = KestrovaCopy::of(this);
    m_language = copy.language();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    // The order of the branches decides what wins: loading hides an old list, and an error hides
    // the entries that a failed reload kept.
    if (m_loading) {
        auto *progress = new QProgressBar(content);
        progress->setObjectName(QStringLiteral("directory-loading"));
        // A range of 0 to 0 makes the bar a moving busy indicator without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setMaximumWidth(160);
        column->addStretch(1);
        column->addWidget(progress, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (!m_error.isEmpty()) {
        QLabel *error = plainLabel(copy.text(m_error), content, QStringLiteral("directory-error"));
        error->setAlignment(Qt::AlignCenter);
        auto *retry = new QPushButton(copy.text(QStringLiteral("retry")), content);
        retry->setObjectName(QStringLiteral("directory-retry"));
        retry->setFlat(true);
        connect(retry, &QPushButton::clicked, this, [this] { ErrorZone::launch(load(), this); });
        column->addStretch(1);
        column->addWidget(error);
        column->addWidget(retry, 0, Qt::AlignCenter);
        column->addStretch(1);
    } else if (m_entries.isEmpty()) {
        QLabel *empty = plainLabel(copy.text(QStringLiteral("worlds.availableEmpty")), content,
                                   QStringLiteral("directory-empty"));
        empty->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(empty);
        column->addStretch(1);
    } else {
        column->addWidget(plainLabel(copy.text(QStringLiteral("worlds.directory")), content));
        column->addSpacing(16);
        for (const QJsonObject &entry : std::as_const(m_entries)) {
            auto *card = new QFrame(content);
            card->setProperty("zoriCard", true);
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(4, 4, 4, 4);
            // The callback holds its own copy of the entry, as the next load replaces m_entries.
            cardColumn->addWidget(new ParentTenantDirectoryEntry(
                entry, copy.text(lineKey(entry)), [this, entry] { ErrorZone::launch(connectTo(entry), this); }, card));
            // The promo shares the card with this provider's row, whether or not the entry can be
            // connected.
            if (directoryEntryId(entry) == QLatin1String("yarla-halvery"))
                cardColumn->addWidget(new YarlaHalveryPromo([this] { openYarlaHalveryEnrolment(this); },
                                                            copy.text(QStringLiteral("worlds.enrol")), card));
            column->addWidget(card);
            column->addSpacing(12);
        }
        column->addStretch(1);
    }
    // A new button is made on each rebuild, so a pointer from refreshButton() is current only
    // until the next one.
    m_refresh = new QToolButton;
    m_refresh->setObjectName(QStringLiteral("directory-refresh"));
    m_refresh->setIcon(zoriIcon(QStringLiteral("refresh")));
    m_refresh->setToolTip(copy.text(QStringLiteral("refresh")));
    m_refresh->setAccessibleName(copy.text(QStringLiteral("refresh")));
    m_refresh->setEnabled(!m_loading);
    connect(m_refresh, &QToolButton::clicked, this, [this] { ErrorZone::launch(load(), this); });
    m_shell = new KestrovaShell(copy.text(QStringLiteral("worlds")), QString(), learningWorldScrollBody(content), {m_refresh},
                                this);
    m_frame->addWidget(m_shell);
}

QCoro::Task<> openParentTenantDirectory(QPointer<QWidget> context, ParentTenantService service,
                                        std::function<void()> restoreTenantContext)
{
    Navigator *navigator = context ? Navigator::of(context) : nullptr;
    if (!navigator)
        co_return;
    // Resumes when the page is popped, with the value given to pop.
    const QVariant result = co_await navigator->push(new ParentTenantDirectoryScreen(std::move(service)));
    // context can vanish during the wait; then neither the bootstrap nor restoreTenantContext
    // runs.
    if (!context || !Navigator::isMounted(context))
        co_return;
    // Only a real bool true counts. Leaving the page without a connection yields none, so the code
    // goes on to restore the former tenant context.
    if (result.typeId() == QMetaType::Bool && result.toBool()) {
        co_await GatewaySessionBootstrap::bootstrapAndRouteFrom(context);
        co_return;
    }
    if (restoreTenantContext)
        restoreTenantContext();
}
