/*
 * Shows the franchise's form in a web view and has a script fill it from the draft. The web view's
 * load callbacks drive the work: a finished load starts one autofill run, the script's answer
 * arrives later in a callback, and reloading allows another run. These steps record their outcome
 * in the loading, running, attempted, error and result members, then call refresh(), which derives
 * the visible widgets from them. When autofill fails or fills nothing, buttons appear for reading
 * or copying the details by hand.
 */
#include "features/family/public/registration/zentaro_application_web_view_screen.h"


#include "core/logging.h"
#include "platform/routing/navigator.h"
#include "platform/web/web_view_backend.h"
#include "kit/ui/overlay_sheet.h"
#include "kit/ui/see_through_page.h"
#include "kit/family/family_colours.h"
#include "core/utils/ordered_json.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

const QString ZentaroApplicationWebViewScreen::kAutofillFailed =
    QStringLiteral("Autofill could not run on this form. You can still fill manually.");
const QString ZentaroApplicationWebViewScreen::kNoMatch =
    QStringLiteral("Autofill attempted but no matching fields were found. Fill manually using the details below.");

namespace {
// Held inside a function so that it is constructed on first use, whatever the order in which other
// statics are initialised. The one builder is shared by all screens and read during construction,
// so setting it later does not alter a screen that already exists.
ZentaroApplicationWebViewScreen::ReturnBarBuilder &returnBarBuilder()
{
    static ZentaroApplicationWebViewScreen::ReturnBarBuilder s_builder;
    return s_builder;
}

// Scheme, host and port, with the scheme's default port filled in.
bool sameOrigin(const QUrl &a, const QUrl &b)
{
    // An address with no port gets 443 for https and 80 otherwise, so an https address with an
    // explicit :443 matches the same address without it.
    const auto port = [](const QUrl &url) { return url.port(url.scheme() == QLatin1String("https") ? 443 : 80); };
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 && a.host().compare(b.host(), Qt::CaseInsensitive) == 0
           && port(a) == port(b);
}

// Shared by the back button and the Escape key. Nothing happens when no navigator is found for the
// page.
void closePage(QWidget *page)
{
    if (Navigator *navigator = Navigator::of(page))
        navigator->maybePop();
}
} // namespace

void ZentaroApplicationWebViewScreen::setReturnBarBuilder(ReturnBarBuilder builder)
{
    returnBarBuilder() = std::move(builder);
}

ZentaroApplicationWebViewScreen::ZentaroApplicationWebViewScreen(RegistrationDraftModel draft, QWidget *parent)
    : QWidget(parent), m_draft(std::move(draft))
{
    setObjectName(QStringLiteral("ZentaroApplicationWebViewScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new QHBoxLayout();
    bar->setContentsMargins(8, 8, 8, 8);
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("pageBack"));
    back->setArrowType(Qt::LeftArrow);
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    connect(back, &QToolButton::clicked, this, [this] { closePage(this); });
    bar->addWidget(back);
    auto *title = new QLabel(QStringLiteral("Franchise Application"), this);
    title->setObjectName(QStringLiteral("pageTitle"));
    QFont font = title->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    title->setFont(font);
    bar->addWidget(title, 1);
    auto *reload = new QToolButton(this);
    reload->setObjectName(QStringLiteral("reloadForm"));
    reload->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    reload->setToolTip(QStringLiteral("Reload"));
    reload->setAccessibleName(QStringLiteral("Reload"));
    connect(reload, &QToolButton::clicked, this, &ZentaroApplicationWebViewScreen::reloadAndRetryAutofill);
    bar->addWidget(reload);
    layout->addLayout(bar);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, [this] { closePage(this); });

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("formProgress"));
    // An equal minimum and maximum makes Qt draw a busy indicator, which suits a load whose
    // percentage is not tracked here.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(2);
    layout->addWidget(m_progress);

    auto *body = new QVBoxLayout();
    body->setContentsMargins(12, 8, 12, 8);
    m_notice = new QFrame(this);
    m_notice->setObjectName(QStringLiteral("autofillNotice"));
    auto *noticeRow = new QHBoxLayout(m_notice);
    m_noticeIcon = new QLabel(m_notice);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setObjectName(QStringLiteral("autofillNoticeText"));
    m_noticeText->setWordWrap(true);
    m_noticeText->setTextFormat(Qt::PlainText);
    noticeRow->addWidget(m_noticeIcon);
    noticeRow->addWidget(m_noticeText, 1);
    body->addWidget(m_notice);

    auto *hintRow = new QHBoxLayout();
    auto *hint = new QLabel(QStringLiteral("Review the franchise form, then tap submit inside the form."), this);
    hint->setWordWrap(true);
    hintRow->addWidget(hint, 1);
    m_details = new QPushButton(QStringLiteral("View details"), this);
    m_details->setObjectName(QStringLiteral("viewDetails"));
    connect(m_details, &QPushButton::clicked, this, &ZentaroApplicationWebViewScreen::showDetailsSheet);
    hintRow->addWidget(m_details);
    m_copyAll = new QPushButton(QStringLiteral("Copy all"), this);
    m_copyAll->setObjectName(QStringLiteral("copyAll"));
    connect(m_copyAll, &QPushButton::clicked, this, &ZentaroApplicationWebViewScreen::copyAllDetails);
    hintRow->addWidget(m_copyAll);
    body->addLayout(hintRow);
    layout->addLayout(body);

    // The web engine loads with its library on the first form shown; without it the screen says
    // so in the form's place, and the details stay there to copy.
    m_web = WebViewBackend::instance();
    if (m_web) {
        m_view = m_web->newView(this);
        m_view->setObjectName(QStringLiteral("applicationForm"));
        // The flag given to the second callback is dropped, so pageFinished() runs whatever its
        // value. Whether the script is sent then depends on the address check in runAutofill().
        m_web->onLoad(m_view, this, [this] { pageStarted(); }, [this](bool) { pageFinished(); });
        layout->addWidget(m_web->widget(m_view), 1);
    } else {
        auto *unavailable = new QLabel(WebViewBackend::unavailableText(), this);
        unavailable->setObjectName(QStringLiteral("applicationFormUnavailable"));
        unavailable->setWordWrap(true);
        unavailable->setAlignment(Qt::AlignCenter);
        layout->addWidget(unavailable, 1);
    }

    // An empty std::function tests false, so the bar is left out until a builder has been set.
    if (const ReturnBarBuilder &builder = returnBarBuilder())
        layout->addWidget(builder(this));

    // This needs the progress bar, notice and both buttons to exist, so it follows their creation.
    // It also comes before the load, so the screen has its first state before callbacks begin
    // changing it.
    refresh();
    if (m_web)
        m_web->load(m_view, m_draft.franchise.registrationUrl);
}

