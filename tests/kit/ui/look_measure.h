#pragma once

// How a screen's texts look in the picture its window draws: each text's contrast with the pixels
// around it, texts their box cuts, and a "&" that a button draws as a shortcut underline.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QScrollArea;
class QWidget;

namespace LookMeasure {

// One text as drawn: where it sits in the window's picture and the least contrast it needs.
struct ShownText
{
    QString text;
    QString widget;
    QRect box;
    double minimum = 4.5;
};

// A widget's class or object name with those of its two nearest parents ("card/QLabel").
QString describe(const QWidget *widget);

// Every label, button text, tick box text, tab and empty field's placeholder shown in full under `root`,
// placed in `window`'s picture.
QList<ShownText> shownTexts(QWidget *root, QWidget *window);

// The contrast of a drawn text with what lies behind it (the median colour of a ring around its box).
double drawnContrast(const QImage &image, const QRect &box);

// Lays out the layouts that changes left pending, as a window does before it paints.
void layOutPending();

// The texts under `root` whose contrast falls below their minimum, one line each; `measured` and
// `lowest` grow with every text measured.
// Measure only once two grabs in a row are the same (queued work and fades drawn first). Screens
// with a running animation never settle, so the walk over every route measures the first grab.
void setWaitForSettledPicture(bool settle);

QStringList faintTexts(QWidget *root, QWidget *window, const QString &tag, int &measured, double &lowest);

// The faint texts of `roots`, with `scroll` moved half a screen at a time from top to bottom, so
// every text is measured where it is shown.
QStringList faintTextsScrolled(QScrollArea *scroll, const QList<QWidget *> &roots, QWidget *window, const QString &tag);

// The visible texts under `root` whose laid-out text is wider or taller than the box that shows it.
QStringList cutTexts(QWidget *root);

// The visible checkable buttons under `root` whose text, drawn in the font a state of theirs draws
// it in (a style sheet's bold `:checked`), is wider than the box that state sets it in, while the
// widget's own font fits: a button cut only when chosen. cutTexts holds these too.
QStringList stateCuts(QWidget *root);

// The visible buttons under `root` that draw a "&" of their text as a shortcut underline.
QStringList underlinedAmpersands(QWidget *root);

// Checkable buttons and tabs of one group (one parent) under `root` whose chosen and other members, as
// drawn in `image` (the picture of `window`), differ by less than 3 : 1 in their fill and in their text;
// and tab bars whose current tab draws so like another.
QStringList alikeChips(QWidget *root, QWidget *window, const QImage &image);

// The chosen and the other members of a group under `root` (a tab tile, a chip with an icon) whose
// symbol, as drawn in `image`, stands under 3 : 1 off the fill right around it: the fill the symbol
// lies on, which for a tile is its own and not the page around the member.
QStringList faintSymbols(QWidget *root, QWidget *window, const QImage &image);

// Buttons without words under `root` that draw nothing in `image` (no pixel 1.5 : 1 off the ground
// around them): a symbol missing or drawn in the colour behind it.
QStringList blankButtons(QWidget *root, QWidget *window, const QImage &image);

// Symbol buttons (push and tool buttons without words) under `root` standing on a dark ground in
// `image` (the picture of `window`) that fill themselves with the platform's light button colour: a
// control no look reached, a light square on the dark page.
QStringList lightButtons(QWidget *root, QWidget *window, const QImage &image);

// Controls and texts under `root` laid out at 0 × 0 or squeezed under their minimum size, and scroll
// pages laid out empty while they hold widgets.
QStringList squeezedControls(QWidget *root);

// Scroll areas under `root` that scroll up and down but whose page is wider than what they show.
QStringList widePages(QWidget *root);

// Each drop-down shown under `root` opened in turn: the texts of its list under 4.5 : 1 against the
// list's own drawing; `measured` and `lowest` grow with every text measured.
QStringList faintDropDownLists(QWidget *root, const QString &tag, int &measured, double &lowest);

// The texts shown under `root` (in `window`) that are the English wording of a copy table row whose
// Afrikaans differs: read on an Afrikaans screen, each is a text left untranslated.
QStringList englishTexts(QWidget *root, QWidget *window);

// The visible check boxes under `root` standing on a dark ground in `image` (the picture of `window`)
// whose box draws nothing 3 : 1 off that ground: a tick box nobody sees.
QStringList faintCheckBoxes(QWidget *root, QWidget *window, const QImage &image);

// Whether most of `image` is dark (its median under 0.2 of relative luminance): a page light words
// stand on.
bool darkPicture(const QImage &image);

// A dialog, sheet or page `surface` (a sheet is measured by its panel) that draws the platform's own
// light window colour, unstyled, along half or more of its edge in `image` (the picture of `window`).
QStringList platformGrounds(QWidget *surface, QWidget *window, const QImage &image);

// The picture of `window` as measured (settled when asked).
QImage windowPicture(QWidget *window);

} // namespace LookMeasure
