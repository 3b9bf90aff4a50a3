/*
 * Shows a waiting page while a learner's lesson launch is prepared, then swaps it for the arcade
 * or for a notice with a Back button. The constructor puts up the waiting page and starts
 * prepare(), which ends in replaceContent(), directly or through showNotice(). The layout holds
 * one page at a time. The arcade is built only if the session is still the one the widget was
 * created for.
 */
#include "features/family/child_arcade_preparation.h"

#include "core/error_zone.h"
#include "features/family/child_lesson_launch.h"
#include "features/family/presentation/kit/family_v3_copy.h"
#include "session/session_scope_changes.h"

#include <QLabel>
#include <QLayoutItem>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

const QString ChildArcadePreparation::kSessionChanged = QStringLiteral("Your session changed. Return and open Zoralune again.");
const QString ChildArcadePreparation::kFailed = QStringLiteral("Could not open Arcade. Please try again.");

ChildArcadePreparation::ChildArcadePreparation(QString learnerId, int revision, Build arcade, Build waiting,
                                               std::function<void()> back, QWidget *parent)
    : QWidget(parent), m_learnerId(std::move(learnerId)), m_revision(revision), m_buildArcade(std::move(arcade)),
      m_back(std::move(back))
{
    setObjectName(QStringLiteral("ChildArcadePreparation"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The waiting builder may be empty or return null; in both cases the simple page below takes
    // its place.
    QWidget *waitingPage = waiting ? waiting() : nullptr;
    if (!waitingPage) {
        waitingPage = new QWidget;
        auto *column = new QVBoxLayout(waitingPage);
        auto *label = new QLabel(FamilyV3Copy::of(parent).isAfrikaans() ? QStringLiteral("Maak Zoralune gereed…")
                                                                        : QStringLiteral("Getting Zoralune ready…"),
                                 waitingPage);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        column->addStretch();
        column->addWidget(label);
        auto *backButton = new QPushButton(QStringLiteral("Back"), waitingPage);
        connect(backButton, &QPushButton::clicked, this, [this] {
            if (m_back)
                m_back();
        });
        column->addWidget(backButton, 0, Qt::AlignHCenter);
        column->addStretch();
    }
    layout->addWidget(waitingPage);
    // Has to come last: prepare() can put up a notice before its first wait, and replaceContent()
    // then needs the layout and the waiting page in place.
    ErrorZone::launch(prepare(), this);
}

// Tests the session both before and after the wait. If the widget was created at revision 5 and
// the session moves to 6 during the preparation, the notice appears and the arcade is not built
// for the wrong session.
QCoro::Task<> ChildArcadePreparation::prepare()
{
    const QPointer<ChildArcadePreparation> self(this);
    const int revision = m_revision;
    const auto current = [&] { return SessionScopeChanges::revision() == revision && SessionScopeChanges::steady(); };
    if (!current()) {
        showNotice(kSessionChanged);
        co_return;
    }
    bool prepared = true;
    try {
        co_await ChildLessonLaunch::prepare(m_learnerId);
    } catch (...) {
        prepared = false;
    }
    // The widget may have been closed during the wait, so no member may be touched before this
    // test.
    if (!self)
        co_return;
    // Tested before the result, so a preparation that failed because the session changed is
    // reported as a session change and not as something to try again.
    if (!current()) {
        showNotice(kSessionChanged);
        co_return;
    }
    if (!prepared) {
        // Without its reward account the arcade would pay nothing: it is not opened.
        showNotice(kFailed);
        co_return;
    }
    m_arcade = m_buildArcade();
    replaceContent(m_arcade);
}

// Replaces the page with a message and a Back button. The text is set as plain text, so it is
// shown as written and not read as markup.
void ChildArcadePreparation::showNotice(const QString &message)
{
    auto *notice = new QWidget;
    auto *column = new QVBoxLayout(notice);
    auto *label = new QLabel(message, notice);
    label->setObjectName(QStringLiteral("arcadePreparationNotice"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(label);
    auto *back = new QPushButton(QStringLiteral("Back"), notice);
    connect(back, &QPushButton::clicked, this, [this] {
        if (m_back)
            m_back();
    });
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch();
    replaceContent(notice);
}

// Swaps the single page of the layout; the new page becomes a child of this widget through
// addWidget().
void ChildArcadePreparation::replaceContent(QWidget *content)
{
    if (QLayoutItem *old = layout()->takeAt(0)) {
        // takeAt() hands over the layout item but not its widget, so each is released separately.
        // The widget goes through deleteLater(), which lets a handler of the old page that is
        // still running finish first.
        old->widget()->deleteLater();
        delete old;
    }
    layout()->addWidget(content);
}
