/*
 * Lays one child's ready-made views out in two columns inside a scrolling shell, and replaces that
 * whole shell with a single line once the session revision moves on. The constructor does the
 * layout and notes which headings carry translatable words; retranslate() then sets those words,
 * at first and after each language change. The revision taken at construction is the yardstick for
 * the account change, and the swap happens at most once and is not undone.
 */
#include "features/family/hub/parent_child_overview.h"

#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "features/family/kid_space/learning_world_portal.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_shell.h"
#include "kit/zori/zori_views.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/family/family_colours.h"
#include "kit/ui/language_reread.h"

#include <QEvent>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

const QString ParentChildOverview::kAccountChanged = QStringLiteral("Your account changed. Reopen your player’s card.");

namespace {
// These English texts are also the keys FamilyCopy is asked with, so changing one here changes the
// lookup too.
const QString kOverviewPlay = QStringLiteral("Play as kid");
const QString kOverviewPlayLine = QStringLiteral("Their own Kid Mode. Return with Parent Mode.");
const QString kOverviewRightNow = QStringLiteral("Right now");
const QString kOverviewMyTeam = QStringLiteral("My Team");
const QString kOverviewOptions = QStringLiteral("Profile & options");
} // namespace

namespace {
// Makes a column without margins and hands its layout back through `layout`, since the callers
// need both: the widget for the page, the layout to fill.
QWidget *overviewColumn(QWidget *parent, QVBoxLayout **layout)
{
    auto *column = new QWidget(parent);
    auto *box = new QVBoxLayout(column);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(12);
    *layout = box;
    return column;
}

// Puts the heading and the views one after another in the column; the layout makes the column's
// widget their parent. The section is returned so that its heading can be kept for retranslate().
ZoriSection *addOverviewSection(QVBoxLayout *column, QWidget *parent, const QString &title, const QList<QWidget *> &views)
{
    auto *section = new ZoriSection(title, QString(), {}, parent);
    column->addWidget(section);
    for (QWidget *view : views)
        column->addWidget(view);
    return section;
}
} // namespace

ZoriShell *ParentChildOverview::shell() const
{
    return m_shell;
}

ParentChildOverview::ParentChildOverview(ParentChildOverviewInputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_revision(SessionScopeChanges::revision())
    , m_root(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("ParentChildOverview"));
    m_root->setContentsMargins(0, 0, 0, 0);

    auto *content = new QWidget;
    auto *frame = new QVBoxLayout(content);
    frame->setContentsMargins(kInset, kInset, kInset, kInset);

    QVBoxLayout *left = nullptr;
    QWidget *leftColumn = overviewColumn(content, &left);
    left->addWidget(new FamilyIdentity(inputs.name, inputs.portrait, inputs.subtitle, leftColumn));
    if (inputs.wallet)
        left->addWidget(inputs.wallet);
    left->addSpacing(12);
    m_playAsKid = new FamilyActionCard(kOverviewPlay, kOverviewPlayLine, zoriIcon(QStringLiteral("play")),
                                       inputs.onPlayAsKid, QColor::fromRgba(FamilyColour::primary), leftColumn);
    m_playAsKid->setObjectName(QStringLiteral("overview-play-as-kid"));
    left->addWidget(m_playAsKid);
    // Only headings with translatable words go into m_headings, paired with their English key. The
    // two product names on this page are left out and stay the same in every language.
    if (!inputs.rightNow.isEmpty())
        m_headings.append({addOverviewSection(left, leftColumn, kOverviewRightNow, inputs.rightNow)->heading(), kOverviewRightNow});
    if (!inputs.worlds.isEmpty())
    {
        left->addWidget(new ZoriSection(QStringLiteral("Vuvivovo Dereds"), QString(), {}, leftColumn));
        left->addWidget(new LearningWorldBubbles(inputs.worlds, leftColumn));
    }
    left->addStretch(1);

    QVBoxLayout *right = nullptr;
    QWidget *rightColumn = overviewColumn(content, &right);
    addOverviewSection(right, rightColumn, QStringLiteral("Kestrova"), inputs.practiceCards);
    // This heading stands even with an empty list, unlike the options below, whose heading needs
    // at least one card.
    m_headings.append({addOverviewSection(right, rightColumn, kOverviewMyTeam, inputs.teamActions)->heading(), kOverviewMyTeam});
    if (!inputs.optionCards.isEmpty())
        m_headings.append({addOverviewSection(right, rightColumn, kOverviewOptions, inputs.optionCards)->heading(), kOverviewOptions});
    right->addStretch(1);

    frame->addWidget(new DesktopColumns(leftColumn, rightColumn, {1, 2}, content));
    frame->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("overview-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, content);

    ZoriShell::Options options;
    options.maxWidth = kWideWidth;
    m_shell = new ZoriShell(inputs.name, scroll, options, this);
    m_root->addWidget(m_shell);

    // A signal that leaves the number as it was does nothing, and after the first real change
    // m_changed keeps further ones from building the line again.
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this, [this] {
        if (!m_changed && SessionScopeChanges::revision() != m_revision)
            showAccountChanged();
    });
    retranslate();
    // A change of language, of parent or a first showing under another language: the texts are read again.
    LanguageReread::watch(this, [this] { retranslate(); });
}

void ParentChildOverview::retranslate()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    // The card and the headings go with the old shell, while a language change can still arrive
    // here. The guarded pointers are then null and are skipped.
    if (m_playAsKid)
        m_playAsKid->setTexts(copy.text(kOverviewPlay), copy.text(kOverviewPlayLine));
    for (const auto &[heading, english] : std::as_const(m_headings))
    {
        if (heading)
            heading->setText(copy.text(english));
    }
}

void ParentChildOverview::showAccountChanged()
{
    // Set before the swap, so the revision handler and accountChanged() already see the page as
    // closed.
    m_changed = true;
    if (m_shell)
    {
        // Out of the widget tree at once: nothing of the old child stays reachable.
        m_root->removeWidget(m_shell);
        m_shell->hide();
        m_shell->setParent(nullptr);
        // Destroyed from the event loop rather than here, so a handler of a widget inside the old
        // shell can still return.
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
    m_shell = new ZoriShell(QStringLiteral("Your team"), body, options, this);
    m_root->addWidget(m_shell);
    // The page may already be on screen, and a child added to a visible parent needs its own
    // show().
    m_shell->show();
}

#include "moc_parent_child_overview.cpp"