ZentaroApplicationWebViewScreen::~ZentaroApplicationWebViewScreen()
{
    // The engine answers a script still out, and may end a load, while its view is torn down. The
    // view goes first, while this screen is whole, and whatever it says on the way is ignored.
    m_closing = true;
    if (m_view) {
        QWidget *view = m_web->widget(m_view);
        // Cutting the connections first keeps the view's signals away from this screen while it is
        // deleted. The widget is looked up before m_view is cleared, and m_view is cleared before
        // the delete, so webView() cannot return a view that is being destroyed.
        QObject::disconnect(view, nullptr, this, nullptr);
        m_view = nullptr;
        delete view;
    }
}

// With 0 of 5 fields filled this is true, with 1 of 5 it is false. It is also false before there
// is an error or a result.
bool ZentaroApplicationWebViewScreen::showsFallback() const
{
    return m_error.has_value() || (m_result && m_result->filledFields < 1);
}

// m_attempted is left alone here, so following a link inside the form does not by itself allow
// another run.
void ZentaroApplicationWebViewScreen::pageStarted()
{
    m_loading = true;
    refresh();
}

void ZentaroApplicationWebViewScreen::pageFinished()
{
    m_loading = false;
    refresh();
    // A form may load further pages, for example after it is submitted. The flag limits autofill
    // to the first finished load, until reloadAndRetryAutofill() clears it.
    if (!m_attempted)
        runAutofill();
}

void ZentaroApplicationWebViewScreen::runAutofill()
{
    m_running = true;
    // Set before the script is sent, so a load that finishes while the answer is still pending
    // does not start a second run.
    m_attempted = true;
    m_error.reset();
    // The details go only to the franchise's own form: a page that redirected or was navigated
    // to another site gets nothing.
    if (!m_web || !sameOrigin(m_web->url(m_view), m_draft.franchise.registrationUrl)) {
        qCInfo(lcFamily).noquote() << "[registration] the form left its origin; autofill not run";
        m_running = false;
        m_error = kAutofillFailed;
        refresh();
        return;
    }
    refresh();
    // The answer can arrive after the screen is gone. The pointer becomes null only once the base
    // class destructor runs, so the callback also tests m_closing, which covers the time when this
    // class's own destructor is deleting the view.
    const QPointer<ZentaroApplicationWebViewScreen> self(this);
    m_web->runJavaScript(m_view, RegistrationWebviewAutofillService::buildAutofillScript(m_draft),
                                  [self](const QVariant &raw) {
                                      if (!self || self->m_closing)
                                          return;
                                      self->m_running = false;
                                      // Only an invalid or null answer counts as an error. Any
                                      // other unreadable answer parses to 0 of 0, which refresh()
                                      // reports with the no-match text.
                                      if (!raw.isValid() || raw.isNull())
                                          self->m_error = kAutofillFailed;
                                      else
                                          self->m_result = RegistrationWebviewAutofillService::parseAutofillResult(raw);
                                      self->refresh();
                                  });
}

