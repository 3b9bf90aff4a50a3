/*
 * Builds the centre dashboard's header as one column: the greeting row, the two tonal buttons with
 * the help slot, then the tab buttons. Presses leave through the callbacks in Fields, while new
 * values come in through the setters, which change the existing widgets in place. Wording and
 * colours are kept apart: texts are read from the text table by closures handed to LanguageReread,
 * and colours are set by applyLook(), which followScope() runs when the header is built, shown or
 * moved to another parent, and when the followed scope calls back.
 */
#include "features/centre/dashboard/views/institution_dashboard_header.h"

#include "features/centre/dashboard/views/dashboard_action_icon.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/dashboard/dashboard_view_scope.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/text_colour.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
struct HeaderTab
{
    DashboardIcon icon;
    const char *label;
    // The label's key in the text table.
    const char *key;
};

// The position in this table is the tab's index: it is the number handed to onTabSelected and
// compared with selectedTab, so moving a row changes what the dashboard receives. Keep one row per
// kTabCount; a missing row would leave a null label and key.
constexpr HeaderTab kHeaderTabs[InstitutionDashboardHeader::kTabCount] = {
    {DashboardIcon::schedule, "Roster", "centre.roster"},
    {DashboardIcon::people, "Students", "centre.students"},
    {DashboardIcon::assignmentTurnedIn, "Catch up", "centre.catchUp"},
    {DashboardIcon::assessment, "Report Card", "centre.reportCard"},
    {DashboardIcon::assignment, "Upload Stories", "centre.uploadStories"},
};

// A tonal button of the header: its icon and label (the text table's `key`) on a 20 % wash of its tint.
QPushButton *headerTonalButton(DashboardIcon icon, const char *key, const QColor &tint, std::function<void()> action,
                               QWidget *parent)
{
    // The closure below keeps `key` as a bare pointer, so callers must pass a string that outlives
    // the button, as the literals here do.
    auto *button = new QPushButton(parent);
    // A button reads "&" as the mark of its shortcut letter.
    LanguageReread::text(button, [button, key] { return literalAmpersands(KestrovaCopy::of(button).text(QString::fromLatin1(key))); });
    button->setCursor(Qt::PointingHandCursor);
    // Tint and icon travel with the button as properties because applyLook() needs them again for
    // each restyle; the property names must match the ones read there.
    button->setProperty("tint", tint);
    button->setProperty("dashboardIcon", int(icon));
    // An empty `action` is allowed: the button then takes the click and does nothing.
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}
} // namespace

InstitutionDashboardHeader::InstitutionDashboardHeader(Fields fields, QWidget *parent)
    : QWidget(parent), m_centreName(fields.centreName), m_title(new QLabel(this)), m_day(new QLabel(fields.dayLabel, this)),
      m_badge(fields.badge),
      m_rewardsGuide(headerTonalButton(DashboardIcon::autoAwesome, "centre.rewardsGuide",
                                       QColor::fromRgba(DashboardColour::rewardsGuide), fields.onRewardsGuide, this)),
      m_leaderboard(headerTonalButton(DashboardIcon::trophy, "centre.leaderboard",
                                      QColor::fromRgba(DashboardColour::leaderboard), fields.onLeaderboard, this)),
      m_helpSlot(new QWidget(this))
{
    m_helpSlot->setObjectName(QStringLiteral("dashboardHelpSlot"));
    m_rewardsGuide->setObjectName(QStringLiteral("rewardsGuideButton"));
    m_leaderboard->setObjectName(QStringLiteral("centreLeaderboardButton"));
    setObjectName(QStringLiteral("institutionDashboardHeader"));
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    m_day->setObjectName(QStringLiteral("dashboardDayLabel"));
    // The centre name comes from data.
    m_title->setTextFormat(Qt::PlainText);
    m_day->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    // The closure reads m_centreName when it runs, not when it is made, so a later reread greets
    // the centre by its current name.
    LanguageReread::text(m_title, [this] { return titleFor(m_centreName, KestrovaCopy::of(m_title)); });

    m_title->setFont(LessonFonts::font(QStringLiteral("Kids"), 32, QFont::Bold, this));
    QFont dayFont = m_day->font();
    dayFont.setPixelSize(16);
    dayFont.setWeight(QFont::DemiBold);
    m_day->setFont(dayFont);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(0);
    auto *greeting = new QVBoxLayout();
    greeting->setSpacing(0);
    // Equal stretches above and below keep the two lines vertically centred beside a badge taller
    // than they are.
    greeting->addStretch(1);
    greeting->addWidget(m_title);
    greeting->addSpacing(4);
    greeting->addWidget(m_day);
    greeting->addStretch(1);
    auto *top = new QHBoxLayout();
    top->setSpacing(0);
    // Without a badge its 24 gap is left out too, so the greeting starts at the left margin. With
    // one, setParent() makes the header its owner.
    if (m_badge) {
        m_badge->setParent(this);
        top->addWidget(m_badge, 0, Qt::AlignTop);
        top->addSpacing(24);
    }
    top->addLayout(greeting, 1);
    layout->addLayout(top);
    layout->addSpacing(20);

    auto *buttons = new QHBoxLayout();
    buttons->setSpacing(12);
    buttons->addWidget(m_rewardsGuide);
    buttons->addWidget(m_leaderboard);
    buttons->addStretch(1);
    buttons->addWidget(m_helpSlot, 0, Qt::AlignVCenter);
    layout->addLayout(buttons);
    layout->addSpacing(24);

    auto *tabs = new QHBoxLayout();
    tabs->setSpacing(16);
    // One stretch before the first button and one after each gives six for five tabs, which share
    // the spare width evenly.
    tabs->addStretch(1);
    for (int index = 0; index < kTabCount; ++index) {
        // The anchor list may be shorter than the tabs: with two anchors, tabs 2 to 4 get a
        // default target instead of an out-of-range read.
        const CoachmarkTarget anchor = index < fields.tabAnchors.size() ? fields.tabAnchors.at(index) : CoachmarkTarget();
        // The press closure needs its own copy of the callback, since `fields` is gone once the
        // constructor returns.
        auto onTabSelected = fields.onTabSelected;
        // The English label is a first value; readLabel() replaces it before the button is put in
        // the row.
        auto *button = new DashboardActionIcon(
            kHeaderTabs[index].icon, QString::fromLatin1(kHeaderTabs[index].label),
            [onTabSelected, index] {
                if (onTabSelected)
                    onTabSelected(index);
            },
            index == fields.selectedTab, anchor, this);
        const char *key = kHeaderTabs[index].key;
        // The text is set on both the button and its label widget, so the two stay the same after
        // a reread.
        const auto readLabel = [button, key] {
            const QString label = KestrovaCopy::of(button).text(QString::fromLatin1(key));
            button->setText(label);
            button->labelWidget()->setText(label);
        };
        readLabel();
        LanguageReread::watch(button, readLabel);
        m_tabButtons.append(button);
        tabs->addWidget(button);
        tabs->addStretch(1);
    }
    layout->addLayout(tabs);
    layout->addSpacing(24);
    // Must stay last: applyLook() goes over the tab buttons and both tonal buttons, so a tab added
    // after it would miss this first colouring.
    followScope();
}

