/*
 * Lays a modal panel over a window, fills it with guide cards and a support chat, and hands the
 * user's choice back to an awaiting coroutine. A card or the chat emits chosen, the dialog turns
 * that into closeWith(), and the closed signal resumes the coroutine, which deletes the dialog and
 * returns the value. Inside the popup, the search text drives rebuildGuides(), while m_chatTab
 * decides through updateTabs() which page is in front. Widgets are built without texts;
 * readTexts() fills them and runs again on a language change, so it needs every widget to exist
 * first.
 */
#include "features/help/support/yarla_help_popup.h"

#include "core/async.h"
#include "kit/shared/lesson/lesson_fonts.h"
#include "features/help/support/support_chat_screen.h"
#include "features/help/support/yarla_guide_search.h"
#include "features/help/support/yarla_icons.h"
#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/language_reread.h"
#include "kit/ui/see_through_page.h"
#include "kit/shared/help/help_colours.h"
#include "kit/ui/look_sheet.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QColor kYarlaSeed = QColor::fromRgba(HelpColour::seed);
const QColor kYarlaBackground = QColor::fromRgba(HelpColour::page);

// Plain text keeps titles and typed questions literal: a search for "<b>" shows those three
// characters in the chat entry line instead of being read as markup.
QLabel *yarlaText(const QString &text, const char *name, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Starts from the widget's present font, so the family it has taken from the panel stays and just
// the size and weight change.
void yarlaSetPixelSize(QWidget *widget, int pixels, bool bold = false)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace

YarlaPopupDialog::YarlaPopupDialog(QWidget *window) : QWidget(window), m_panel(new QFrame(this))
{
    setObjectName(QStringLiteral("yarla-popup"));
    setFocusPolicy(Qt::StrongFocus);
    m_panel->setObjectName(QStringLiteral("yarla-popup-panel"));
    m_panel->setStyleSheet(
        lookSheet(QStringLiteral("#yarla-popup-panel { background: %help.page%; border-radius: %1px; }")).arg(kRadius));
    QPalette palette = m_panel->palette();
    palette.setColor(QPalette::Window, kYarlaBackground);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::WindowText, QColor::fromRgba(HelpColour::ink));
    palette.setColor(QPalette::Text, QColor::fromRgba(HelpColour::ink));
    palette.setColor(QPalette::ButtonText, kYarlaSeed.darker(130));
    palette.setColor(QPalette::Button, kYarlaSeed.lighter(185));
    palette.setColor(QPalette::Highlight, kYarlaSeed);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    m_panel->setPalette(palette);
    LessonFonts::ensureRegistered();
    m_panel->setFont(LessonFonts::font(QStringLiteral("Sen"), 15, QFont::Normal, window));
    auto *layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    place();
    // The popup is a plain child widget outside any layout, so nothing resizes it with the window;
    // this filter lets place() follow each resize.
    window->installEventFilter(this);
    // A filter on the application sees events for the widgets beside the popup too, which is what
    // lets eventFilter() hold back their keys and clicks.
    qApp->installEventFilter(this);
}

// The application's filter comes off before the QWidget part is torn down, so events raised during
// that teardown no longer pass through this object.
YarlaPopupDialog::~YarlaPopupDialog()
{
    qApp->removeEventFilter(this);
}

// Adding to the layout makes the panel the parent, so the content is deleted with the popup. A
// second call would stack another widget below the first, not replace it.
void YarlaPopupDialog::setContent(QWidget *content)
{
    m_panel->layout()->addWidget(content);
}

// Covers the whole window and centres the panel in it. A 1000 × 700 window leaves 976 × 676 inside
// the insets; the width is capped at 760, so the panel is 760 × 676 at (120, 12). The outer max
// keeps a window narrower than 24 from giving a negative size.
void YarlaPopupDialog::place()
{
    setGeometry(parentWidget()->rect());
    const int width = std::max(0, std::min(this->width() - 2 * kInset, kMaxWidth));
    const int height = std::max(0, std::min(this->height() - 2 * kInset, kMaxHeight));
    m_panel->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

// The first value wins: later calls, such as a second Escape still in the queue, emit nothing.
// This neither hides nor deletes the popup; showYarlaPopupDialog() does so when it resumes.
void YarlaPopupDialog::closeWith(const QVariant &value)
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT closed(value);
}

