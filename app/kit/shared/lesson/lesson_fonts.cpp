/*
 * Registers the bundled lesson fonts once per process and builds QFonts from them at the widget's
 * text scale. The family names found are kept in a shared static record that the other functions
 * read.
 */
#include "kit/shared/lesson/lesson_fonts.h"

#include "kit/shared/lesson/lesson_look.h"
#include "kit/ui/text_scale.h"

#include <QFontDatabase>
#include <QLoggingCategory>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcLessonFonts, "kestrova.lesson.fonts")

struct RegisteredFonts
{
    bool done = false;
    QString text;
    QString display;
};

RegisteredFonts &registeredFonts()
{
    static RegisteredFonts fonts;
    return fonts;
}

// Returns the first family name in the font file, or an empty string after logging a warning.
QString addBundledFont(const QString &path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        qCWarning(lcLessonFonts).noquote() << "Built-in font could not be loaded:" << path;
        return {};
    }
    return families.first();
}

} // namespace

void LessonFonts::ensureRegistered()
{
    RegisteredFonts &fonts = registeredFonts();
    if (fonts.done)
        return;
    // Set before loading, so a font that fails is reported once and not tried again.
    fonts.done = true;
    fonts.text = addBundledFont(QStringLiteral(":/assets/fonts/Sen/Sen-Regular.ttf"));
    addBundledFont(QStringLiteral(":/assets/fonts/Sen/Sen-Bold.ttf"));
    fonts.display = addBundledFont(QStringLiteral(":/assets/fonts/Kids.ttf"));
    // Fonts asked for by the look's family name resolve to the bundled file when it carries
    // another name.
    if (!fonts.text.isEmpty() && fonts.text != LessonLook::textFamily())
        QFont::insertSubstitution(LessonLook::textFamily(), fonts.text);
    if (!fonts.display.isEmpty() && fonts.display != LessonLook::displayFamily())
        QFont::insertSubstitution(LessonLook::displayFamily(), fonts.display);
}

// Empty until ensureRegistered has run, or when the font did not load.
QString LessonFonts::bundledTextFamily() { return registeredFonts().text; }
QString LessonFonts::bundledDisplayFamily() { return registeredFonts().display; }

QFont LessonFonts::font(const QString &family, double pixelSize, QFont::Weight weight, const QWidget *widget)
{
    ensureRegistered();
    QFont font(family);
    // Rounded to whole pixels and kept at 1 or more, since QFont rejects a pixel size of 0: 15 at
    // scale 1.3 is 19.5 and gives 20.
    font.setPixelSize(std::max(1, int(std::lround(pixelSize * textScaleFactor(widget)))));
    font.setWeight(weight);
    return font;
}
