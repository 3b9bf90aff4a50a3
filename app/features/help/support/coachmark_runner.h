#pragma once

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;

// A handle on a control that a guide points at. It exists before the control: the control sets
// itself on the key when it is built, and the key forgets it when it goes.
class CoachmarkTargetKey
{
public:
    explicit CoachmarkTargetKey(QString label = QString()) : m_label(std::move(label)) {}

    static std::shared_ptr<CoachmarkTargetKey> create(QString label = QString())
    {
        return std::make_shared<CoachmarkTargetKey>(std::move(label));
    }
    // A key already attached to `widget`.
    static std::shared_ptr<CoachmarkTargetKey> of(QWidget *widget, QString label = QString())
    {
        auto key = create(std::move(label));
        key->attach(widget);
        return key;
    }

    const QString &label() const { return m_label; }
    QWidget *widget() const { return m_widget.data(); }
    void attach(QWidget *widget) { m_widget = widget; }

private:
    QString m_label;
    QPointer<QWidget> m_widget;
};

using CoachmarkTarget = std::shared_ptr<CoachmarkTargetKey>;

// One coach mark: a card that points at one control and explains it.
struct CoachmarkStep
{
    static const QString kDefaultMissingText;

    CoachmarkTarget targetKey;   // none for a step about the screen as a whole
    QString body;
    std::optional<QString> title; // "Let’s explore" when absent
    std::optional<QString> source;
    std::optional<QString> tip;
    QString missingText = kDefaultMissingText;
    // Makes the target exist (opens a panel, switches a tab, scrolls a lazy list).
    std::function<QCoro::Task<>()> beforeShow;
};

enum class CoachmarkResult
{
    next,
    back,
    exit,
};

// Shows coach marks one after the other over a screen. Nothing is changed or saved: a guide only
// explains.
class CoachmarkRunner
{
public:
    static constexpr int kRevealMs = 250;
    static constexpr qreal kRevealAlignment = 0.12;
    static constexpr int kLazyRevealSteps = 40;

    // True when every step was gone through; false on Exit or Escape, or when the screen went away.
    // A failing beforeShow ends the run with its failure.
    static QCoro::Task<bool> runSequence(QWidget *context, QList<CoachmarkStep> steps);

    // Scrolls the enclosing scroll areas so the target sits 12 % down their viewports.
    static QCoro::Task<> revealTarget(CoachmarkTarget key, QWidget *context);
    // Scrolls a list that builds its rows only when scrolled near until the target exists, the
    // list ends or 40 jumps were made; the list stays where the search stopped.
    static QCoro::Task<> revealLazyTarget(CoachmarkTarget key, QScrollArea *scrollArea);

    // The target's rectangle in its window's coordinates; none when it is not on screen.
    static std::optional<QRectF> findRect(const CoachmarkTarget &key);

    // Whether `screen` is still shown as far as a guide is concerned: alive, and still a page of
    // its navigator when it has one.
    static bool isScreenMounted(const QWidget *screen);
};
