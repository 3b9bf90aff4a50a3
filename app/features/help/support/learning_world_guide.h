#pragma once

#include "kit/zori/zori_colours.h"

#include <QList>
#include <QString>
#include <QWidget>

class OverlaySheet;

// One topic of the learning-world guide, in both languages.
struct LearningWorldTopic
{
    QString icon;
    QString title;
    QString body;
    QString afrikaansTitle;
    QString afrikaansBody;
};

// Zode's guide to Vuvivovo Dereds: five short topics in English or Afrikaans, chosen when the
// guide is opened; it keeps that language while it is open.
class LearningWorldGuide : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 56;
    static constexpr double kHeightShare = 0.86;
    static constexpr QRgb kBackground = ZoriColour::page;

    // The five topics, in the order the guide shows them.
    static const QList<LearningWorldTopic> &topics();

    explicit LearningWorldGuide(bool afrikaans, QWidget *parent = nullptr);

    bool isAfrikaans() const { return m_afrikaans; }
    QString title() const;
    QString closeTip() const;

    // Opens the guide in a bottom sheet over the pages around `from`, in the language that
    // applies there now. The sheet's dismissed() tells when it has closed.
    static OverlaySheet *open(QWidget *from);

Q_SIGNALS:
    void closeRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitToWindow();

    bool m_afrikaans;
};
