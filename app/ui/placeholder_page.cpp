/*
 * Turns an empty widget into a titled page with a way back, and marks it so that other code can
 * recognise it. The button and the Escape key both end in closePage(), which leaves the decision
 * to the navigator. The version with two titles builds the same frame and then adds a follower
 * object, which listens to the page's events and swaps the heading's text when the language
 * changes.
 */
#include "ui/placeholder_page.h"

#include "platform/routing/navigator.h"
#include "ui/kestrova_copy.h"
#include "ui/kestrova_language_scope.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// A dynamic property used as the mark, so a page needs no special base class to be recognised.
const char *const kPlaceholderProperty = "kestrovaPlaceholderPage";

void closePage(QWidget *page)
{
    // A page that is under no navigator has nothing to be popped from, so the request is dropped.
    if (Navigator *navigator = Navigator::of(page))
        navigator->maybePop();
}

// Re-reads the title whenever the page may have come under another language.
class PlaceholderTitleFollower : public QObject
{
public:
    // The page is the follower's parent, so the follower is deleted along with it and the caller
    // keeps no pointer.
    PlaceholderTitleFollower(QWidget *page, QLabel *heading, QString english, QString afrikaans)
        : QObject(page), m_page(page), m_heading(heading), m_english(std::move(english)),
          m_afrikaans(std::move(afrikaans))
    {
        page->installEventFilter(this);
        // The first title is set here, as no language event need follow construction.
        apply();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_page && KestrovaLanguageScope::changesLanguageOf(event))
            apply();
        // The follower just observes: returning true would keep the event from the page.
        return false;
    }

private:
    void apply()
    {
        // Only "af" selects the Afrikaans title; any other language code gets the English one.
        const bool afrikaans = KestrovaCopy::of(m_page).language() == QLatin1String("af");
        m_heading->setText(afrikaans ? m_afrikaans : m_english);
    }

    QWidget *m_page;
    QLabel *m_heading;
    QString m_english;
    QString m_afrikaans;
};
} // namespace

void PlaceholderPage::frame(QWidget *page, const QString &title)
{
    page->setProperty(kPlaceholderProperty, true);
    auto *layout = new QVBoxLayout(page);
    auto *bar = new QHBoxLayout();
    auto *back = new QToolButton(page);
    back->setObjectName(QStringLiteral("pageBack"));
    back->setArrowType(Qt::LeftArrow);
    back->setToolTip(QStringLiteral("Back"));
    back->setAccessibleName(QStringLiteral("Back"));
    // With the page as context object, the connection ends when the page is destroyed and the
    // captured pointer is not used after that.
    QObject::connect(back, &QToolButton::clicked, page, [page] { closePage(page); });
    bar->addWidget(back);
    auto *heading = new QLabel(title, page);
    heading->setObjectName(QStringLiteral("pageTitle"));
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setBold(true);
    // Scaled from the current font, so 10 pt becomes 13 pt and a larger base size grows with it.
    font.setPointSizeF(font.pointSizeF() * 1.3);
    heading->setFont(font);
    bar->addWidget(heading, 1);
    layout->addLayout(bar);
    // Takes up the remaining height and so holds the bar at the top.
    layout->addStretch();
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), page);
    // The page is hidden while covered, and a hidden page's shortcut does not fire.
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, page, [page] { closePage(page); });
}

void PlaceholderPage::frame(QWidget *page, const QString &title, const QString &afrikaansTitle)
{
    // The heading is then found again by its object name, so the name given in the other overload
    // and the one searched for here must stay the same.
    frame(page, title);
    if (auto *heading = page->findChild<QLabel *>(QStringLiteral("pageTitle")))
        new PlaceholderTitleFollower(page, heading, title, afrikaansTitle);
}

bool PlaceholderPage::isPlaceholder(const QWidget *page)
{
    // A page that was never framed has no such property; the invalid QVariant reads as false, as
    // does a null page.
    return page && page->property(kPlaceholderProperty).toBool();
}
