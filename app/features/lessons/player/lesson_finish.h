#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class Navigator;
class VaduZizovuController;

// What the finish needs of the lesson player around it.
struct LessonFinishHooks
{
    // The player is still shown; every wait is followed by this check.
    std::function<bool()> isOpen;
    // The state record changed.
    std::function<void()> rebuild;
    // Where notices appear; null shows nothing.
    std::function<Navigator *()> navigator;
    // The player page the summary opens over and the finish closes; null: none.
    std::function<QWidget *()> page;
};

// The lesson finish of one lesson player: records results, XP and completion in six ordered
// stages, reports the lesson, shows what it earned and hands the result to whoever opened the
// player. The stage reached is kept in the player state so that a failure can name it.
class LessonFinish
{
public:
    LessonFinish(VaduZizovuController &player, LessonFinishHooks hooks, std::chrono::milliseconds receiptLimit);

    // The handler of the overview's finish and arcade buttons. Never fails: a failure is logged
    // and shown as a notice naming its stage.
    QCoro::Task<> finish(bool arcade);

private:
    QCoro::Task<> completeLesson(bool clearSavedProgress, bool closePlayer);
    bool isOpen() const;
    void rebuild();
    void notice(const QString &text);
    QPointer<QWidget> page() const;

    VaduZizovuController &m_player;
    LessonFinishHooks m_hooks;
    std::chrono::milliseconds m_receiptLimit;
};
