/*
 * Builds the frame shared by the document screens and the widgets their lists are made of. The
 * constructor lays out the bar, the progress indicator and the scrolling list, and showFirstLoad()
 * switches between the last two. A state change goes through scheduleRebuild() to the subclass's
 * rebuild(), which can empty the list with clearList() and fill it again from the static builders.
 * Those builders return widgets without a parent, so the caller must place them in a layout.
 */
#include "screens/parent_document_page.h"

#include "features/arcade/hub/platform/space_theme.h"
#include "kit/family/family_copy.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_views.h"
#include "platform/routing/navigator.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"
#include "kit/ui/look_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

ParentDocumentPage::ParentDocumentPage(const char *titleKey, const char *refreshTipKey, QWidget *parent)
    : QWidget(parent)
{
    // Looks the key up for the widget it is given, at the time of the call, so each reader below
    // can run again after a language change.
    const auto words = [](const QWidget *widget, const char *key) {
        return KestrovaCopy::of(widget).text(QString::fromLatin1(key));
    };
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);

    auto *bar = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("←"));
    back->setObjectName(QStringLiteral("documentBack"));
    const auto readBack = [back, words] {
        back->setAccessibleName(words(back, "documents.back"));
        back->setToolTip(back->accessibleName());
    };
    // Run once by hand for the first text; the watch on the next line covers later language
    // changes.
    readBack();
    LanguageReread::watch(back, readBack);
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    bar->addWidget(back);
    QLabel *heading = text(QString(), 20, true);
    heading->setObjectName(QStringLiteral("documentTitle"));
    LanguageReread::text(heading, [heading, words, titleKey] { return words(heading, titleKey); });
    bar->addWidget(heading, 1);
    m_refresh = new QPushButton(QStringLiteral("⟳"));
    m_refresh->setObjectName(QStringLiteral("documentRefresh"));
    const auto readRefresh = [refresh = m_refresh, words, refreshTipKey] {
        refresh->setToolTip(words(refresh, refreshTipKey));
        refresh->setAccessibleName(refresh->toolTip());
    };
    readRefresh();
    LanguageReread::watch(m_refresh, readRefresh);
    bar->addWidget(m_refresh);
    column->addLayout(bar);

    auto *indicator = new QProgressBar;
    // An empty range makes Qt show a busy bar without a percentage.
    indicator->setRange(0, 0);
    indicator->setTextVisible(false);
    indicator->setFixedWidth(120);
    const auto readLoading = [indicator, words] { indicator->setAccessibleName(words(indicator, "documents.loading")); };
    readLoading();
    LanguageReread::watch(indicator, readLoading);
    m_firstLoad = new QWidget;
    auto *centred = new QVBoxLayout(m_firstLoad);
    centred->addStretch();
    centred->addWidget(indicator, 0, Qt::AlignHCenter);
    centred->addStretch();
    // The indicator and the scroll area share the space under the bar with the same stretch.
    // Neither is hidden here; showFirstLoad() picks one.
    column->addWidget(m_firstLoad, 1);

    m_scroll = new QScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    // Stretches of 1, 100 and 1 give a narrow page almost wholly to the list. Once the list
    // reaches its maximum the side stretches take the rest: with 1200 available, about 190 on each
    // side of 820.
    row->addStretch(1);
    auto *listHost = new QWidget;
    listHost->setMaximumWidth(kListWidth);
    m_list = new QVBoxLayout(listHost);
    m_list->setSpacing(12);
    row->addWidget(listHost, 100);
    row->addStretch(1);
    setSeeThroughPage(m_scroll, page);
    column->addWidget(m_scroll, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(new ParentSurface(body));
}

// A page no navigator holds yet counts as shown, so a load begun before it is placed can still
// apply its result. Once a navigator has been seen, m_placed stays set, which tells a page that
// was let go from one not yet placed.
bool ParentDocumentPage::isShownPage() const
{
    if (!m_placed && Navigator::of(this))
        m_placed = true;
    return m_placed ? Navigator::isMounted(this) : true;
}

// Several requests in one turn of the event loop give one rebuild: three changes in a row queue a
// single timer. The page is the timer's context, so a destroyed page is not rebuilt.
void ParentDocumentPage::scheduleRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuild(), so a request made during the rebuild queues another one
        // instead of being lost.
        m_rebuildQueued = false;
        rebuild();
    });
}

void ParentDocumentPage::showFirstLoad(bool firstLoad)
{
    m_firstLoad->setVisible(firstLoad);
    m_scroll->setVisible(!firstLoad);
}

// Removes the widgets placed directly in the list. Widgets inside a nested layout are not reached,
// so wrap such a row in a widget before adding it.
void ParentDocumentPage::clearList()
{
    while (QLayoutItem *entry = m_list->takeAt(0)) {
        if (QWidget *widget = entry->widget()) {
            // Deletion waits for the event loop, as the widget may still be handling a signal;
            // hiding it keeps the old row from being drawn over the new ones meanwhile.
            widget->hide();
            widget->deleteLater();
        }
        // takeAt() hands the layout item to the caller, and the item does not own its widget, so
        // the two are released separately.
        delete entry;
    }
}

