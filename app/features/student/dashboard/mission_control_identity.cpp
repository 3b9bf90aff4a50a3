/*
 * Draws the learner's avatar, name and earned Revez as two halves, side by side or stacked by
 * width. The constructor builds the fixed frame once, fills in the learner through setStudent(),
 * then watches the wallet under the learner's key. Each change of the wallet runs drawRevez(),
 * which builds a whole new Revez part and swaps it for the old one; the rest of the widget stays.
 * The watch is set up once in the constructor, so setStudent() changes the name and avatar but not
 * whose wallet is shown.
 */
#include "features/student/dashboard/mission_control_identity.h"

#include "features/arcade/hub/revez/revez_amount.h"
#include "features/arcade/hub/revez/rewards_display_loader.h"
#include "features/players/identity/player_avatar.h"
#include "core/utils/json_read.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QResizeEvent>
#include <QToolButton>

namespace {

// The first field that is present and not null wins, in the order listed: a null slug with
// student_slug "ab" and a number gives "ab". Presence decides, not content, so an empty slug also
// ends the search. With none of the three the key is a null string.
QString mciKey(const QVariantMap &student)
{
    for (const char *field : {"slug", "student_slug", "studentNumber"}) {
        const QVariant value = student.value(QString::fromLatin1(field));
        if (value.isValid() && !value.isNull())
            return textOf(value);
    }
    return QString();
}

// Keeps "no value" apart from "empty text": a missing or null field gives nullopt, an empty one an
// empty string.
std::optional<QString> mciText(const QVariantMap &student, const char *field)
{
    const QVariant value = student.value(QString::fromLatin1(field));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return textOf(value);
}

QLabel *mciLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Plain text keeps a name that contains markup characters from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Two decorative rings behind the avatar.
class MciRings : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The pen is 2 wide and centred on its path, so the inset keeps the stroke inside the
        // widget. At 102 square the outer ring's path runs from 2 to 100 and the inner one's from
        // 8 to 94, which leaves room for the avatar from 12 to 90.
        const QRectF outer = QRectF(rect()).adjusted(2, 2, -2, -2);
        painter.setPen(QPen(QColor::fromRgba(DashboardColour::identityRingOuter), 2));
        painter.drawEllipse(outer);
        painter.setPen(QPen(QColor::fromRgba(DashboardColour::identityRingInner), 2));
        painter.drawEllipse(outer.adjusted(6, 6, -6, -6));
    }
};

} // namespace

MissionControlIdentity::MissionControlIdentity(const QVariantMap &student, std::function<void()> onEditAvatar, QWidget *parent)
    : QWidget(parent), m_student(student)
{
    setObjectName(QStringLiteral("mission-control-identity"));
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(16);

    m_who = new QWidget(this);
    auto *whoRow = new QHBoxLayout(m_who);
    whoRow->setContentsMargins(0, 0, 0, 0);
    whoRow->setSpacing(14);
    auto *rings = new MciRings(m_who);
    rings->setFixedSize(102, 102);
    m_avatar = new PlayerAvatar(mciKey(student), mciText(student, "avatar"), mciText(student, "name").value_or(QString()), 78,
                                rings);
    // Centred by hand, as the rings have no layout: (102 - 78) / 2 = 12. A new avatar size needs
    // the ring size and the button's place changed with it.
    m_avatar->setGeometry(12, 12, 78, 78);
    // Created after the avatar, so it is stacked above it where the two overlap at the lower
    // right.
    m_edit = new QToolButton(rings);
    m_edit->setObjectName(QStringLiteral("edit-avatar"));
    m_edit->setText(QStringLiteral("✎"));
    m_edit->setToolTip(QStringLiteral("Edit avatar"));
    m_edit->setGeometry(74, 74, 26, 26);
    m_edit->setStyleSheet(QStringLiteral("QToolButton { border-radius: 13px; background: palette(highlight); "
                                         "color: palette(highlighted-text); }"));
    // The callback may be empty; calling an empty std::function would throw.
    connect(m_edit, &QToolButton::clicked, this, [onEditAvatar] {
        if (onEditAvatar)
            onEditAvatar();
    });
    whoRow->addWidget(rings);
    m_name = mciLabel(QString(), m_who);
    m_name->setObjectName(QStringLiteral("identity-name"));
    QFont nameFont = m_name->font();
    nameFont.setBold(true);
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.4);
    m_name->setFont(nameFont);
    whoRow->addWidget(m_name, 1);
    m_layout->addWidget(m_who, 1);

    m_divider = new QFrame(this);
    m_divider->setFrameShape(QFrame::VLine);
    m_divider->setFrameShadow(QFrame::Plain);
    m_layout->addWidget(m_divider);

    // The holder keeps its place in the row while drawRevez() replaces what is inside it.
    m_revezHolder = new QWidget(this);
    auto *revezLayout = new QVBoxLayout(m_revezHolder);
    revezLayout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(m_revezHolder, 1);

    // The order matters from here: setStudent() writes to the label and avatar made above, and
    // drawRevez() reads m_wallet, so the watch must come first. The direct call draws the wallet
    // as it stands now, without waiting for a change.
    setStudent(student);
    m_wallet = studentRevezWalletProvider().watch(mciKey(student));
    connect(m_wallet.get(), &AutoDisposeEntryBase::changed, this, &MissionControlIdentity::drawRevez);
    drawRevez();
    arrange();
}

