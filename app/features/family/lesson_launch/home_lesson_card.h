#pragma once

#include "kit/family/family_home_records.h"
#include "kit/zori/zori_colours.h"

#include <QColor>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

// The one centre lesson a centre gave a child for home ("kid-home-lesson"): whether it is new, can
// be continued, waits to be sent or was sent, and the button that plays it
// ("kid-home-lesson-play"). The record's flags count only when they are booleans that are true.
// The card's texts are English in every app language; the whole card reads as one element that is
// announced again when it is shown.
class HomeLessonCard : public QWidget
{
    Q_OBJECT
public:
    enum class Stage { none, available, fresh, pending, done };

    HomeLessonCard(std::optional<QVariantMap> homeLesson, std::function<void()> onPlay, bool stale, bool busy,
                   std::optional<LearningProviderIdentity> provider = std::nullopt, QWidget *parent = nullptr);

    static constexpr QRgb kSettledAccent = ZoriColour::lessonSettledAccent;
    static constexpr QRgb kOpenAccent = ZoriColour::lessonOpenAccent;

    // Where the lesson stands: done wins over pending, and a lesson is new only while available.
    static Stage stageOf(const std::optional<QVariantMap> &homeLesson);

    Stage stage() const { return m_stage; }
    QString headline() const;
    QString message() const;
    // Null unless the lesson is available.
    QPushButton *playButton() const { return m_play; }
    // The play button shows a turning spinner in place of its icon.
    bool showsSpinner() const;
    QColor accent() const { return m_accent; }
    int borderWidth() const { return m_stage == Stage::fresh ? 2 : 1; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Stage m_stage;
    QColor m_accent;
    QLabel *m_headline = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_play = nullptr;
};
