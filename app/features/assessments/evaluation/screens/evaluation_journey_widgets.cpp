/*
 * Builds the parts around an evaluation journey: the student card, the path banner, the navigation
 * buttons, the confirmation dialog and the help entries. The card and the banner create their
 * labels once and then pass every session, the first included, through setSession, so a redraw and
 * a first draw take the same route. Dialogs run as coroutines: runEvaluationDialog opens one
 * without blocking and hands back its result code once it is finished or destroyed. A help entry
 * carries a closure that opens a tip through that same function, and the assistant overlay takes
 * the list of entries.
 */
#include "features/assessments/evaluation/screens/evaluation_journey_widgets.h"

#include "features/players/revez/revez_wallet.h"
#include "core/async.h"
#include "features/players/identity/player_portrait.h"
#include "features/help/onboarding/yarla_assistant_widget.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/text_scale.h"
#include "kit/ui/look_sheet.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "kit/shared/dashboard/dashboard_palette.h"
#include "kit/shared/dashboard/dashboard_view_mode_controller.h"
#include "kit/ui/colour_contrast.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Shared by the banner's icon, its background tint and its words, so the three change together.
const QColor kScientificTeal = QColor::fromRgba(DashboardColour::scientificScale);
const QColor kBasicSkillsOrange = QColor::fromRgba(DashboardColour::warningOrange);
constexpr qreal kPortraitSize = 64;

// Style-sheet text for `colour` at 12 % opacity. setSession repeats that opacity when it works out
// the banner's text contrast, so the two values must stay equal.
QString tint(const QColor &colour)
{
    QColor light = colour;
    light.setAlphaF(0.12);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(light.red()).arg(light.green()).arg(light.blue()).arg(light.alphaF());
}

// An open book, drawn, so it shows whatever symbol fonts the system has.
QPixmap bookSymbol(const QColor &colour)
{
    QPixmap pixmap(22, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    painter.setBrush(colour.lighter(170));
    // The two pages mirror each other about the spine at x = 11: the outer edges lie 9 px to
    // either side, at 2 and 20, inside the 22 px pixmap. The spine corners sit 2 px lower than the
    // outer ones, which gives the open-book slant.
    painter.drawPolygon(QPolygonF({QPointF(11, 4), QPointF(2, 2), QPointF(2, 15), QPointF(11, 17)}));
    painter.drawPolygon(QPolygonF({QPointF(11, 4), QPointF(20, 2), QPointF(20, 15), QPointF(11, 17)}));
    return pixmap;
}

// The text table's keys of one help entry.
struct JourneyTip
{
    const char *title;
    const char *description;
    const char *tip;
};

// One help entry per row, in the order shown. Title and description label the entry; the title is
// used again as the heading of the dialog that holds the tip text.
const JourneyTip kJourneyTips[] = {
    {"evaluation.tipJourney", "evaluation.tipJourneyDetail", "evaluation.tipJourneyText"},
    {"evaluation.tipSections", "evaluation.tipSectionsDetail", "evaluation.tipSectionsText"},
    {"evaluation.tipHeader", "evaluation.tipHeaderDetail", "evaluation.tipHeaderText"},
    {"evaluation.tipNext", "evaluation.tipNextDetail", "evaluation.tipNextText"},
};

} // namespace

InfoChip::InfoChip(const QString &text, QWidget *parent) : QLabel(parent)
{
    // Plain text, so markup characters in a value appear as typed instead of being read as rich
    // text. The other labels here that show session or caller text do the same.
    setTextFormat(Qt::PlainText);
    setText(text);
    setStyleSheet(lookSheet(QStringLiteral("background: %dashboard.journeyChip%; color: %dashboard.journeyChipText%; "
                                           "border-radius: 11px; padding: 3px 10px;")));
}

// --- header --------------------------------------------------------------------------------------

