#pragma once

#include "features/family/presentation/kit/family_home_records.h"

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QVBoxLayout;

// A provider's mark in a round frame: the provider's logo when its address is usable and the
// picture arrives and decodes, else the provider's initial; lit and named
// "provider-logo-attention" when something new waits. Logos come over the network only, through a
// plain client that sends no credential, and at most kMaxLogoBytes of them.
class LearningProviderMark : public QLabel
{
    Q_OBJECT
public:
    LearningProviderMark(const LearningProviderIdentity &identity, int size, const QColor &colour, bool attention,
                         QWidget *parent = nullptr);

    static constexpr qint64 kMaxLogoBytes = 1024 * 1024;

    bool isLit() const { return m_attention; }
    // Whether the logo arrived and replaced the initial.
    bool showsLogo() const { return m_showsLogo; }
    // An https address with a host and no user part; anything else is never fetched.
    static bool usableLogoAddress(const QString &address);
    // The logo from its bytes, or a null image: more than kMaxLogoBytes, not a picture, or a
    // picture larger than 2048 x 2048.
    static QImage decodeLogo(const QByteArray &bytes);

Q_SIGNALS:
    // The logo request ended (with a logo or with the initial kept).
    void logoSettled();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> fetchLogo(QString address);

    QColor m_colour;
    bool m_attention;
    bool m_showsLogo = false;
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
