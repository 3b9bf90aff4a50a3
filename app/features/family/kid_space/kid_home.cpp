/*
 * Builds one widget tree for the child's start page and swaps it when the surroundings change.
 * arrange() reads the desktop workspace, the compact height and the language; when one differs
 * from what it remembered, it discards the old tree and has desktop() or oneColumn() build another
 * from the stored inputs. Both builders share the hero, grade and wallet pieces and pass the
 * owner's actions on to the cards or bubbles. The constructor builds a first tree, and from the
 * first show on, changes of the window lead back to arrange().
 */
#include "features/family/kid_space/kid_home.h"

#include "features/family/kid_space/kid_space_hero.h"
#include "kit/family/family_look.h"
#include "kit/family/family_picture.h"
#include "kit/family/family_copy.h"
#include "kit/family/family_views.h"
#include "kit/zori/zori_icons.h"
#include "features/family/public/parent_dashboard/school_grade_label.h"
#include "kit/ui/desktop_workspace.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/plain_label.h"
#include "kit/zori/zori_colours.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// One accent per way, shared by the desktop cards and the bubbles, so a way keeps its colour when
// the arrangement changes. The fourth serves the schedule and the worlds alike, as one takes the
// other's place.
constexpr QRgb khPlayAccent = ZoriColour::learning;
constexpr QRgb khMissionsAccent = ZoriColour::child;
constexpr QRgb khRewardsAccent = ZoriColour::rewards;
constexpr QRgb khFourthAccent = ZoriColour::accent;

QLabel *khLine(const QString &text, const QString &name, const QFont &font, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, name);
    label->setFont(font);
    return label;
}
} // namespace

KidHome::KidHome(KidHomeInputs inputs, QWidget *parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("KidHome"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // Forced, so that the first build does not hang on a comparison with the members' start
    // values.
    arrange(true);
    // Texts are fixed when a tree is built, so a new language needs a rebuild; arrange() notices
    // it by the stored language.
    LanguageReread::watch(this, [this] { arrange(false); });
}

// The suffix test includes the space and minds the case. On a compact height "2 ready" stays as it
// is, while "All done" gives way to the short text; otherwise both come back unchanged.
QString KidHome::missionsSubtitle(const QString &status, bool compact, const FamilyCopy &copy)
{
    if (!compact || status.endsWith(QStringLiteral(" ready")))
        return status;
    return copy.text(QStringLiteral("Things to do"));
}

void KidHome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Watching waits for the first show because the watcher is tied to whatever window() is at
    // that moment, and a page may be built before it is placed in its final window. The flag keeps
    // later shows from adding further watchers.
    if (!m_watching) {
        m_watching = true;
        const QPointer<KidHome> self(this);
        KidWindowMeasures::watch(this, [self] {
            if (self)
                self->arrange(false);
        });
    }
    // Catches what changed while the page was hidden, or between construction and its placing in a
    // window.
    arrange(false);
}


