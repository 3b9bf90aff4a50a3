#pragma once

#include "features/family/presentation/kit/family_home_records.h"

#include <QColor>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <optional>

class QVBoxLayout;

// A provider's mark in a round frame: its initial (the logo address is checked but not drawn
// here); lit and named "provider-logo-attention" when something new waits.
class LearningProviderMark : public QLabel
{
    Q_OBJECT
public:
    LearningProviderMark(const LearningProviderIdentity &identity, int size, const QColor &colour, bool attention,
                         QWidget *parent = nullptr);

    bool isLit() const { return m_attention; }
    // An https address with a host and no user part; anything else is never fetched.
    static bool usableLogoAddress(const QString &address);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_colour;
    bool m_attention;
};

// The learning worlds as a row of round bubbles, each opening the world's first entry.
class LearningWorldBubbles : public QWidget
{
    Q_OBJECT
public:
    explicit LearningWorldBubbles(const QList<LearningWorld> &worlds, QWidget *parent = nullptr);
};

// The "Vuvivovo Dereds" section of the parent's home: the worlds, or a panel when none is
// connected, and the button that connects one. After a change of account only a line to reopen.
class LearningWorldPortal : public QWidget
{
    Q_OBJECT
public:
    LearningWorldPortal(QList<LearningWorld> worlds, FamilyAction connect, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();

    QList<LearningWorld> m_worlds;
    FamilyAction m_connect;
    const int m_revision;
    QVBoxLayout *m_column;
};