QString InstitutionDashboardHeader::titleFor(const QString &centreName, const KestrovaCopy &copy)
{
    return copy.text(QStringLiteral("centre.welcome"), {{QStringLiteral("centre"), centreName}});
}

// Storing the name matters as much as showing it: the title's reread closure takes it from
// m_centreName and would otherwise bring the former name back.
void InstitutionDashboardHeader::setCentreName(const QString &centreName)
{
    m_centreName = centreName;
    m_title->setText(titleFor(centreName, KestrovaCopy::of(m_title)));
}

// The day is shown as given and has no reread closure, so its wording stays as it is until the
// next call.
void InstitutionDashboardHeader::setDayLabel(const QString &dayLabel)
{
    m_day->setText(dayLabel);
}

// Sets every button, not just the new one, which also clears the former choice. An index outside
// the tabs, such as -1, leaves none selected.
void InstitutionDashboardHeader::setSelectedTab(int index)
{
    for (int i = 0; i < m_tabButtons.size(); ++i)
        m_tabButtons.at(i)->setSelected(i == index);
}

bool InstitutionDashboardHeader::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        followScope();
    return QWidget::event(event);
}

// follow() gets m_scope to keep track of the scope and a closure to run later; its result says
// whether the look has to be applied now. The QPointer turns null by itself if the scope is
// destroyed.
void InstitutionDashboardHeader::followScope()
{
    if (DashboardViewScope::follow(this, m_scope, [this] { applyLook(); }))
        applyLook();
}

// Runs many times over the header's life, so each step must be repeatable without piling up
// effects or styles.
void InstitutionDashboardHeader::applyLook()
{
    const DashboardPalette &palette = DashboardViewScope::paletteOf(this);
    setTextColour(m_title, palette.textStrong);
    setTextColour(m_day, palette.text);
    if (palette.isClassic()) {
        // Setting null deletes the installed shadow, so graphicsEffect() is null again and the
        // branch below can make a new one when the palette stops being classic. While a shadow is
        // present it is kept.
        m_title->setGraphicsEffect(nullptr);
    } else if (!m_title->graphicsEffect()) {
        auto *shadow = new QGraphicsDropShadowEffect(m_title);
        shadow->setBlurRadius(12);
        shadow->setOffset(0, 2);
        shadow->setColor(QColor::fromRgba(DashboardColour::headerShadow));
        m_title->setGraphicsEffect(shadow);
    }
    for (DashboardActionIcon *button : std::as_const(m_tabButtons))
        button->applyLook();
    for (QPushButton *button : {m_rewardsGuide, m_leaderboard}) {
        const QColor tint = button->property("tint").value<QColor>();
        // The alpha 51 is 20 % of 255. A tint of red 10, green 20, blue 30 becomes "rgba(10, 20,
        // 30, 51)".
        const QString wash = QStringLiteral("rgba(%1, %2, %3, 51)").arg(tint.red()).arg(tint.green()).arg(tint.blue());
        const QColor text = palette.textStrong;
        // The icon is made in the text colour, so it has to be made anew along with the style
        // sheet when the palette changes.
        button->setIcon(dashboardIcon(DashboardIcon(button->property("dashboardIcon").toInt()), text));
        button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 14px;"
                                             " padding: 8px 16px; font-weight: 600; }")
                                  .arg(wash, text.name()));
    }
}