StudentHeaderCard::StudentHeaderCard(const EvaluationSession &session, const std::optional<QVariantMap> &studentRow,
                                     QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("studentHeaderCard"));
    setStyleSheet(lookSheet(QStringLiteral(
        "QFrame#studentHeaderCard { background: white; border: 1px solid %dashboard.line%; border-radius: 16px; }")));
    // Kept as a member because setSession inserts the portrait into this row later; the
    // constructor adds just the text column.
    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(14, 12, 14, 12);
    m_row->setSpacing(14);
    auto *column = new QVBoxLayout();
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("studentName"));
    m_name->setTextFormat(Qt::PlainText);
    QFont font = m_name->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    m_name->setFont(font);
    auto *chips = new QHBoxLayout();
    m_language = new InfoChip(QString(), this);
    m_language->setObjectName(QStringLiteral("languageChip"));
    m_grade = new InfoChip(QString(), this);
    m_grade->setObjectName(QStringLiteral("gradeChip"));
    m_path = new InfoChip(QString(), this);
    m_path->setObjectName(QStringLiteral("pathChip"));
    chips->addWidget(m_language);
    chips->addWidget(m_grade);
    chips->addWidget(m_path);
    chips->addStretch(1);
    column->addWidget(m_name);
    column->addLayout(chips);
    m_row->addLayout(column, 1);
    // Must come last: it writes into the labels and the row created above.
    setSession(session, studentRow);
}

// Redraws the card for `session`. The texts are rewritten on each call, while the portrait is
// rebuilt only when there is none yet or the avatar differs from the last one.
void StudentHeaderCard::setSession(const EvaluationSession &session, const std::optional<QVariantMap> &studentRow)
{
    // Stays empty when there is no row, no "avatar" key or a null value, so these three cases
    // count as the same avatar. An empty string is still a value and differs from an absent one.
    std::optional<QString> avatar;
    if (studentRow && studentRow->contains(QStringLiteral("avatar"))) {
        const QVariant value = studentRow->value(QStringLiteral("avatar"));
        if (value.isValid() && !value.isNull())
            avatar = value.toString();
    }
    if (!m_portrait || avatar != m_avatar) {
        // Deleting the old portrait also takes it out of the row, so the new one does not end up
        // beside it. On the first call there is nothing to delete.
        delete m_portrait;
        m_avatar = avatar;
        // Resolved inside: only built-in pictures are drawn, a path is never read.
        m_portrait = new PlayerPortrait(RevezWallet{}, avatar, session.studentName, kPortraitSize,
                                        QColor::fromRgba(DashboardColour::journeyPortrait), this);
        m_portrait->setObjectName(QStringLiteral("studentPortrait"));
        // Index 0 keeps the portrait left of the text column, which is already in the row by the
        // time the first portrait is made.
        m_row->insertWidget(0, m_portrait);
    }
    const bool af = session.language == AppLanguage::af;
    // A session without a name shows the student's id, so the heading does not go blank while
    // there is an id.
    m_name->setText(session.studentName.isEmpty() ? session.studentId : session.studentName);
    m_language->setText((af ? QStringLiteral("Taal") : QStringLiteral("Language")) + QStringLiteral(": ")
                        + (af ? QStringLiteral("Afrikaans") : QStringLiteral("English")));
    m_grade->setText((af ? QStringLiteral("Graad") : QStringLiteral("Grade")) + QStringLiteral(": ")
                     + QString::number(session.grade));
    // Any path other than scientific is labelled as basic skills; a further path would need its
    // own case here and in the banner.
    const bool scientific = session.path == EvaluationPath::scientific;
    const QString pathName = af ? (scientific ? QStringLiteral("Wetenskaplik") : QStringLiteral("Basiese Vaardighede"))
                                : (scientific ? QStringLiteral("Scientific") : QStringLiteral("Basic Skills"));
    m_path->setText((af ? QStringLiteral("Roete") : QStringLiteral("Path")) + QStringLiteral(": ") + pathName);
}

// --- path banner ---------------------------------------------------------------------------------