// Without force it rebuilds only on a real difference, so it may be called for every resize step:
// with the limit at 720, going from 800 to 760 high keeps the tree, going on to 700 replaces it.
void KidHome::arrange(bool force)
{
    const bool desktop = desktopWorkspaceAvailable(this);
    const bool compact = KidWindowMeasures::compactHeight(this);
    const QString language = KestrovaCopy::of(this).language();
    if (!force && desktop == m_desktop && compact == m_compact && language == m_language)
        return;
    // Stored before the build, because oneColumn() reads m_compact to place the wallet and word
    // the missions bubble.
    m_desktop = desktop;
    m_compact = compact;
    m_language = language;
    if (m_content) {
        // Hidden at once so that the layout gives it no more room, but deleted later, as the call
        // may come from an event still passing through the old tree. Until then its cards or
        // bubbles remain children here, under the same object names as their replacements.
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = desktop ? this->desktop(this) : oneColumn(this);
    m_layout->addWidget(m_content);
    // Shown and placed at once, not on the next turn of the event loop.
    if (isVisible()) {
        m_content->show();
        m_layout->activate();
    }
}

QWidget *KidHome::hero(QWidget *parent) const
{
    return new KidSpaceHero(m_inputs.name, m_inputs.avatar, m_inputs.wallet, m_inputs.onHero, parent);
}

// Returns null when there is no grade or no label for it, and the callers then add no row. The
// test is on the optional, not the number, so grade 0 still gets its line.
QWidget *KidHome::gradeLine(QWidget *parent) const
{
    const std::optional<QString> grade = m_inputs.grade ? schoolGradeLabel(*m_inputs.grade) : std::nullopt;
    if (!grade)
        return nullptr;
    const FamilyTheme theme = FamilyLook::theme();
    return khLine(*grade, QStringLiteral("kid-grade"), theme.font(theme.bodyMedium, QFont::DemiBold), parent);
}

QWidget *KidHome::wallet(QWidget *parent) const
{
    KidWallet::Options options;
    options.xp = m_inputs.xp;
    options.revez = m_inputs.revez;
    options.saved = m_inputs.saved;
    // The card's own compact form, used in both arrangements; it does not depend on m_compact.
    options.compact = true;
    options.onTap = m_inputs.onRewards;
    return new KidWallet(options, parent);
}

// The window's compact height changes nothing here: the wallet stays on the left and the missions
// card carries the full status.
QWidget *KidHome::desktop(QWidget *parent)
{
    const KestrovaCopy copy = KestrovaCopy::of(this);
    const FamilyCopy family = FamilyCopy::of(this);
    const FamilyTheme theme = FamilyLook::theme();

    auto *left = new QWidget(parent);
    auto *leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(16);
    leftColumn->addWidget(hero(left));
    if (QWidget *grade = gradeLine(left))
        leftColumn->addWidget(grade);
    leftColumn->addWidget(wallet(left));
    // Takes up the spare height so that the pieces stay together at the top; the right column does
    // the same.
    leftColumn->addStretch(1);

    auto *right = new QWidget(parent);
    auto *rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(8);
    rightColumn->addWidget(khLine(copy.text(QStringLiteral("kid.chooseAdventure")), QStringLiteral("kid-choose-adventure"),
                                  theme.font(theme.headlineMedium, QFont::Black), right));
    rightColumn->addWidget(khLine(m_inputs.status, QStringLiteral("kid-status"), theme.font(theme.bodyLarge), right));
    const auto card = [&](const QString &key, const QString &title, const QString &subtitle, const QString &icon,
                          const FamilyAction &action, QRgb accent) {
        auto *view = new FamilyActionCard(title, subtitle, zoriIcon(icon), action, QColor::fromRgb(accent));
        view->setObjectName(key);
        return static_cast<QWidget *>(view);
    };
    QList<QWidget *> cards{
        card(QStringLiteral("kid-play"), copy.text(QStringLiteral("play")), copy.text(QStringLiteral("kid.games")),
             QStringLiteral("game_controller"), m_inputs.onPlay, khPlayAccent),
        card(QStringLiteral("kid-do"), copy.text(QStringLiteral("missions")), m_inputs.status, QStringLiteral("rocket_launch"),
             m_inputs.onMissions, khMissionsAccent),
        card(QStringLiteral("kid-rewards"), copy.text(QStringLiteral("rewards")), family.text(QStringLiteral("Revez & XP discoveries")),
             QStringLiteral("gift"), m_inputs.onRewards, khRewardsAccent),
    };
    // The presence of the action alone decides the fourth card. With a calendar action, onWorlds
    // is not offered at all; oneColumn() follows the same rule.
    if (m_inputs.onCalendar)
        cards << card(QStringLiteral("kid-calendar"), copy.text(QStringLiteral("schedule")), copy.text(QStringLiteral("kid.upcoming")),
                      QStringLiteral("calendar"), m_inputs.onCalendar, khFourthAccent);
    else
        cards << card(QStringLiteral("kid-worlds"), copy.text(QStringLiteral("worlds")), copy.text(QStringLiteral("kid.discoveries")),
                      QStringLiteral("globe"), m_inputs.onWorlds, khFourthAccent);
    rightColumn->addWidget(new DesktopActionGrid(cards, right));
    rightColumn->addStretch(1);

    auto *columns = new DesktopColumns(left, right, {1, 2}, parent);
    columns->setObjectName(QStringLiteral("kid-home-desktop"));
    return columns;
}

// Uses the same object names for the four ways as desktop(), but puts the rewards last, after the
// schedule or worlds.
QWidget *KidHome::oneColumn(QWidget *parent)
{
    const KestrovaCopy copy = KestrovaCopy::of(this);
    const FamilyCopy family = FamilyCopy::of(this);
    auto *page = new QWidget(parent);
    page->setObjectName(QStringLiteral("kid-home-column"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(hero(page));
    if (QWidget *grade = gradeLine(page))
        column->addWidget(grade);
    // The wallet is added exactly once: here at normal height, or after the bubbles on a compact
    // one, which leaves the ways on higher up the page.
    if (!m_compact)
        column->addWidget(wallet(page));

    const auto bubble = [&](const QString &key, const QString &title, const QString &subtitle, const QString &icon,
                            const FamilyAction &action, QRgb accent, int size) {
        FamilyBubble::Options options;
        options.subtitle = subtitle;
        options.onTap = action;
        options.accent = QColor::fromRgb(accent);
        options.size = size;
        auto *view = new FamilyBubble(title, zoriIcon(icon), options);
        view->setObjectName(key);
        return static_cast<QWidget *>(view);
    };
    // Missions gets the larger bubble, 108 against 88 for the others, and is the one whose
    // subtitle is shortened on a compact height.
    QList<QWidget *> bubbles{
        bubble(QStringLiteral("kid-play"), copy.text(QStringLiteral("play")), copy.text(QStringLiteral("kid.games")),
               QStringLiteral("game_controller"), m_inputs.onPlay, khPlayAccent, 88),
        bubble(QStringLiteral("kid-do"), copy.text(QStringLiteral("missions")), missionsSubtitle(m_inputs.status, m_compact, family),
               QStringLiteral("play"), m_inputs.onMissions, khMissionsAccent, 108),
    };
    if (m_inputs.onCalendar)
        bubbles << bubble(QStringLiteral("kid-calendar"), family.text(QStringLiteral("Schedule")),
                          family.text(QStringLiteral("My plans & lessons")), QStringLiteral("calendar"), m_inputs.onCalendar,
                          khFourthAccent, 88);
    else
        bubbles << bubble(QStringLiteral("kid-worlds"), copy.text(QStringLiteral("worlds")), copy.text(QStringLiteral("kid.worlds")),
                          QStringLiteral("globe"), m_inputs.onWorlds, khFourthAccent, 88);
    bubbles << bubble(QStringLiteral("kid-rewards"), copy.text(QStringLiteral("rewards")),
                      family.text(QStringLiteral("Revez & XP discoveries")), QStringLiteral("gift"), m_inputs.onRewards,
                      khRewardsAccent, 88);
    auto *group = new FamilyBubbleGroup(bubbles, 140, page);
    group->setObjectName(QStringLiteral("kid-home-bubbles"));
    column->addWidget(group);
    if (m_compact)
        column->addWidget(wallet(page));
    return page;
}