// Returning true swallows an event, false lets it go on. The order matters: the Escape test comes
// before the test that lets the popup's own widgets through, so Escape also closes while the
// search field has focus.
bool YarlaPopupDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Returns false so that the window still handles its own resize.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
        return false;
    }
    // Events addressed to the native QWindow are not for a QWidget, so the cast gives null and
    // they pass; Qt can then route them to widgets inside the popup.
    auto *widget = qobject_cast<QWidget *>(watched);
    // Escape closes the popup, as it closes a dialog, wherever the window's focus lies; the close is
    // queued, as closing ends the popup.
    if (widget && widget->window() == window() && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        QMetaObject::invokeMethod(this, [this] { closeWith(QVariant()); }, Qt::QueuedConnection);
        return true;
    }
    // Lets through the popup, its descendants and other top-level windows, such as menus or
    // dialogs opened from it. What remains is the window itself and the widgets beside the popup;
    // of their events just the input listed below is swallowed, so painting and layout go on
    // behind it.
    if (!widget || widget->window() != window() || widget == this || isAncestorOf(widget))
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

// Qt offers an ignored mouse press to the parent widget, so accepting it here also ends presses on
// bare parts of the panel that bubble up.
void YarlaPopupDialog::mousePressEvent(QMouseEvent *event)
{
    event->accept(); // a click outside the panel does not close it
}

// The caller's coroutine stays suspended while the popup is open. A null screen gives an invalid
// QVariant at once, without calling the builder.
QCoro::Task<QVariant> showYarlaPopupDialog(QWidget *screen, std::function<QWidget *(YarlaPopupDialog *)> builder)
{
    if (!screen)
        co_return QVariant();
    SharedResult<QVariant> outcome;
    // The window owns the popup and may delete it during the wait; the QPointer then turns null
    // instead of dangling.
    QPointer<YarlaPopupDialog> dialog = new YarlaPopupDialog(screen->window());
    // Over the whole window, above the pages' language scope: it speaks the language of its page.
    KestrovaLanguageScope::opensFrom(dialog, screen);
    QObject::connect(dialog, &YarlaPopupDialog::closed, dialog,
                     [outcome](const QVariant &value) mutable { outcome.complete(value); });
    // Ends the wait when the window takes the popup down with it, as closed is not emitted then.
    // The receiver is the application, which outlives the dialog. After a normal close this also
    // runs, at the delete below, when the value has already been read.
    QObject::connect(dialog, &QObject::destroyed, qApp, [outcome]() mutable { outcome.complete(QVariant()); });
    dialog->setContent(builder(dialog));
    dialog->show();
    dialog->raise();
    // Takes the keyboard focus away from the page underneath, whose key events are swallowed from
    // now on.
    dialog->setFocus(Qt::OtherFocusReason);
    const QVariant value = co_await outcome;
    // The value is held in a local by now, so the popup and its content can go. If the window has
    // already deleted them, the pointer is null and the delete does nothing.
    delete dialog.data();
    co_return value;
}

YarlaAvatar::YarlaAvatar(int size, QWidget *parent) : ZidaAvatar(size, true, false, true, parent)
{
    setObjectName(QStringLiteral("yarla-avatar"));
}

// The radius of 22 is half the minimum height of 44, which rounds the ends fully at that height.
YarlaPopupTab::YarlaPopupTab(const QString &label, const QIcon &icon, QWidget *parent) : QPushButton(icon, label, parent)
{
    setCheckable(true);
    setMinimumHeight(44);
    setStyleSheet(
        lookSheet(QStringLiteral("QPushButton { border-radius: 22px; padding: 8px 14px; background: transparent;"
                                 " color: %help.deep%; }"
                                 "QPushButton:checked { background: %help.seed%; color: white; }")));
}