MissionControlIdentity::~MissionControlIdentity() = default;

void MissionControlIdentity::setStudent(const QVariantMap &student)
{
    m_student = student;
    const std::optional<QString> name = mciText(student, "name");
    // A missing and an empty name both show "Student", while the avatar is given the real,
    // possibly empty, name.
    m_name->setText(name && !name->isEmpty() ? *name : QStringLiteral("Student"));
    m_avatar->setAvatar(mciText(student, "avatar"));
    m_avatar->setName(name.value_or(QString()));
}

void MissionControlIdentity::drawRevez()
{
    const AsyncValue<RevezWallet> &value = m_wallet->value();
    QWidget *next = new QWidget(m_revezHolder);
    next->setObjectName(QStringLiteral("identity-revez"));
    auto *column = new QVBoxLayout(next);
    column->setContentsMargins(0, 0, 0, 0);
    // A wallet at hand is drawn before an error is looked at; the spinner is left for a value that
    // has neither.
    if (const RevezWallet *wallet = value.valueOrNull()) {
        auto *caption = mciLabel(QStringLiteral("REVEZ EARNED"), next);
        QFont captionFont = caption->font();
        captionFont.setBold(true);
        captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        caption->setFont(captionFont);
        column->addWidget(caption);
        // Units are thousandths of a Revez, so a legacy total of 12 becomes 12000. The legacy
        // figure counts only when the units are absent; units of 0 are used as they are.
        const qint64 earned = wallet->earnedRevezUnits.value_or(wallet->legacyEarned * 1000);
        auto *amount = new RevezAmount(earned, 25, wallet->unavailable, next);
        // The card follows the dashboard's theme, light ones included, where the arcade's gold
        // amount cannot be read: the amount takes the card's own text colour.
        amount->amountLabel()->setPalette(QPalette());
        column->addWidget(amount);
        QString status;
        // Tested first, so an unavailable wallet asks to connect even when it has a reward
        // account.
        if (wallet->unavailable)
            status = QStringLiteral("Connect to refresh your new rewards account");
        else if (wallet->rewardAccount)
            status = RevezWallet::formatUnits(wallet->balanceUnits()) + QStringLiteral(" balance · Store preview");
        else
            status = wallet->formattedBalance() + QStringLiteral(" available to spend");
        auto *statusLine = mciLabel(status, next);
        statusLine->setObjectName(QStringLiteral("identity-revez-status"));
        column->addWidget(statusLine);
    } else if (value.hasError()) {
        column->addWidget(mciLabel(QStringLiteral("Revez unavailable"), next));
    } else {
        auto *spinner = new QProgressBar(next);
        // An empty range turns the bar into Qt's busy indicator.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(20, 20);
        column->addWidget(spinner);
    }
    // The old part goes only after the new one is complete. It is hidden at once because
    // deleteLater() waits for the event loop, and both would show until then. A pointer taken from
    // revezPart() is therefore good only until the next drawing.
    if (m_revez) {
        m_revez->hide();
        m_revez->deleteLater();
    }
    m_revez = next;
    m_revezHolder->layout()->addWidget(next);
}

void MissionControlIdentity::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void MissionControlIdentity::arrange()
{
    const bool stacked = width() < kRowWidth;
    // Most resizes stay on one side of the limit and stop here without touching the layout. Going
    // from 560 to 559 passes this test, stacks the halves and hides the divider, a vertical line
    // with no use between rows.
    if (stacked == m_stacked && m_layout->direction() == (stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight))
        return;
    m_stacked = stacked;
    m_layout->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_divider->setVisible(!stacked);
}

#include "moc_mission_control_identity.cpp"