// Without a navigator there is nowhere to show the message, and it is dropped.
void ParentDocumentPage::say(const QString &message)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->showSnackBar(message, std::chrono::seconds(4));
}

// A point size of 0 or less keeps the label's own size; the builders below pass 0 for ordinary
// lines.
QLabel *ParentDocumentPage::text(const QString &value, int pointSize, bool bold, bool muted)
{
    QLabel *label = plainLabel(value, nullptr);
    QFont font = label->font();
    if (pointSize > 0)
        font.setPointSize(pointSize);
    font.setBold(bold);
    label->setFont(font);
    const ZoriTheme &theme = ZoriLook::theme();
    keepTextColour(label, muted ? theme.mutedText : theme.text);
    return label;
}

QWidget *ParentDocumentPage::panel(QWidget *content, const QColor &border)
{
    // An invalid colour, which is what the default argument gives, means no border colour is
    // passed on.
    return new SpacePanel(content, 16, std::nullopt, border.isValid() ? std::optional<QColor>(border) : std::nullopt);
}

QWidget *ParentDocumentPage::header(const QString &icon, const QString &title, const QString &line, const QString &newLine)
{
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel *badge = text(icon, 26);
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(52, 52);
    row->addWidget(badge, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    QLabel *heading = text(title, 18, true);
    heading->setObjectName(QStringLiteral("documentHeaderTitle"));
    column->addWidget(heading);
    column->addWidget(text(line, 0, false, true));
    // The line about new documents takes up no room when there is none.
    if (!newLine.isEmpty()) {
        QLabel *fresh = text(newLine, 0, true);
        fresh->setObjectName(QStringLiteral("documentNewLine"));
        // Set after text() has applied the theme's colour, so that lime is the colour kept.
        keepTextColour(fresh, kLime);
        column->addWidget(fresh);
    }
    row->addLayout(column, 1);
    return panel(content);
}

QWidget *ParentDocumentPage::refreshing(const QString &line)
{
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("documentRefreshing"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QProgressBar;
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(3);
    column->addWidget(bar);
    column->addWidget(text(line, 0, false, true));
    return box;
}

QWidget *ParentDocumentPage::failure(const QString &title, const QString &line, std::function<void()> retry)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(text(title, 0, true));
    column->addWidget(text(line, 0, false, true));
    auto *again = new QPushButton;
    LanguageReread::text(again, [again] { return FamilyCopy::of(again).text(QStringLiteral("Try again")); });
    again->setObjectName(QStringLiteral("documentTryAgain"));
    // The button is both sender and context, so the stored retry lives as long as the button. An
    // empty retry leaves the click without effect.
    QObject::connect(again, &QPushButton::clicked, again, [retry = std::move(retry)] {
        if (retry)
            retry();
    });
    column->addWidget(again, 0, Qt::AlignLeft);
    QWidget *box = panel(content, ZoriLook::theme().error);
    box->setObjectName(QStringLiteral("documentFailure"));
    return box;
}

QWidget *ParentDocumentPage::emptyPanel(const QString &title, const QString &line)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    // An empty title is left out, so the panel holds just the muted line.
    if (!title.isEmpty())
        column->addWidget(text(title, 0, true));
    column->addWidget(text(line, 0, false, true));
    QWidget *box = panel(content);
    box->setObjectName(QStringLiteral("documentEmpty"));
    return box;
}

QLabel *ParentDocumentPage::chip(const QString &label, const QColor &colour)
{
    QLabel *chip = plainLabel(label, nullptr);
    chip->setWordWrap(false);
    QFont font = chip->font();
    font.setBold(true);
    chip->setFont(font);
    // arg() fills %1 with the chip's colour and leaves %zori.documentChipText% alone, as no digit
    // follows its percent sign; lookSheet() receives that name still in place.
    chip->setStyleSheet(lookSheet(
        QStringLiteral(
            "QLabel { color: %zori.documentChipText%; background: %1; border-radius: 10px; padding: 2px 10px; }")
            .arg(colour.name())));
    return chip;
}

// `opening` changes the text and adds the spinner but does not disable the button; the caller
// decides that through `enabled`.
QPushButton *ParentDocumentPage::viewButton(const QString &label, bool opening, bool enabled, std::function<void()> view)
{
    auto *button = new QPushButton(opening ? QStringLiteral("Opening…") : label);
    button->setObjectName(QStringLiteral("documentView"));
    button->setEnabled(enabled);
    // Wide enough for the spinner beside "Opening…", so the card keeps its size.
    button->setMinimumWidth(180);
    if (opening) {
        // The button draws its own text, so this layout holds just the spinner, and the stretch
        // keeps it at the left edge.
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(12, 0, 12, 0);
        auto *spinner = new QProgressBar;
        spinner->setObjectName(QStringLiteral("documentOpeningSpinner"));
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(16, 16);
        row->addWidget(spinner);
        row->addStretch();
    }
    QObject::connect(button, &QPushButton::clicked, button, [view = std::move(view)] {
        if (view)
            view();
    });
    return button;
}

#include "moc_parent_document_page.cpp"