// A click flips a checkable button before clicked is emitted. updateTabs() then writes the real
// state through here, so clicking the tab already in use leaves it filled.
void YarlaPopupTab::setSelected(bool selected)
{
    setChecked(selected);
}

// Repeats four colours by position. The second modulo brings negative positions into range: 5
// gives 1, and -1 gives (-1 + 4) % 4 = 3.
QColor YarlaGuideCard::accentFor(int position)
{
    static const QColor colours[] = {
        QColor::fromRgba(HelpColour::guideCardFirst), QColor::fromRgba(HelpColour::guideCardSecond),
        QColor::fromRgba(HelpColour::guideCardThird), QColor::fromRgba(HelpColour::guideCardFourth)};
    return colours[((position % 4) + 4) % 4];
}

YarlaGuideCard::YarlaGuideCard(const YarlaScreenHelpAction &action, int position, QWidget *parent)
    : QPushButton(parent), m_accent(accentFor(position))
{
    setObjectName(QStringLiteral("yarla-guide-card"));
    // Screens hand their guides in English; the card shows them in the popup's language.
    const FamilyCopy copy = FamilyCopy::of(parent);
    // The button's own text stays empty, as labels draw the card, so assistive tools need the
    // title set as its name.
    setAccessibleName(copy.text(action.title));
    setStyleSheet(lookSheet(
        QStringLiteral("#yarla-guide-card { background: white; border-radius: 20px; border: 1px solid %help.line%;"
                       " text-align: left; }")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("yarla-guide-icon"));
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(action.icon.pixmap(24, 24));
    QColor tint = m_accent;
    // An alpha of 36 out of 255 makes the square about 14% opaque. The name has to be written as
    // HexArgb below, since the default form drops the alpha.
    tint.setAlpha(36);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(tint.name(QColor::HexArgb)));
    top->addWidget(icon);
    top->addStretch(1);
    auto *arrow = new QLabel(this);
    arrow->setObjectName(QStringLiteral("yarla-guide-arrow"));
    arrow->setPixmap(yarlaIcon(YarlaIcon::arrowUpRight, m_accent).pixmap(20, 20));
    top->addWidget(arrow);
    column->addLayout(top);
    QLabel *title = yarlaText(copy.text(action.title), "yarla-guide-title", this);
    yarlaSetPixelSize(title, 17, true);
    column->addWidget(title);
    column->addWidget(yarlaText(copy.text(action.description), "yarla-guide-description", this));
    QLabel *more = yarlaText(copy.text(QStringLiteral("Show me")), "yarla-guide-more", this);
    more->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(m_accent.name()));
    column->addWidget(more);
    // Labels cover most of the card; letting the mouse through them makes a click or hover
    // anywhere reach the button.
    for (QLabel *label : findChildren<QLabel *>())
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // QPushButton derives its size hint from its own text and icon, both unset here, so the height
    // the column asks for is set as the minimum; without it the labels could be squeezed.
    setMinimumHeight(column->sizeHint().height());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

