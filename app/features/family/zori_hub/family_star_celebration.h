#pragma once

#include "kit/zori/zori_views.h"
#include "kit/zori/zori_colours.h"

#include <functional>

class FamilyCopy;
class QPushButton;

// The one-time thanks after a confirmed award: a peach panel, announced as a live region, with a
// large star, "Challenge done!", "+<stars> Reduz", "A reward from your family" and "Nice!", which
// runs `onDone`. Object name "family-star-celebration".
class FamilyStarCelebration : public ZoriPanel
{
    Q_OBJECT
public:
    static constexpr QRgb kPeach = ZoriColour::peach;

    FamilyStarCelebration(int stars, const FamilyCopy &copy, std::function<void()> onDone, QWidget *parent = nullptr);

    int stars() const { return m_stars; }
    QPushButton *doneButton() const { return m_done; }

Q_SIGNALS:
    // Sent with each announcement to assistive technology.
    void announced(const QString &message);

protected:
    void showEvent(QShowEvent *event) override;

private:
    int m_stars;
    QPushButton *m_done;
    bool m_announced = false;
};
