/*
 * Builds a parent's page about one child: two columns inside a scroll area inside a shell. The
 * caller hands over finished cards and actions, and the constructor arranges them once, leaving
 * out some sections that have nothing to show. The session revision is stored at construction.
 * When a signal brings a different one, the whole shell is replaced by a single line of text, and
 * m_changed makes that step happen once.
 */
#include "features/family/presentation/parent_child_overview.h"

#include "features/family/presentation/kit/family_v3_copy.h"
#include "features/family/presentation/kit/family_views.h"
#include "features/family/presentation/learning_world_portal.h"
#include "features/family/zori/zori_icons.h"
#include "features/family/zori/zori_shell.h"
#include "features/family/zori/zori_views.h"
#include "session/session_scope_changes.h"
#include "ui/plain_label.h"
#include "ui/see_through_page.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

const QString ParentChildOverview::kAccountChanged = QStringLiteral("Your account changed. Reopen your player’s card.");

namespace {
// Returns the column widget and passes its layout back through the pointer, so the caller can add
// rows without casting layout().
QWidget *overviewColumn(QWidget *parent, QVBoxLayout **layout)
{
    auto *column = new QWidget(parent);
    auto *box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(12);
    *layout = box;
    return column;
}

// Adding a view to the layout also makes it a child of the column's widget, so the page owns the
// cards from then on. The heading is added even for an empty list; callers that want no bare
// heading test the list first.
void addOverviewSection(QVBoxLayout *column, QWidget *parent, const QString &title, const QList<QWidget *> &views)
{
    column->addWidget(new ZoriSection(title, QString(), {}, parent));
    for (QWidget *view : views)
        column->addWidget(view);
}
} // namespace

ParentChildOverview::ParentChildOverview(ParentChildOverviewInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_revision(SessionScopeChanges::revision())
    , m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("ParentChildOverview"));
    m_root->setContentsMargins(0, 0, 0, 0);
    const FamilyV3Copy copy = FamilyV3Copy::of(this);

    auto *content = new QWidget;
    auto *frame = new QVBoxLayout(content);
    frame->setContentsMargins(kInset, kInset, kInset, kInset);

    QVBoxLayout *left = nullptr;
    QWidget *leftColumn = overviewColumn(content, &left);
    left->addWidget(new FamilyIdentity(inputs.name, inputs.portrait, inputs.subtitle, leftColumn));
    // The wallet is optional; a null pointer leaves no gap of its own in the column.
    if (inputs.wallet)
        left->addWidget(inputs.wallet);
    left->addSpacing(12);
    auto *play = new FamilyActionCard(copy.text(QStringLiteral("Play as kid")),
                                      copy.text(QStringLiteral("Their own Kid Mode. Return with Parent Mode.")),
                                      zoriIcon(QStringLiteral("play")), inputs.onPlayAsKid, QColor(0x65, 0x50, 0xA1), leftColumn);
    play->setObjectName(QStringLiteral("overview-play-as-kid"));
    left->addWidget(play);
    if (!inputs.rightNow.isEmpty())
        addOverviewSection(left, leftColumn, copy.text(QStringLiteral("Right now")), inputs.rightNow);
    if (!inputs.worlds.isEmpty())
    {
        left->addWidget(new ZoriSection(QStringLiteral("Vuvivovo Dereds"), QString(), {}, leftColumn));
        left->addWidget(new LearningWorldBubbles(inputs.worlds, leftColumn));
    }
    // The stretch takes the spare height, which keeps the cards at the top when the other column
    // is longer.
    left->addStretch(1);

    QVBoxLayout *right = nullptr;
    QWidget *rightColumn = overviewColumn(content, &right);
    // These two sections keep their headings even without cards, unlike "Right now" and "Profile &
    // options".
    addOverviewSection(right, rightColumn, QStringLiteral("Kestrova"), inputs.practiceCards);
    addOverviewSection(right, rightColumn, copy.text(QStringLiteral("My Team")), inputs.teamActions);
    if (!inputs.optionCards.isEmpty())
        addOverviewSection(right, rightColumn, copy.text(QStringLiteral("Profile & options")), inputs.optionCards);
    right->addStretch(1);

    frame->addWidget(new DesktopColumns(leftColumn, rightColumn, {1, 2}, content));
    frame->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("overview-scroll"));
    // Lets the content follow the width of the viewport; otherwise it would keep its own size when
    // the window changes.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, content);

    ZoriShell::Options options;
    options.maxWidth = kWideWidth;
    // Kept in a member because showAccountChanged has to take out exactly this widget.
    m_shell = new ZoriShell(inputs.name, scroll, options, this);
    m_root->addWidget(m_shell);

    // With this as context the connection ends with the page. A signal that leaves the revision
    // equal to the stored one is ignored, and so is any signal after the message is up.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        if (!m_changed && SessionScopeChanges::revision() != m_revision)
            showAccountChanged();
    });
}

void ParentChildOverview::showAccountChanged()
{
    // Set first, so a further revision signal cannot start a second replacement.
    m_changed = true;
    if (m_shell)
    {
        // Out of the widget tree at once: nothing of the old child stays reachable.
        m_root->removeWidget(m_shell);
        m_shell->hide();
        m_shell->setParent(nullptr);
        // Deletion waits for the event loop, because the change may have been set off from a
        // handler of a widget inside this shell, whose code is then still running.
        m_shell->deleteLater();
    }
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->addStretch(1);
    QLabel *line = plainLabel(kAccountChanged, body, QStringLiteral("overview-account-changed"));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    column->addWidget(line);
    column->addStretch(1);
    ZoriShell::Options options;
    options.maxWidth = 980;
    // The member now points to the new shell and no longer to the one awaiting deletion.
    m_shell = new ZoriShell(QStringLiteral("Your team"), body, options, this);
    m_root->addWidget(m_shell);
    // A child created under a parent that is already visible starts hidden, so it is shown
    // explicitly.
    m_shell->show();
}

#include "moc_parent_child_overview.cpp"