PathIndicatorBanner::PathIndicatorBanner(const EvaluationSession &session, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("pathBanner"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 8, 14, 8);
    m_icon = new QLabel(this);
    m_icon->setObjectName(QStringLiteral("pathIcon"));
    m_icon->setTextFormat(Qt::PlainText);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("pathText"));
    m_text->setTextFormat(Qt::PlainText);
    QFont font = m_text->font();
    font.setBold(true);
    m_text->setFont(font);
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
    setSession(session);
}

// Sets icon, words and colours for the session's path and language. The view mode is read during
// the call, so a later change of mode shows here at the next call.
void PathIndicatorBanner::setSession(const EvaluationSession &session)
{
    const bool scientific = session.path == EvaluationPath::scientific;
    m_colour = scientific ? kScientificTeal : kBasicSkillsOrange;
    // A flask for the scientific path, a book for basic skills.
    if (scientific)
        m_icon->setText(QStringLiteral("\u2697"));
    else
        m_icon->setPixmap(bookSymbol(m_colour));
    const KestrovaCopy copy(session.language == AppLanguage::af ? QStringLiteral("af") : QStringLiteral("en"));
    m_text->setText(copy.text(scientific ? QStringLiteral("evaluation.pathScientific") : QStringLiteral("evaluation.pathBasic")));
    // The words in the first shade of the path's colour that reads on its tint over the page: a
    // deeper one on the light page, the colour itself or a lighter one on the dashboard's dark page.
    const DashboardPalette &look = DashboardPalette::forMode(DashboardViewModeController::instance().state());
    // The opaque colour behind the banner. On the dashboard look the surface is first blended over
    // the background, since contrast can only be measured against the colour that is finally seen.
    const QColor page = look.isClassic() ? QColor(Qt::white) : compositeOver(look.surface, look.background);
    QColor tinted = m_colour;
    tinted.setAlphaF(0.12f);
    // What the words really stand on: the 12 % tint blended over the page, not the path's full
    // colour.
    const QColor ground = compositeOver(tinted, page);
    // Also the fallback when none of the shades below reaches the limit.
    QColor words = m_colour.darker(170);
    // Tried from dark to light, and the first to reach 4.5, the WCAG AA ratio for normal text,
    // wins. If the deep shade scored 2.1 and the colour itself 5.0, the colour itself would be
    // taken and the lighter shades left untried. Reordering the list changes the result even where
    // several shades pass.
    for (const QColor &shade : {m_colour.darker(170), m_colour, m_colour.lighter(150), QColor(Qt::white)}) {
        if (contrastRatio(shade, ground) >= 4.5) {
            words = shade;
            break;
        }
    }
    setStyleSheet(QStringLiteral("QFrame#pathBanner { background: %1; border-radius: 12px; } QFrame#pathBanner QLabel { color: %2; }")
                      .arg(tint(m_colour), words.name()));
}

// --- navigation button ---------------------------------------------------------------------------

JourneyNavButton::JourneyNavButton(const QString &label, const QIcon &icon, std::function<void()> action, bool light,
                                   QWidget *parent)
    : QPushButton(icon, label, parent), m_light(light)
{
    setMinimumHeight(48);
    setStyleSheet(
        light
            ? lookSheet(QStringLiteral("QPushButton { background: %dashboard.journeyButton%; color: %dashboard.ink%; "
                                       "border-radius: 14px; padding: 8px 16px; }"))
            : lookSheet(QStringLiteral(
                "QPushButton { background: %dashboard.ink%; color: white; border-radius: 14px; padding: 8px 16px; }")));
    // Connected once and reading m_action at click time, so setAction can swap the action without
    // reconnecting.
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action)
            m_action();
    });
    // Runs through setAction so that a button built without an action starts out disabled and
    // faded.
    setAction(std::move(action));
}

// Replaces the action. An empty function is the way to switch the button off: enabled state and
// fading both follow from it, so callers need not set either.
void JourneyNavButton::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    // A disabled button takes no clicks or keys.
    setEnabled(bool(m_action));
    if (m_action) {
        // The widget owns its effect: passing null deletes the fading one and restores full
        // opacity, and installing a new one deletes the one before. Repeated calls therefore do
        // not pile up effects.
        setGraphicsEffect(nullptr);
    } else {
        auto *faded = new QGraphicsOpacityEffect(this);
        faded->setOpacity(0.45);
        setGraphicsEffect(faded);
    }
}