// Builds header, tabs and pages in that order, then selects the tab and reads the texts.
// rebuildGuides(), reached through readTexts(), uses the search field, clear button, results
// layout and scroll area, so readTexts() must stay after all of them.
YarlaHelpPopup::YarlaHelpPopup(QString areaTitle, QString areaDescription, QList<YarlaScreenHelpAction> actions,
                               QWidget *parent)
    : QWidget(parent), m_areaTitle(std::move(areaTitle)), m_areaDescription(std::move(areaDescription)),
      m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("yarla-help-popup"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(14, 14, 14, 14);
    root->setSpacing(12);
    buildHeader(root);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(8);
    m_guidesTab = new YarlaPopupTab(QString(), yarlaIcon(YarlaIcon::explore), this);
    m_guidesTab->setObjectName(QStringLiteral("yarla-guides-tab"));
    m_chatTabButton = new YarlaPopupTab(QString(), yarlaIcon(YarlaIcon::sparkle), this);
    m_chatTabButton->setObjectName(QStringLiteral("yarla-chat-tab"));
    connect(m_guidesTab, &QPushButton::clicked, this, &YarlaHelpPopup::showGuides);
    // clicked carries a checked flag; the lambda drops it and calls ask() without a question,
    // which keeps an earlier one.
    connect(m_chatTabButton, &QPushButton::clicked, this, [this] { ask(); });
    tabs->addWidget(m_guidesTab, 1);
    tabs->addWidget(m_chatTabButton, 1);
    root->addLayout(tabs);

    m_pages = new QStackedWidget(this);
    m_guidesPage = new QScrollArea;
    m_guidesPage->setObjectName(QStringLiteral("yarla-guides"));
    m_guidesPage->setWidgetResizable(true);
    m_guidesPage->setFrameShape(QFrame::NoFrame);
    m_guidesPage->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *guides = new QWidget;
    auto *column = new QVBoxLayout(guides);
    column->setContentsMargins(4, 4, 4, 4);
    column->setSpacing(12);
    m_headline = yarlaText(QString(), "yarla-guides-headline", guides);
    column->addWidget(m_headline);
    m_description = yarlaText(QString(), "yarla-guides-description", guides);
    column->addWidget(m_description);
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(guides);
    m_search->setObjectName(QStringLiteral("yarla-guide-search"));
    m_search->addAction(yarlaIcon(YarlaIcon::search), QLineEdit::LeadingPosition);
    m_clear = new QToolButton(guides);
    m_clear->setObjectName(QStringLiteral("yarla-guide-clear"));
    m_clear->setIcon(yarlaIcon(YarlaIcon::close));
    m_clear->hide();
    connect(m_clear, &QToolButton::clicked, m_search, &QLineEdit::clear);
    // Each edit rebuilds the list, and so does the clear button, because emptying the field emits
    // textChanged as well.
    connect(m_search, &QLineEdit::textChanged, this, &YarlaHelpPopup::rebuildGuides);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(m_clear);
    column->addLayout(searchRow);
    auto *results = new QWidget(guides);
    m_results = new QVBoxLayout(results);
    m_results->setContentsMargins(0, 0, 0, 0);
    m_results->setSpacing(12);
    column->addWidget(results);
    m_footnote = yarlaText(QString(), "yarla-guides-footnote", guides);
    column->addWidget(m_footnote);
    column->addStretch(1);
    setSeeThroughPage(m_guidesPage, guides);
    // With background filling off for both viewport and page, the panel's colour shows between the
    // cards.
    m_guidesPage->viewport()->setAutoFillBackground(false);
    guides->setAutoFillBackground(false);
    m_chatPage = new QWidget;
    m_chatPage->setObjectName(QStringLiteral("yarla-chat-page"));
    // Stays empty until ask() first creates the chat and adds it through m_chatPage->layout().
    new QVBoxLayout(m_chatPage);
    m_pages->addWidget(m_guidesPage);
    m_pages->addWidget(m_chatPage);
    root->addWidget(m_pages, 1);

    updateTabs();
    readTexts();
    // The popup is laid over its window after it is built: it reads the opener's language then,
    // and again whenever that changes.
    LanguageReread::watch(this, [this] { readTexts(); });
}

// Translates from the untranslated members each time, so a second language change does not start
// from already translated text. The search text is left alone, so a running search survives.
void YarlaHelpPopup::readTexts()
{
    const FamilyCopy copy = FamilyCopy::of(this);
    m_guidesTab->setText(copy.text(QStringLiteral("Show me around")));
    m_chatTabButton->setText(copy.text(QStringLiteral("Ask Zode")));
    m_headline->setText(copy.text(QStringLiteral("Less searching.\nMore adventuring.")));
    m_search->setPlaceholderText(copy.text(QStringLiteral("Where is…? What does…?")));
    m_clear->setToolTip(copy.text(QStringLiteral("Clear search")));
    m_clear->setAccessibleName(m_clear->toolTip());
    m_footnote->setText(copy.text(QStringLiteral("Guides show you the controls. You stay in charge of every change.")));
    m_kicker->setText(copy.text(QStringLiteral("YOUR ZORALUNE COMPANION")));
    m_close->setToolTip(copy.text(QStringLiteral("Close help")));
    m_close->setAccessibleName(m_close->toolTip());
    m_area->setText(QStringLiteral("Zode · ") + copy.text(m_areaTitle));
    m_description->setText(copy.text(m_areaDescription));
    updateHeader();
    // Cards, section line and chat entry hold translated texts of their own and are made anew
    // rather than updated.
    rebuildGuides();
}

