/*
 * Builds a fixed card with a coin picture on the left and three wrapped texts stacked beside it.
 * The constructor does the setup: the labels start empty and get their words through
 * LanguageReread, each from a closure that looks up the copy for its own label. paintEvent then
 * draws the rounded background and outline behind them.
 */
#include "features/lessons/player/presentation/lesson_revez_guide.h"
#include "kit/family/family_copy.h"
#include "kit/ui/language_reread.h"
#include "features/lessons/player/presentation/lesson_text_label.h"

#include "core/app_exception.h"
#include "platform/assets/asset_manifest_cache.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "kit/shared/lesson/lesson_look.h"
#include "kit/ui/role_alpha.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

LessonRevezGuide::LessonRevezGuide(QWidget *parent) : QWidget(parent), m_coin(new QLabel(this))
{
    m_coin->setFixedSize(42, 42);
    m_coin->setAlignment(Qt::AlignCenter);
    // A picture that fails to load or decode leaves `coin` null. The label then shows nothing but
    // keeps its fixed 42 by 42 space, so the texts stay where they are.
    QImage coin;
    try {
        coin = QImage::fromData(AssetManifestCache::loadAsset(QStringLiteral("assets/images/arcade/revez_coin.png")));
    } catch (const AppException &) {
        coin = QImage();
    }
    if (!coin.isNull())
        m_coin->setPixmap(QPixmap::fromImage(coin.scaled(42, 42, Qt::KeepAspectRatio, Qt::SmoothTransformation)));

    m_heading = lessonTextLabel(QString(), LessonFonts::font(LessonLook::displayFamily(), 20, QFont::Normal, this),
                                LessonLook::success(), this);
    m_rules = lessonTextLabel(QString(), LessonFonts::font(LessonLook::textFamily(), 15, QFont::Normal, this), Qt::white, this);
    m_level = lessonTextLabel(QString(), LessonFonts::font(LessonLook::textFamily(), 13, QFont::Normal, this),
                              roleAt(LessonColour::veil, 150), this);
    // The closure holds its own copy of the English text, because `english` refers to a temporary
    // that is gone once this call ends.
    const auto says = [](QLabel *label, const QString &english) {
        LanguageReread::text(label, [label, english] { return FamilyCopy::of(label).text(english); });
    };
    says(m_heading, QStringLiteral("Learn. Grow. Earn Revez!"));
    says(m_rules, QStringLiteral("Finish every activity: +10\nAccuracy 70% / 80% / 90%: +10 / +20 / +30"));
    says(m_level, QStringLiteral("New reading level: +25 on your first lesson at 70% or more, after your starting level. "
                                 "Up to 100 lesson Revez a day."));

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(m_heading);
    texts->addWidget(m_rules);
    texts->addWidget(m_level);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 16);
    layout->setSpacing(14);
    layout->addWidget(m_coin, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
}

void LessonRevezGuide::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The outline is drawn half inside and half outside the path, so the inset of 1 keeps its
    // outer half from being cut off at the widget's edge.
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 20, 20);
    painter.fillPath(shape, roleAt(LessonColour::nightCard, 210));
    painter.setPen(QPen(roleAt(LessonColour::veil, 31), 1));
    painter.drawPath(shape);
}

#include "moc_lesson_revez_guide.cpp"