void JourneyNavButton::setLabel(const QString &label)
{
    setText(label);
}

// --- confirmation ---------------------------------------------------------------------------------

JourneyConfirmDialog::JourneyConfirmDialog(QWidget *parent, const QString &title, const QString &text,
                                           const QString &cancelLabel, const QString &confirmLabel,
                                           bool dismissibleOutside)
    : QDialog(parent ? parent->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
    , m_card(new QFrame(this))
    , m_dismissibleOutside(dismissibleOutside)
{
    setObjectName(QStringLiteral("journeyConfirmDialog"));
    // The dialog deletes itself once closed, so it must be created with new and its pointer not
    // used after it finishes.
    setAttribute(Qt::WA_DeleteOnClose);
    // Lets the scrim from paintEvent show the window behind it; without this the area around the
    // card would be opaque.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowTitle(title);
    m_card->setObjectName(QStringLiteral("dialogCard"));
    m_card->setStyleSheet(QStringLiteral("QFrame#dialogCard { background: white; border-radius: 18px; }"));
    // resizeEvent reads this limit back as the card's greatest width.
    m_card->setMaximumWidth(520);
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(22, 20, 22, 18);
    column->setSpacing(12);
    auto *heading = new QLabel(title, m_card);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    QFont font = heading->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    heading->setFont(font);
    auto *body = new QLabel(text, m_card);
    body->setObjectName(QStringLiteral("dialogText"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    auto *buttons = new QHBoxLayout();
    auto *cancel = new QPushButton(cancelLabel, m_card);
    cancel->setObjectName(QStringLiteral("dialogCancel"));
    auto *confirm = new QPushButton(confirmLabel, m_card);
    confirm->setObjectName(QStringLiteral("dialogConfirm"));
    confirm->setStyleSheet(lookSheet(QStringLiteral(
        "QPushButton { background: %dashboard.ink%; color: white; border-radius: 10px; padding: 8px 16px; }")));
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addWidget(heading);
    column->addWidget(body);
    column->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
    // Covers the parent window's area exactly, in screen coordinates because the dialog is a
    // window of its own. That makes the scrim dim the whole parent and turns a press beside the
    // card into a press on this dialog. Without a parent a fixed size is used.
    if (parentWidget())
        setGeometry(QRect(parentWidget()->mapToGlobal(QPoint(0, 0)), parentWidget()->size()));
    else
        resize(560, 360);
}

// Centres the card by hand, since the dialog itself has no layout.
void JourneyConfirmDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Leaves 24 px on each side, within 200 and the card's maximum of 520. A dialog 560 wide gives
    // 512 at x = 24, one 1200 wide gives 520 at x = 340, and one 220 wide gives 200 at x = 10.
    const int cardWidth = std::min(m_card->maximumWidth(), std::max(width() - 48, 200));
    // The wrapped labels make the height depend on the width, so it is asked for the width just
    // chosen. A result of zero or less means there is no such dependency, and the size hint is
    // used instead.
    const int forWidth = m_card->heightForWidth(cardWidth);
    const int cardHeight = forWidth > 0 ? forWidth : m_card->sizeHint().height();
    m_card->setGeometry((width() - cardWidth) / 2, (height() - cardHeight) / 2, cardWidth, cardHeight);
}

void JourneyConfirmDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor::fromRgba(DashboardColour::dialogScrim));
}

void JourneyConfirmDialog::mousePressEvent(QMouseEvent *event)
{
    // The card's geometry and the event position are both in the dialog's coordinates, so they
    // compare directly. A dismissal counts as cancel and ends with the same Rejected code.
    if (m_dismissibleOutside && !m_card->geometry().contains(event->position().toPoint()))
        reject();
    else
        QDialog::mousePressEvent(event);
}

