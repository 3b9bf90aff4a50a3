#pragma once

#include "kit/family/family_home_records.h"

#include <QWidget>

class KestrovaShell;
class QLabel;
class QVBoxLayout;

// A text in the family pages' muted colour.
QLabel *learningWorldMutedLabel(const QString &text, QWidget *parent);
// `content` in a frameless scroll area that follows its width.
QWidget *learningWorldScrollBody(QWidget *content);

// The page of one learning world: the header panel (mark, title, provider, avatar, learner, status),
// the lesson card, the scope line and one card per action ("world-action-<key>"). Reads the session
// revision when made; after it moves only "worlds.changed" stays, and no tap runs anything.
class LearningWorldScreen : public QWidget
{
    Q_OBJECT
public:
    explicit LearningWorldScreen(LearningWorld world, QWidget *parent = nullptr);

    const LearningWorld &world() const { return m_world; }

private:
    void rebuild();
    void run(const LearningWorldAction &action) const;

    QString m_language;
    LearningWorld m_world;
    const int m_revision;
    QVBoxLayout *m_frame;
    KestrovaShell *m_shell = nullptr;
};