void ZentaroApplicationWebViewScreen::reloadAndRetryAutofill()
{
    // The flag must be cleared before the reload, because pageFinished() reads it to decide
    // whether to run the script. Clearing the error and result takes the old notice and the
    // fallback buttons off the screen meanwhile.
    m_attempted = false;
    m_error.reset();
    m_result.reset();
    refresh();
    if (m_web)
        m_web->reload(m_view);
}

QStringList ZentaroApplicationWebViewScreen::detailLines() const
{
    const ParentRegistrationModel &parent = m_draft.parent;
    QStringList lines{QStringLiteral("Registration Details"),
                      QStringLiteral("Parent: ") + parent.name + QLatin1Char(' ') + parent.surname,
                      QStringLiteral("Email: ") + parent.email, QStringLiteral("Phone: ") + parent.phoneNumber,
                      QStringLiteral("Students")};
    // The counter fills the first placeholder, then one call fills the other three in a single
    // pass, so a percent sign typed in a name is not taken for a placeholder. A first student Ana
    // Cruz labelled Player 1 gives "1. Ana Cruz (Player 1)".
    int n = 0;
    for (const StudentRegistrationModel &student : m_draft.students)
        lines.append(QStringLiteral("%1. %2 %3 (%4)").arg(++n).arg(student.name, student.surname, student.playerLabel));
    return lines;
}

QByteArray ZentaroApplicationWebViewScreen::copyAllText() const
{
    // Built from the same toAutofillJson() data as the script's payload, so details pasted by hand
    // agree with what autofill would have entered.
    return ordered_json::write(QVariant::fromValue(m_draft.toAutofillJson()), 2);
}

void ZentaroApplicationWebViewScreen::showDetailsSheet()
{
    auto *content = new QWidget();
    content->setObjectName(QStringLiteral("registrationDetails"));
    auto *column = new QVBoxLayout(content);
    const QStringList lines = detailLines();
    // Starts at 1 because the first line becomes the sheet's title below.
    for (int i = 1; i < lines.size(); ++i) {
        auto *label = new QLabel(lines.at(i), content);
        // Names and contact details are typed text. Without this, QLabel could take something that
        // looks like markup for rich text.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    column->addStretch();
    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    setSeeThroughPage(scroll, content);
    OverlaySheet *sheet = OverlaySheet::showBottomSheet(this, scroll, lines.first());
    sheet->setHeightFraction(0.6, 0.3, 1.0);
}

void ZentaroApplicationWebViewScreen::copyAllDetails()
{
    // The copy does not depend on a navigator; only the confirmation message does.
    QGuiApplication::clipboard()->setText(QString::fromUtf8(copyAllText()));
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(QStringLiteral("Registration details copied to clipboard."), std::chrono::seconds(4));
}

void ZentaroApplicationWebViewScreen::refresh()
{
    m_progress->setVisible(m_loading || m_running);
    QString text;
    QColor colour;
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxWarning;
    // An error takes precedence over a result. With neither, the text stays empty, which hides the
    // notice further down.
    if (m_error) {
        text = *m_error;
        colour = QColor::fromRgba(FamilyColour::autofillWarning);
    } else if (m_result) {
        if (m_result->filledFields < 1) {
            text = kNoMatch;
            colour = QColor::fromRgba(FamilyColour::autofillWarning);
            icon = QStyle::SP_MessageBoxInformation;
        } else {
            text = QStringLiteral("Autofill completed: %1/%2 fields filled. Review before submitting.")
                       .arg(m_result->filledFields)
                       .arg(m_result->attemptedFields);
            colour = QColor::fromRgba(FamilyColour::autofillDone);
            icon = QStyle::SP_DialogApplyButton;
        }
    }
    m_notice->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        m_noticeText->setText(text);
        m_noticeIcon->setPixmap(style()->standardIcon(icon).pixmap(20, 20));
        QColor tint = colour;
        tint.setAlpha(30);
        // The id selectors keep the border and background on the frame and off the labels inside
        // it. HexArgb is needed because the plain colour name drops the alpha: with alpha 30,
        // #336699 becomes #1e336699 for the background, while border and text use the full colour.
        m_notice->setStyleSheet(QStringLiteral("#autofillNotice { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                               " #autofillNoticeText { color: %2; }")
                                    .arg(tint.name(QColor::HexArgb), colour.name()));
    }
    // Visibility is settled before the signal, so a listener finds the widgets already matching
    // the state. The signal goes out on every refresh, even if nothing visible changed.
    const bool fallback = showsFallback();
    m_details->setVisible(fallback);
    m_copyAll->setVisible(fallback);
    Q_EMIT stateChanged();
}