// --- dialogs and help ----------------------------------------------------------------------------

QCoro::Task<int> runEvaluationDialog(QDialog *dialog)
{
    // A shared handle: both lambdas and this coroutine hold copies that refer to one result, so it
    // outlives the dialog.
    SharedResult<int> result;
    QObject::connect(dialog, &QDialog::finished, dialog, [result](int code) mutable { result.complete(code); });
    // Covers a dialog deleted without finishing, for instance along with its parent; otherwise the
    // awaiting caller would never resume. For a dialog that deletes itself on close, finished
    // comes first with the real code and this follows.
    QObject::connect(dialog, &QObject::destroyed, dialog, [result]() mutable { result.complete(int(QDialog::Rejected)); });
    dialog->setWindowModality(Qt::WindowModal);
    // Returns at once, so both connections have to be in place before it. The dialog is not
    // touched after the wait, as it may be gone by then.
    dialog->open();
    co_return co_await result;
}

// The strings are taken by value so that the coroutine owns them whatever becomes of the caller's.
// `parent` is used only before the wait and may be null, which gives a dialog without a parent.
QCoro::Task<> showEvaluationJourneyTip(QWidget *parent, QString title, QString text, QString close)
{
    auto *dialog = new QDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("evaluationJourneyTip"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    auto *column = new QVBoxLayout(dialog);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("tipTitle"));
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    auto *body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("tipText"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    auto *buttons = new QDialogButtonBox(dialog);
    QPushButton *closing = buttons->addButton(close, QDialogButtonBox::AcceptRole);
    closing->setObjectName(QStringLiteral("tipClose"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    column->addWidget(heading);
    column->addWidget(body);
    column->addWidget(buttons);
    // The result code is dropped: closing a tip means the same whichever way it happens.
    co_await runEvaluationDialog(dialog);
}

QList<YarlaScreenHelpAction> evaluationJourneyHelpActions(QWidget *context, const KestrovaCopy &copy)
{
    // The entries may outlive `context`; the guarded pointer then turns null, and the tip opens
    // without a parent instead of using a dead widget.
    const QPointer<QWidget> fallback(context);
    QList<YarlaScreenHelpAction> actions;
    // Texts are looked up now and copied into the closures, so `copy` need not live on. After a
    // change of language the list has to be built again.
    const QString close = copy.text(QStringLiteral("evaluation.tipClose"));
    for (const JourneyTip &tip : kJourneyTips) {
        const QString title = copy.text(QString::fromLatin1(tip.title));
        const QString text = copy.text(QString::fromLatin1(tip.tip));
        actions.append(YarlaScreenHelpAction{
            title,
            copy.text(QString::fromLatin1(tip.description)),
            QIcon(),
            [fallback, title, text, close](QWidget *viewContext) {
                // The view passed at the time of the tap is preferred as parent; `context` serves
                // only when that is null.
                return showEvaluationJourneyTip(viewContext ? viewContext : fallback.data(), title, text, close);
            },
            {},
        });
    }
    return actions;
}

YarlaAssistantOverlay *evaluationJourneyAssistant(QWidget *journeyView, QList<YarlaScreenHelpAction> actions,
                                                  QWidget *parent, QWidget *slot, const KestrovaCopy &copy)
{
    YarlaButtonOffsets offsets;
    offsets.slot = slot;
    offsets.right = 20;
    // The distance from the bottom grows with the text size: 96 fixed plus 40 scaled, so 136 at
    // factor 1 and 156 at 1.5. The factor is computed once here, for `parent` or, without one, for
    // the journey view.
    offsets.bottom = 96 + int(std::lround(40 * textScaleFactor(parent ? parent : journeyView)));
    return new YarlaAssistantOverlay(
        journeyView,
        YarlaAreaSummary{copy.text(QStringLiteral("evaluation.helpTitle")), copy.text(QStringLiteral("evaluation.helpSummary")),
                         QIcon(), std::nullopt},
        copy.text(QStringLiteral("evaluation.helpIntro")),
        std::move(actions), offsets, parent);
}
