#include "features/family/zori_hub/family_star_celebration.h"

#include "kit/family/family_copy.h"
#include "kit/zori/zori_icons.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

FamilyStarCelebration::FamilyStarCelebration(int stars, const FamilyCopy &copy, std::function<void()> onDone,
                                             QWidget *parent)
    : ZoriPanel(nullptr, QColor::fromRgba(kPeach), 18, parent), m_stars(stars)
{
    setObjectName(QStringLiteral("family-star-celebration"));
    const QColor peach = QColor::fromRgba(kPeach);
    auto *star = new QLabel(this);
    star->setObjectName(QStringLiteral("family-star-celebration-star"));
    star->setPixmap(zoriTintedPixmap(zoriIcon(QStringLiteral("star")), 56, peach, devicePixelRatioF()));
    star->setAccessibleName(QString());
    column()->addWidget(star, 0, Qt::AlignHCenter);
    const auto line = [this](const QString &text, const QString &name, const QString &style) {
        auto *label = new QLabel(this);
        label->setObjectName(name);
        label->setTextFormat(Qt::PlainText);
        label->setText(text);
        label->setAlignment(Qt::AlignHCenter);
        label->setWordWrap(true);
        label->setStyleSheet(style);
        column()->addWidget(label);
        return label;
    };
    const QString title = copy.text(QStringLiteral("Challenge done!"));
    const QString from = copy.text(QStringLiteral("A reward from your family"));
    line(title, QStringLiteral("family-star-celebration-title"),
         QStringLiteral("font-weight: 700; font-size: 18px;"));
    line(QStringLiteral("+%1 Reduz").arg(stars), QStringLiteral("family-star-celebration-stars"),
         QStringLiteral("font-weight: 800; font-size: 28px; color: %1;").arg(peach.name()));
    line(from, QStringLiteral("family-star-celebration-text"), QString());
    m_done = new QPushButton(copy.text(QStringLiteral("Nice!")), this);
    m_done->setObjectName(QStringLiteral("family-star-celebration-done"));
    m_done->setFlat(true);
    connect(m_done, &QPushButton::clicked, this, [onDone = std::move(onDone)] {
        if (onDone)
            onDone();
    });
    column()->addWidget(m_done, 0, Qt::AlignHCenter);
    setAccessibleName(QStringLiteral("%1 +%2 Reduz. %3").arg(title).arg(stars).arg(from));
}

void FamilyStarCelebration::showEvent(QShowEvent *event)
{
    ZoriPanel::showEvent(event);
    if (m_announced)
        return;
    m_announced = true;
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    Q_EMIT announced(accessibleName());
}
