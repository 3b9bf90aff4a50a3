/*
 * Builds the child's start block once, in the constructor, from the inputs passed in, then adjusts
 * it whenever it is shown. The constructor keeps pointers to the column, the wallet and the
 * missions button, so showEvent can move and reword them without rebuilding anything. Taps go
 * straight to the stored callbacks. missionsLabel serves both stages: it gets height 0 during
 * construction and the real window height on show.
 */
#include "features/family/presentation/kid_home.h"

#include "features/family/presentation/kit/family_v3_copy.h"
#include "features/family/zori/zori_icons.h"
#include "features/public/parent_dashboard/school_grade_label.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

KidHome::KidHome(KidHomeInputs inputs, QWidget *parent) : QWidget(parent), m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("KidHome"));
    const bool afrikaans = FamilyV3Copy::of(parent).isAfrikaans();
    const auto text = [afrikaans](const char *english, const char *other) {
        return QString::fromUtf8(afrikaans ? other : english);
    };
    auto *column = new QVBoxLayout(this);

    auto *hero = new QPushButton(zoriIcon(QStringLiteral("face")), m_inputs.name, this);
    hero->setObjectName(QStringLiteral("kidHero"));
    hero->setFlat(true);
    hero->setIconSize(QSize(48, 48));
    QFont heroFont = hero->font();
    heroFont.setBold(true);
    heroFont.setPointSizeF(heroFont.pointSizeF() * 1.4);
    hero->setFont(heroFont);
    // Without an avatar action the hero still shows the name but is disabled, and the empty
    // function is never connected, so it can't be called.
    hero->setEnabled(bool(m_inputs.onAvatar));
    if (m_inputs.onAvatar)
        connect(hero, &QPushButton::clicked, this, [action = m_inputs.onAvatar] { action(); });
    column->addWidget(hero, 0, Qt::AlignLeft);

    if (m_inputs.schoolGrade) {
        // A grade for which schoolGradeLabel gives no text adds no label, just like a missing
        // grade.
        if (const std::optional<QString> grade = schoolGradeLabel(*m_inputs.schoolGrade)) {
            auto *gradeLabel = new QLabel(*grade, this);
            gradeLabel->setObjectName(QStringLiteral("kidGrade"));
            gradeLabel->setTextFormat(Qt::PlainText);
            column->addWidget(gradeLabel);
        }
    }

    // Only known amounts are joined: 40 and 120 give "40 Revez · 120 XP", a missing balance gives
    // "120 XP". A known zero still counts as an amount, so the getting-ready text needs both to be
    // absent.
    QStringList walletParts;
    if (m_inputs.balanceText)
        walletParts << *m_inputs.balanceText + QStringLiteral(" Revez");
    if (m_inputs.xp)
        walletParts << QString::number(*m_inputs.xp) + QStringLiteral(" XP");
    auto *wallet = new QLabel(walletParts.isEmpty() ? text("Your wallet is getting ready", "Jou beursie word gereed gemaak")
                                                    : walletParts.join(QStringLiteral(" · ")),
                              this);
    wallet->setObjectName(QStringLiteral("kidWallet"));
    wallet->setTextFormat(Qt::PlainText);

    auto *prompt = new QLabel(m_inputs.prompt, this);
    prompt->setObjectName(QStringLiteral("kidPrompt"));
    prompt->setTextFormat(Qt::PlainText);
    prompt->setWordWrap(true);
    m_column = column;
    m_wallet = wallet;
    column->addWidget(wallet);
    column->addWidget(prompt);

    auto *grid = new QGridLayout;
    int index = 0;
    // Adds a button at the next free cell of a two-column grid. The index moves on only after a
    // button is added, so a missing action leaves no gap: the third button made has index 2 and
    // lands in row 1, column 0.
    const auto bubble = [&](const QString &name, const QString &label, const QString &icon, const std::function<void()> &action) {
        if (!action)
            return;
        auto *button = new QPushButton(zoriIcon(icon), label, this);
        button->setObjectName(name);
        button->setMinimumHeight(64);
        connect(button, &QPushButton::clicked, this, [action] { action(); });
        grid->addWidget(button, index / 2, index % 2);
        ++index;
    };
    bubble(QStringLiteral("kidGames"), text("Play", "Speel"), QStringLiteral("game_controller"), m_inputs.onGames);
    bubble(QStringLiteral("kidMissions"), missionsLabel(m_inputs.prompt, 0, afrikaans), QStringLiteral("rocket_launch"),
           m_inputs.onMissions);
    // Null when there is no missions action, which is why showEvent tests it.
    m_missions = findChild<QPushButton *>(QStringLiteral("kidMissions"));
    // A single ampersand in button text marks a shortcut key and is not drawn; doubling it shows
    // one.
    bubble(QStringLiteral("kidRewards"), text("Revez & XP discoveries", "Revez- en XP-ontdekkings").replace(QLatin1Char('&'), QStringLiteral("&&")),
           QStringLiteral("star"), m_inputs.onRewards);
    if (m_inputs.onCalendar)
        bubble(QStringLiteral("kidCalendar"), text("My schedule", "My skedule"), QStringLiteral("calendar"), m_inputs.onCalendar);
    else
        bubble(QStringLiteral("kidWorlds"), text("Vuvivovo Dereds", "Vuvivovo Dereds"), QStringLiteral("globe"), m_inputs.onWorlds);
    column->addLayout(grid);
    m_afrikaans = afrikaans;
}

void KidHome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // On a short window the wallet moves last and the missions bubble says what to do.
    const int height = window()->height();
    const bool shortWindow = height > 0 && height < kShortHeight;
    // The wallet is taken out first, so that repeated shows don't enter it twice and the prompt's
    // index is counted without it. Inserting at that index puts the wallet directly above the
    // prompt.
    m_column->removeWidget(m_wallet);
    if (shortWindow)
        m_column->addWidget(m_wallet);
    else
        m_column->insertWidget(m_column->indexOf(findChild<QLabel *>(QStringLiteral("kidPrompt"))), m_wallet);
    if (m_missions)
        m_missions->setText(missionsLabel(m_inputs.prompt, height, m_afrikaans));
}

QString KidHome::missionsLabel(const QString &prompt, int height, bool afrikaans)
{
    // Height 0 means not yet known and gives the normal label. At 700 a prompt ending in " ready"
    // keeps "Missions", another prompt gives "Things to do"; at 720 the window no longer counts as
    // short.
    if (height > 0 && height < kShortHeight && !prompt.endsWith(QStringLiteral(" ready")))
        return afrikaans ? QStringLiteral("Dinge om te doen") : QStringLiteral("Things to do");
    return afrikaans ? QStringLiteral("Missies") : QStringLiteral("Missions");
}