void YarlaHelpPopup::buildHeader(QVBoxLayout *root)
{
    m_header = new QFrame(this);
    m_header->setObjectName(QStringLiteral("yarla-popup-header"));
    m_header->setStyleSheet(
        lookSheet(QStringLiteral("#yarla-popup-header { background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                 " stop:0 %help.popupTop%, stop:1 %help.deep%); border-radius: 22px; }"
                                 "#yarla-popup-header QLabel { color: white; }"
                                 // The white "×" on the header itself: the platform's light button drew it unseen.
                                 "#yarla-popup-close { background: transparent; border: none; border-radius: 14px; padding: 4px; }"
                                 "#yarla-popup-close:hover, #yarla-popup-close:focus { background: %help.seed%; }")));
    auto *row = new QHBoxLayout(m_header);
    row->setContentsMargins(16, 12, 12, 12);
    row->setSpacing(12);
    // A layout of its own holds the avatar's place, so that updateHeader() can swap the avatar
    // without disturbing the rest of the row.
    m_avatarSlot = new QVBoxLayout;
    row->addLayout(m_avatarSlot);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_kicker = yarlaText(QString(), "yarla-popup-kicker", m_header);
    m_title = yarlaText(QString(), "yarla-popup-title", m_header);
    m_area = yarlaText(QString(), "yarla-popup-area", m_header);
    yarlaSetPixelSize(m_kicker, 11, true);
    texts->addWidget(m_kicker);
    texts->addWidget(m_title);
    texts->addWidget(m_area);
    row->addLayout(texts, 1);
    auto *close = new QToolButton(m_header);
    m_close = close;
    close->setObjectName(QStringLiteral("yarla-popup-close"));
    close->setIcon(yarlaIcon(YarlaIcon::close, Qt::white));
    connect(close, &QToolButton::clicked, this, &YarlaHelpPopup::closeRequested);
    row->addWidget(close, 0, Qt::AlignTop);
    root->addWidget(m_header);
    updateHeader();
}

// Fits the header to m_short. The avatar is given its size when constructed, so a new size means a
// new avatar; the check keeps the present one when just the language has changed or the height
// stays on the same side of the limit.
void YarlaHelpPopup::updateHeader()
{
    const int size = m_short ? 44 : 76;
    if (!m_avatar || m_avatar->avatarSize() != size) {
        delete m_avatar;
        m_avatar = new YarlaAvatar(size, m_header);
        m_avatarSlot->addWidget(m_avatar);
    }
    m_kicker->setVisible(!m_short);
    m_area->setVisible(!m_short);
    m_title->setText(FamilyCopy::of(this).text(m_short ? QStringLiteral("Ask Zode") : QStringLiteral("Hi, I’m Zode.")));
    yarlaSetPixelSize(m_title, m_short ? 20 : 26, true);
}

// Does the costly work just when a threshold is crossed: a height of 479 gives the short header,
// 480 the full one, and the cards are rebuilt if the column count differs from the one last laid
// out.
void YarlaHelpPopup::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const bool isShortNow = height() < kShortHeight;
    if (isShortNow != m_short) {
        m_short = isShortNow;
        updateHeader();
    }
    yarlaSetPixelSize(m_headline, m_guidesPage->width() >= 400 ? 32 : 26, true);
    if (columnCount() != m_columns)
        rebuildGuides();
}

