/*
 * Builds the page of one learning world as a shell around a scrolling column, and builds it anew
 * when the session revision moves or the language differs. rebuild() compares the current revision
 * with the one stored at construction and lays out either the full page or a single notice. The
 * stored revision never changes, so a world can only be shown under a later revision by a new
 * screen. Taps on the action cards go through run(), which checks the session again before
 * anything is called.
 */
#include "features/family/kid_space/learning_world_screen.h"

#include "core/error_zone.h"
#include "kit/family/family_views.h"
#include "features/family/kid_space/learning_world_portal.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "features/help/support/learning_world_guide_button.h"
#include "backend/session/session_scope_changes.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/kestrova_shell.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/language_reread.h"

#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

QLabel *learningWorldMutedLabel(const QString &text, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent);
    QPalette palette = label->palette();
    // The colour is read once from the theme in force, so a label already made keeps it until the
    // page is rebuilt.
    palette.setColor(QPalette::WindowText, ZoriLook::theme().mutedText);
    label->setPalette(palette);
    return label;
}

QWidget *learningWorldScrollBody(QWidget *content)
{
    auto *scroll = new QScrollArea;
    // The content is stretched to the viewport, so wrapped labels follow the width and the
    // column's stretches have spare height to fill.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setSeeThroughPage(scroll, content);
    return scroll;
}

LearningWorldScreen::LearningWorldScreen(LearningWorld world, QWidget *parent)
    : QWidget(parent)
    , m_world(std::move(world))
    , m_revision(SessionScopeChanges::revision())
    , m_frame(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("learning-world-screen"));
    m_frame->setContentsMargins(0, 0, 0, 0);
    connect(&SessionScopeChanges::instance(), &SessionScopeChanges::revisionChanged, this,
            &LearningWorldScreen::rebuild);
    rebuild();
    // Made before it joins a page, the screen takes the language of the scope it lands in.
    LanguageReread::watch(this, [this] {
        // m_language holds the language of the last build, so a reread that finds the same
        // language leaves the page alone.
        if (KestrovaCopy::of(this).language() != m_language)
            rebuild();
    });
}

void LearningWorldScreen::run(const LearningWorldAction &action) const
{
    // The check is repeated at tap time because rebuild() compares only the revision, while a tap
    // also needs a settled session. An action with nothing to call is ignored.
    if (!learningWorldTapAllowed(m_revision) || !action.action)
        return;
    action.action();
}

void LearningWorldScreen::rebuild()
{
    if (m_shell)
    {
        // The old shell is hidden at once, so it is never seen beside the new one, and deleted
        // later because this can run while an event or signal from one of its children is still
        // being handled.
        m_frame->removeWidget(m_shell);
        m_shell->hide();
        m_shell->deleteLater();
    }
    const KestrovaCopy copy = KestrovaCopy::of(this);
    m_language = copy.language();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(0);

    // Nothing of the world is put in the column here; the equal stretches above and below keep the
    // notice in the middle.
    if (SessionScopeChanges::revision() != m_revision)
    {
        QLabel *changed = plainLabel(copy.text(QStringLiteral("worlds.changed")), content, QStringLiteral("world-changed"));
        changed->setAlignment(Qt::AlignCenter);
        column->addStretch(1);
        column->addWidget(changed);
        column->addStretch(1);
    }
    else
    {
        auto *header = new QWidget;
        auto *headerColumn = new QVBoxLayout(header);
        headerColumn->setContentsMargins(0, 0, 0, 0);
        headerColumn->setSpacing(4);
        headerColumn->addWidget(new WorldMark(m_world, LearningWorldBubbles::kMarkSize, header), 0, Qt::AlignLeft);
        headerColumn->addSpacing(8);
        QLabel *title = plainLabel(m_world.name, header, QStringLiteral("world-title"));
        QFont titleFont = title->font();
        titleFont.setPixelSize(22);
        titleFont.setBold(true);
        title->setFont(titleFont);
        headerColumn->addWidget(title);
        // A provider named like the world would repeat the title: a world "Maths" from provider
        // "Maths" gets one line, from provider "Acorn" two.
        if (m_world.provider && !m_world.provider->providerName.isEmpty() && m_world.provider->providerName != m_world.name)
            headerColumn->addWidget(learningWorldMutedLabel(m_world.provider->providerName, header));
        // The avatar builder is called again in each full build and may return null, in which case
        // the header simply has no avatar.
        if (m_world.avatar)
            if (QWidget *avatar = m_world.avatar(header))
                headerColumn->addWidget(avatar, 0, Qt::AlignLeft);
        if (!m_world.learnerName.isEmpty())
            headerColumn->addWidget(learningWorldMutedLabel(m_world.learnerName, header));
        headerColumn->addWidget(learningWorldMutedLabel(m_world.status, header));
        auto *panel = new ZoriPanel(header, m_world.accent, 18, content);
        panel->setObjectName(QStringLiteral("world-header"));
        column->addWidget(panel);
        column->addSpacing(20);

        // Null both when there is no builder and when the builder gives nothing; the test for an
        // empty page below relies on this.
        QWidget *lesson = m_world.lessonPanel ? m_world.lessonPanel(content) : nullptr;
        if (lesson)
        {
            column->addWidget(lesson);
            column->addSpacing(12);
        }
        column->addWidget(learningWorldMutedLabel(copy.text(QStringLiteral("worlds.scope")), content));
        column->addSpacing(16);
        // The notice needs both parts to be missing: a world with a lesson and no actions shows
        // just the lesson.
        if (m_world.actions.isEmpty() && !lesson)
            column->addWidget(new ZoriEmpty(copy.text(QStringLiteral("worlds.unavailable")), QString(),
                                            zoriIcon(QStringLiteral("globe")), content));
        for (const LearningWorldAction &action : m_world.actions)
        {
            // The lambda keeps its own copy of the action, so the card does not depend on the
            // loop's reference.
            auto *card = new FamilyActionCard(action.title, action.subtitle, action.icon,
                                              [this, action] { run(action); }, m_world.accent);
            card->setObjectName(QStringLiteral("world-action-") + action.key);
            QWidget *avatar = action.avatar ? action.avatar(content) : nullptr;
            if (avatar)
            {
                // The learner's avatar stands beside the card; the card stays the one tap target.
                auto *row = new QWidget(content);
                auto *rowLayout = new QHBoxLayout(row);
                rowLayout->setContentsMargins(0, 0, 0, 0);
                rowLayout->setSpacing(12);
                avatar->setParent(row);
                avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
                rowLayout->addWidget(avatar, 0, Qt::AlignVCenter);
                card->setParent(row);
                rowLayout->addWidget(card, 1);
                column->addWidget(row);
            }
            else
            {
                card->setParent(content);
                column->addWidget(card);
            }
            column->addSpacing(12);
        }
        // Takes up the spare height, so a short page keeps its cards at the top instead of
        // spreading them out.
        column->addStretch(1);
    }

    m_shell = new KestrovaShell(m_world.name, copy.text(QStringLiteral("worlds.provider")), learningWorldScrollBody(content),
                                {new LearningWorldGuideButton(true)}, this);
    m_frame->addWidget(m_shell);
}
