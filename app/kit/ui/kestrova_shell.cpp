/*
 * Builds a page frame with a header of fixed height above a body that takes the remaining space.
 * The header is put together once in the constructor, but its height and back button depend on
 * where the page sits, so event() updates both when the page is reparented or shown. From then on
 * the navigator's stackChanged signal keeps the back button current. The navigator is held in a
 * QPointer, which turns null if it is destroyed.
 */
#include "kit/ui/kestrova_shell.h"

#include "kit/ui/program_icon.h"
#include "kit/ui/tinted_icon.h"
#include "platform/routing/navigator.h"
#include "kit/zori/zori_backdrop.h"
#include "kit/zori/zori_look.h"
#include "kit/ui/clamped_label.h"
#include "kit/ui/kestrova_language_picker.h"
#include "kit/ui/text_scale.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {
// Centres its one child, at most `maxWidth` wide and as high as itself.
class CentredColumn : public QWidget
{
public:
    // The child is placed by hand in resizeEvent(), without a layout, so its size hints do not
    // affect this widget.
    CentredColumn(QWidget *child, int maxWidth) : m_child(child), m_maxWidth(maxWidth)
    {
        if (m_child)
            m_child->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (!m_child)
            return;
        // The smallest limit wins, the child's own maximum width included. With a limit of 1000, a
        // 1400 wide column gives width 1000 at x = 200, and a 600 wide one gives width 600 at x =
        // 0.
        const int width = std::min({this->width(), m_maxWidth, m_child->maximumWidth()});
        m_child->setGeometry((this->width() - width) / 2, 0, width, height());
    }

private:
    QWidget *m_child;
    int m_maxWidth;
};
} // namespace

KestrovaShell::KestrovaShell(QString title, QString subtitle, QWidget *body, QList<QWidget *> actions,
                             QWidget *parent)
    : QWidget(parent), m_subtitleText(std::move(subtitle)), m_body(body)
{
    setObjectName(QStringLiteral("kestrovaShell"));
    ZoriLook::applyTo(this);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("kestrovaShellHeader"));
    auto *headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(12, 8, 12, 8);
    headerRow->setSpacing(8);

    m_back = new QToolButton(m_header);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setAutoRaise(true);
    m_back->setIconSize(QSize(24, 24));
    // The program's own arrow in the header's text colour: a style's arrow can draw nothing on a dark page.
    setTextTintedIcon(m_back, programIcon(QStringLiteral("chevron_left")));
    m_back->setToolTip(QStringLiteral("Back"));
    m_back->setAccessibleName(QStringLiteral("Back"));
    // Stays hidden until updateBackControl() finds a page to go back to.
    m_back->hide();
    // The navigator is looked up at click time, so the button follows a move to another navigator
    // and does nothing when there is none.
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (m_navigator)
            m_navigator->maybePop();
    });
    headerRow->addWidget(m_back);

    auto *titles = new QVBoxLayout();
    titles->setSpacing(2);
    auto *titleLabel = new ClampedLabel(std::move(title), 2, m_header);
    m_title = titleLabel;
    titleLabel->setObjectName(QStringLiteral("shellTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleLabel->setFont(titleFont);
    // Set on the labels themselves: the theme's style sheet decides their colour otherwise.
    const ZoriTheme &theme = ZoriLook::theme();
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.text.name(QColor::HexArgb)));
    titles->addWidget(titleLabel);
    if (!m_subtitleText.isEmpty()) {
        auto *subtitleLabel = new ClampedLabel(m_subtitleText, 2, m_header);
        subtitleLabel->setObjectName(QStringLiteral("shellSubtitle"));
        subtitleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.mutedText.name(QColor::HexArgb)));
        titles->addWidget(subtitleLabel);
    }
    headerRow->addLayout(titles, 1);

    // Null entries are skipped, so a caller may pass an optional action as null.
    for (QWidget *action : std::as_const(actions)) {
        if (action)
            headerRow->addWidget(action);
    }
    headerRow->addWidget(new KestrovaLanguagePicker(m_header));

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(m_header);
    page->addWidget(new ZoriBackdrop(new CentredColumn(m_body, kMaxBodyWidth), this), 1);

    m_header->setFixedHeight(headerHeight());
}

void KestrovaShell::setTitle(const QString &title)
{
    m_title->setFullText(title);
}

// Only the text part scales; the 16 equals the header row's 8 above and 8 below. At scale 1.5 with
// a subtitle this gives 1.5 x 84 + 16 = 142.
int KestrovaShell::headerHeight() const
{
    const double lines = m_subtitleText.isEmpty() ? 52 : 84;
    return int(std::lround(textScaleFactor(this) * lines + 16));
}

bool KestrovaShell::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        m_header->setFixedHeight(headerHeight());
        followNavigator();
    }
    return QWidget::event(event);
}

// Connects only when the navigator differs, so repeated show events do not stack up connections,
// and drops the old one first so it no longer drives this page. The button is updated either way,
// since the page's position may have changed under the same navigator.
void KestrovaShell::followNavigator()
{
    Navigator *navigator = Navigator::of(this);
    if (navigator != m_navigator) {
        if (m_navigator)
            disconnect(m_navigator, nullptr, this, nullptr);
        m_navigator = navigator;
        if (m_navigator)
            connect(m_navigator, &Navigator::stackChanged, this, &KestrovaShell::updateBackControl);
    }
    updateBackControl();
}

void KestrovaShell::updateBackControl()
{
    // The page can go back when it is not the first page of its navigator.
    QWidget *page = this;
    // Climbs to the ancestor that is a direct child of the navigator, because the shell may be
    // nested inside the page. Without a navigator the climb ends at the top-level widget, and the
    // null check below keeps the button hidden.
    while (page && page->parentWidget() != m_navigator)
        page = page->parentWidget();
    // Index 0 is the first page and -1 means the page is not in the list; both hide the button,
    // while index 1 or higher shows it.
    const bool canGoBack = m_navigator && page && m_navigator->pages().indexOf(page) > 0;
    m_back->setVisible(canGoBack);
}

#include "moc_kestrova_shell.cpp"