// Measures the viewport, not the scroll area, so a vertical scroll bar that takes up room counts:
// 580 gives two columns, 579 gives one.
int YarlaHelpPopup::columnCount() const
{
    return m_guidesPage->viewport()->width() >= 580 ? 2 : 1;
}

// Throws away the whole results column and makes it again from the search text, the language and
// the width. It runs on each edit, on a language change and when the column count changes.
void YarlaHelpPopup::rebuildGuides()
{
    const QString trimmed = m_search->text().trimmed();
    // Tests the untrimmed text: a field holding just spaces can still be cleared, though it counts
    // as no search below and lists every guide.
    m_clear->setVisible(!m_search->text().isEmpty());
    // takeAt() hands over the layout item but leaves the widget a child of the host. Hiding it
    // removes it from view at once, while deleteLater() waits for the event loop, so a widget
    // still handling an event is not destroyed under it.
    while (QLayoutItem *item = m_results->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    QWidget *host = m_results->parentWidget();
    const QList<YarlaScreenHelpAction> matches = matchingYarlaGuides(m_actions, m_search->text());

    const FamilyCopy copy = FamilyCopy::of(this);
    QString section = copy.format(QStringLiteral("EXPLORE {area}"), {{QStringLiteral("area"), copy.text(m_areaTitle).toUpper()}});
    // Just a count of 1 takes the singular; no match reads "0 MATCHING GUIDES".
    if (!trimmed.isEmpty())
        section = copy.format(matches.size() == 1 ? QStringLiteral("{count} MATCHING GUIDE") : QStringLiteral("{count} MATCHING GUIDES"),
                              {{QStringLiteral("count"), int(matches.size())}});
    QLabel *sectionLine = yarlaText(section, "yarla-guide-section", host);
    yarlaSetPixelSize(sectionLine, 12, true);
    m_results->addWidget(sectionLine);

    // Also reached with an empty search when the screen handed over no guides.
    if (matches.isEmpty()) {
        QLabel *none = yarlaText(copy.text(QStringLiteral("No matching walkthrough here yet. Ask Zode below for a Kestrova guide.")),
                                 "yarla-guide-empty", host);
        none->setStyleSheet(QStringLiteral("background: white; border-radius: 16px; padding: 14px;"));
        m_results->addWidget(none);
    }

    // Stored before the cards are placed, as resizeEvent() compares against it to decide whether
    // this layout still fits.
    m_columns = columnCount();
    auto *grid = new QWidget(host);
    grid->setObjectName(QStringLiteral("yarla-guide-grid"));
    auto *cells = new QGridLayout(grid);
    cells->setContentsMargins(0, 0, 0, 0);
    cells->setSpacing(12);
    for (int column = 0; column < m_columns; ++column)
        cells->setColumnStretch(column, 1);
    // Fills row by row: with two columns, card 3 goes to row 1, column 1. The position counts
    // within the matches, so a guide's accent can change as the search narrows.
    for (int i = 0; i < matches.size(); ++i) {
        // The lambda below keeps its own copy of the action, since the list of matches ends with
        // this method.
        const YarlaScreenHelpAction action = matches.at(i);
        auto *card = new YarlaGuideCard(action, i, grid);
        connect(card, &QPushButton::clicked, this, [this, action] { Q_EMIT chosen(action); });
        cells->addWidget(card, i / m_columns, i % m_columns);
    }
    m_results->addWidget(grid);

    auto *entry = new QPushButton(host);
    entry->setObjectName(QStringLiteral("yarla-chat-entry"));
    entry->setStyleSheet(lookSheet(
        QStringLiteral("#yarla-chat-entry { background: %help.soft%; border-radius: 20px; text-align: left; }")));
    auto *entryColumn = new QVBoxLayout(entry);
    entryColumn->setContentsMargins(16, 12, 16, 12);
    QLabel *entryTitle = yarlaText(copy.text(QStringLiteral("Chat with Zode")), "yarla-chat-entry-title", entry);
    yarlaSetPixelSize(entryTitle, 16, true);
    QLabel *entryLine = yarlaText(trimmed.isEmpty()
                                      ? copy.text(QStringLiteral("Get an explanation, report a problem, or reach a real person."))
                                      : copy.format(QStringLiteral("Ask about “{question}”"), {{QStringLiteral("question"), trimmed}}),
                                  "yarla-chat-entry-line", entry);
    for (QLabel *label : {entryTitle, entryLine}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        entryColumn->addWidget(label);
    }
    entry->setMinimumHeight(entryColumn->sizeHint().height());
    connect(entry, &QPushButton::clicked, this, [this] {
        const QString question = m_search->text().trimmed();
        // A blank field passes no question, so ask() leaves an earlier one in place instead of
        // overwriting it with an empty string.
        ask(question.isEmpty() ? std::nullopt : std::optional<QString>(question));
    });
    m_results->addWidget(entry);

    // A child added to a parent already on screen starts hidden, so the new widgets are shown
    // here. The results layout holds widgets alone, which makes widget() non-null for each item.
    for (int i = 0; i < m_results->count(); ++i)
        m_results->itemAt(i)->widget()->show();
}

// Dropping the focus first keeps typed keys from going to a field on the page about to be hidden.
// The chat object is kept, so returning to it does not start a new one.
void YarlaHelpPopup::showGuides()
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    m_chatTab = false;
    updateTabs();
}

// The one place where m_chatTab reaches the buttons, the page stack and the chat; call it after
// each change of the flag. Before the first ask() there is no chat to tell.
void YarlaHelpPopup::updateTabs()
{
    m_guidesTab->setSelected(!m_chatTab);
    m_chatTabButton->setSelected(m_chatTab);
    m_pages->setCurrentWidget(m_chatTab ? m_chatPage : static_cast<QWidget *>(m_guidesPage));
    if (m_chat)
        m_chat->setActive(m_chatTab);
}

// Opens the chat tab, creating the chat on first use and reusing it later. The question is
// remembered: after ask("roster"), a plain ask() from the tab button still passes "roster" on.
void YarlaHelpPopup::ask(std::optional<QString> question)
{
    if (QWidget *focused = QApplication::focusWidget())
        focused->clearFocus();
    m_chatOpened = true;
    m_chatTab = true;
    if (question)
        m_question = question;
    if (!m_chat) {
        m_chat = new SupportChatScreen(true, true, m_question, m_actions,
                                       [this](const YarlaScreenHelpAction &action) { Q_EMIT chosen(action); }, m_chatPage);
        m_chatPage->layout()->addWidget(m_chat);
    } else {
        m_chat->setInitialText(m_question);
    }
    updateTabs();
}

// The chosen action travels as a QVariant; showYarlaPopup() checks its type and unpacks it, while
// the invalid QVariant from the close button or Escape becomes nullopt. The action's onSelected is
// not run here; the caller receives the action and decides.
QCoro::Task<std::optional<YarlaScreenHelpAction>> showYarlaHelpPopup(QWidget *screen, QString areaTitle,
                                                                      QString areaDescription,
                                                                      QList<YarlaScreenHelpAction> actions,
                                                                      std::function<void(YarlaHelpPopup *)> shown)
{
    co_return co_await showYarlaPopup<YarlaScreenHelpAction>(
        screen, [areaTitle, areaDescription, actions, shown](YarlaPopupDialog *dialog) -> QWidget * {
            auto *popup = new YarlaHelpPopup(areaTitle, areaDescription, actions);
            if (shown)
                shown(popup);
            QObject::connect(popup, &YarlaHelpPopup::chosen, dialog, [dialog](const YarlaScreenHelpAction &action) {
                dialog->closeWith(QVariant::fromValue(action));
            });
            QObject::connect(popup, &YarlaHelpPopup::closeRequested, dialog, [dialog] { dialog->closeWith(QVariant()); });
            return popup;
        });
}

#include "moc_yarla_help_popup.cpp"
