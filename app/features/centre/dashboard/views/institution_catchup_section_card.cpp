/*
 * Draws one catch-up card with a header, search, selection chips, a page of rows and page
 * controls. Search text, page, selection and the running removal sit in a shared CatchupCardState,
 * so they survive when the card is replaced by a new one on the same state. Handlers change that
 * state and then call redrawBody, which rebuilds everything below the search field from it. Rows
 * are drawn by the builder passed in, and removeSelection awaits the removal callback and may
 * outlive the card. A card without rows has just a header with a refresh button.
 */
#include "features/centre/dashboard/views/institution_catchup_section_card.h"

#include "core/error_zone.h"
#include "features/centre/dashboard/views/dashboard_page_controls.h"
#include "kit/shared/dashboard/dashboard_icons.h"
#include "kit/shared/dashboard/dashboard_colours.h"
#include "core/utils/json_read.h"
#include "kit/ui/kestrova_copy.h"
#include "kit/ui/language_reread.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Dark enough for a bold title on the card in either dashboard look (4.5 : 1 and more).
const QColor kCardTeal = QColor::fromRgba(DashboardColour::catchupCardTeal);
const QColor kCardPurple = QColor::fromRgba(DashboardColour::catchupPurple);
// The classic look's alert colour, used for the remove chip in either look.
const QColor kCardRed = QColor::fromRgba(DashboardColour::catchupAlertClassic);

QLabel *cardLabel(const QString &text, QWidget *parent, const QString &objectName)
{
    // Plain text keeps Qt from reading a text that contains tags as rich text.
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setObjectName(objectName);
    return label;
}

// A label showing the text of a copy key in its own language, read again when that changes.
QLabel *copyLabel(const QString &key, QWidget *parent, const QString &objectName)
{
    // Made empty first, because the copy is looked up through the label itself and so needs it to
    // exist.
    QLabel *label = cardLabel(QString(), parent, objectName);
    LanguageReread::text(label, [label, key] { return KestrovaCopy::of(label).text(key); });
    return label;
}

// A chip without an action is drawn faded.
QPushButton *cardHeaderChip(const QString &label, const QColor &colour, bool enabled, QWidget *parent, const QString &objectName)
{
    auto *chip = new QPushButton(label, parent);
    chip->setObjectName(objectName);
    chip->setEnabled(enabled);
    // One arg() fills both places of %1, so text and border share the colour.
    chip->setStyleSheet(QStringLiteral("QPushButton { border-radius: 12px; padding: 4px 10px; color: %1; border: 1px solid %1; }")
                            .arg(colour.name()));
    if (!enabled) {
        auto *fade = new QGraphicsOpacityEffect(chip);
        fade->setOpacity(0.45);
        chip->setGraphicsEffect(fade);
    }
    return chip;
}

} // namespace

std::shared_ptr<CatchupCardState> CatchupCardStates::of(const QString &title)
{
    // operator[] adds a null pointer for an unknown title, which is filled here at once. Asking
    // again with the same title gives the same object, and this is how a new board's card finds
    // its old search and selection.
    std::shared_ptr<CatchupCardState> &state = m_states[title];
    if (!state)
        state = std::make_shared<CatchupCardState>();
    return state;
}

// "workflow_key" goes first because a learner with two lessons has the same slug on both rows; by
// slug alone, ticking one would tick both. An empty result means that the row cannot be selected.
QString InstitutionCatchupSectionCard::selectionKey(const QVariantMap &row)
{
    return firstNonBlankText(row, {"workflow_key", "slug", "studentNumber"});
}

// Finds the query anywhere in a field, ignoring case and outer spaces: " Mat " finds "Matilda". A
// blank query matches each row.
bool InstitutionCatchupSectionCard::matchesSearch(const QVariantMap &row, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    for (const char *key : {"name", "slug", "studentNumber", "catchup_title", "catchup_slot", "scheduledSlot"}) {
        if (textOf(row.value(QString::fromLatin1(key))).toLower().contains(q))
            return true;
    }
    return false;
}

InstitutionCatchupSectionCard::InstitutionCatchupSectionCard(std::shared_ptr<CatchupCardState> state, QString title,
                                                             QList<QVariantMap> rows, std::function<void()> refresh, Remove remove,
                                                             RowBuilder rowBuilder, CoachmarkTarget anchor, TextKeys keys,
                                                             QWidget *parent)
    : QWidget(parent), m_state(std::move(state)), m_title(std::move(title)), m_rows(std::move(rows)), m_refresh(std::move(refresh)),
      m_onRemove(std::move(remove)), m_rowBuilder(std::move(rowBuilder)), m_removeKey(std::move(keys.remove))
{
    // Keys of lessons that left the card leave the selection.
    QSet<QString> present;
    for (const QVariantMap &row : std::as_const(m_rows))
        present.insert(selectionKey(row));
    // With "a" and "b" selected and rows "b" and "c" left, the selection becomes "b". Without this
    // the remove chip would count lessons that are no longer here.
    m_state->selection.intersect(present);

    // The place is read from the title, so a title without "home" gets the class colour and icon.
    const bool home = m_title.contains(QLatin1String("home"), Qt::CaseInsensitive);
    const QColor colour = home ? kCardTeal : kCardPurple;
    const QIcon icon = style()->standardIcon(home ? QStyle::SP_DirHomeIcon : QStyle::SP_ComputerIcon);
    if (anchor)
        anchor->attach(this);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto *header = new QHBoxLayout();
    auto *iconLabel = new QLabel(this);
    iconLabel->setPixmap(icon.pixmap(24, 24));
    header->addWidget(iconLabel);
    auto *titles = new QVBoxLayout();
    auto *titleLabel = copyLabel(keys.title, this, QStringLiteral("catchupCardTitle"));
    QFont titleFont = titleLabel->font();
    titleFont.setBold(true);
    titleLabel->setFont(titleFont);
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    titles->addWidget(titleLabel);

    // An empty card ends here without search field, count or body, so redrawBody must not run on
    // it. The selection was emptied above, which makes removeSelection return before it gets
    // there.
    if (m_rows.isEmpty()) {
        titles->addWidget(copyLabel(keys.empty, this, QStringLiteral("catchupCardEmpty")));
        header->addLayout(titles, 1);
        auto *again = new QToolButton(this);
        again->setObjectName(QStringLiteral("catchupCardRefresh"));
        again->setIcon(dashboardIcon(DashboardIcon::refresh, colour));
        // The button has an icon but no text, so screen readers depend on the accessible name; it
        // is read again with the tooltip when the language changes.
        const auto readRefresh = [again] {
            const QString text = KestrovaCopy::of(again).text(QStringLiteral("refresh"));
            again->setToolTip(text);
            again->setAccessibleName(text);
        };
        readRefresh();
        LanguageReread::watch(again, readRefresh);
        connect(again, &QToolButton::clicked, this, [this] {
            if (m_refresh)
                m_refresh();
        });
        header->addWidget(again);
        column->addLayout(header);
        return;
    }

    titles->addWidget(copyLabel(keys.subtitle, this, QStringLiteral("catchupCardSubtitle")));
    header->addLayout(titles, 1);
    // Left empty here and filled by redrawBody, which knows how many rows match.
    m_count = cardLabel(QString(), this, QStringLiteral("catchupCardCount"));
    header->addWidget(m_count);
    column->addLayout(header);

    auto *searchRow = new QHBoxLayout();
    // Starts with the saved search and sits outside m_body, so typing redraws the rows without
    // taking focus or cursor from the field.
    m_search = new QLineEdit(m_state->search, this);
    m_search->setObjectName(QStringLiteral("catchupCardSearch"));
    const auto readSearch = [search = m_search] {
        search->setPlaceholderText(KestrovaCopy::of(search).text(QStringLiteral("catchup.search")));
    };
    readSearch();
    LanguageReread::watch(m_search, readSearch);
    m_search->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::LeadingPosition);
    searchRow->addWidget(m_search, 1);
    m_clearSearch = new QPushButton(this);
    LanguageReread::text(m_clearSearch,
                         [button = m_clearSearch] { return KestrovaCopy::of(button).text(QStringLiteral("catchup.clearSearch")); });
    m_clearSearch->setObjectName(QStringLiteral("catchupCardClearSearch"));
    m_clearSearch->setVisible(!m_state->search.trimmed().isEmpty());
    searchRow->addWidget(m_clearSearch);
    column->addLayout(searchRow);
    // textEdited reports typing but not changes made by code. The page goes back to 0 because the
    // old page number has no meaning for the new matches.
    connect(m_search, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_state->search = text;
        m_state->page = 0;
        m_clearSearch->setVisible(!text.trimmed().isEmpty());
        redrawBody();
    });
    connect(m_clearSearch, &QPushButton::clicked, this, [this] {
        m_search->clear();
        // clear() on the field does not raise textEdited, so the state, the page and this button
        // have to be reset by hand.
        m_state->search.clear();
        m_state->page = 0;
        m_clearSearch->setVisible(false);
        redrawBody();
    });

    // A placeholder that the first redrawBody replaces at once; it must already be in the layout,
    // since replaceWidget needs something to replace.
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_body);
    redrawBody();
    // The rows and chips are drawn in the card's language: a change of it draws them again.
    LanguageReread::watch(this, [this] { redrawBody(); });
}

// Covers the matches of all pages, which is why "Select all" also reaches rows that are not drawn
// at the moment.
QList<QVariantMap> InstitutionCatchupSectionCard::matches() const
{
    QList<QVariantMap> matching;
    for (const QVariantMap &row : m_rows) {
        if (matchesSearch(row, m_state->search))
            matching.append(row);
    }
    return matching;
}

void InstitutionCatchupSectionCard::redrawBody()
{
    // The old body goes with the next turn of the event loop: a click may still be on its way out.
    QWidget *old = m_body;
    m_body = new QWidget(this);
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setContentsMargins(0, 0, 0, 0);
    // replaceWidget hands back the old layout item, which the caller must delete; the old widget
    // itself is not deleted with it.
    delete layout()->replaceWidget(old, m_body);
    old->hide();
    old->deleteLater();
    // The listed widgets go with the old body, so the list is emptied before it could hand out
    // dead pointers.
    m_rowWidgets.clear();

    const QList<QVariantMap> matching = matches();
    // Subtracting 1 keeps a full last page from adding an empty one: with a page size of 5, 10
    // matches end on page 1 and 11 on page 2, counted from 0. The clamp brings the card back when
    // a removal or search leaves fewer pages.
    const int lastPage = matching.isEmpty() ? 0 : int((matching.size() - 1) / kPageSize);
    m_state->page = std::clamp(m_state->page, 0, lastPage);
    const KestrovaCopy copy = KestrovaCopy::of(this);
    const QString total = QString::number(m_rows.size());
    m_count->setText(matching.size() == m_rows.size()
                         ? copy.text(QStringLiteral("catchup.total"), {{QStringLiteral("count"), total}})
                         : copy.text(QStringLiteral("catchup.countOf"),
                                     {{QStringLiteral("shown"), QString::number(matching.size())}, {QStringLiteral("count"), total}}));

    auto *chips = new QHBoxLayout();
    m_selectAll = cardHeaderChip(copy.text(QStringLiteral("catchup.selectAll")), kCardPurple, true, m_body, QStringLiteral("catchupSelectAll"));
    connect(m_selectAll, &QPushButton::clicked, this, [this] {
        QSet<QString> keys;
        for (const QVariantMap &row : matches()) {
            const QString key = selectionKey(row);
            if (!key.isEmpty())
                keys.insert(key);
        }
        // Replaces the selection and does not add to it: with "a" selected and a search matching
        // "b" and "c", the result is "b" and "c".
        m_state->selection = keys;
        redrawBody();
    });
    m_clear = cardHeaderChip(copy.text(QStringLiteral("reportCards.clear")), kCardPurple, true, m_body, QStringLiteral("catchupClearSelection"));
    connect(m_clear, &QPushButton::clicked, this, [this] {
        m_state->selection.clear();
        redrawBody();
    });
    // Counts selected keys on other pages and behind the search too, since removeSelection will
    // take those rows as well.
    const qsizetype selected = m_state->selection.size();
    const QString removeLabel = copy.text(m_removeKey);
    const QString removeText = selected > 0 ? removeLabel + QStringLiteral(" (%1)").arg(selected) : removeLabel;
    // `removing` is in the shared state, so a card made while a removal is running also draws this
    // chip disabled.
    m_remove = cardHeaderChip(removeText, kCardRed, selected > 0 && !m_state->removing && m_onRemove, m_body, QStringLiteral("catchupRemoveSelected"));
    connect(m_remove, &QPushButton::clicked, this, [this] { ErrorZone::launch(removeSelection(), this); });
    chips->addWidget(m_selectAll);
    chips->addWidget(m_clear);
    chips->addWidget(m_remove);
    chips->addStretch(1);
    m_bodyLayout->addLayout(chips);

    // The former label belongs to the old body, so the pointer is reset even when there are
    // matches.
    m_noMatch = nullptr;
    if (matching.isEmpty()) {
        m_noMatch = cardLabel(copy.text(QStringLiteral("catchup.noMatch")), m_body, QStringLiteral("catchupNoMatch"));
        m_bodyLayout->addWidget(m_noMatch);
    }
    const qsizetype first = qsizetype(m_state->page) * kPageSize;
    for (qsizetype i = first; i < matching.size() && i < first + kPageSize; ++i) {
        const QVariantMap &row = matching.at(i);
        const QString key = selectionKey(row);
        // `row` refers to the local list of matches, so the builder must copy what its buttons
        // need later. The toggle carries its own copy of the key.
        QWidget *widget = m_rowBuilder(row, !key.isEmpty() && m_state->selection.contains(key), [this, key] { toggle(key); }, m_body);
        m_bodyLayout->addWidget(widget);
        m_rowWidgets.append(widget);
    }
    m_pages = new DashboardPageControls(int(matching.size()), m_state->page, kPageSize, [this](int page) { setPage(page); }, m_body);
    m_bodyLayout->addWidget(m_pages);
}

// Needs no range check of its own, because redrawBody clamps the page.
void InstitutionCatchupSectionCard::setPage(int page)
{
    m_state->page = page;
    redrawBody();
}

void InstitutionCatchupSectionCard::toggle(const QString &key)
{
    if (key.isEmpty())
        return;
    // remove() tells whether the key was there, so one lookup both unticks a selected row and
    // finds one that has to be ticked.
    if (!m_state->selection.remove(key))
        m_state->selection.insert(key);
    redrawBody();
}

QCoro::Task<> InstitutionCatchupSectionCard::removeSelection()
{
    // Checked again here because the task may start from a click made before the chip was redrawn
    // as disabled.
    if (!m_onRemove || m_state->removing || m_state->selection.isEmpty())
        co_return;
    QList<QVariantMap> selected;
    // Goes through m_rows and not matches(), so selected lessons hidden by the search are removed
    // too. Rows that share a key go together.
    for (const QVariantMap &row : std::as_const(m_rows)) {
        if (m_state->selection.contains(selectionKey(row)))
            selected.append(row);
    }
    // The card can be deleted while the removal is awaited, so the coroutine holds the state
    // itself and reaches the card through a QPointer. Code after the await must use `state` and
    // `self`, not members.
    const std::shared_ptr<CatchupCardState> state = m_state;
    QPointer<InstitutionCatchupSectionCard> self(this);
    // Set before the redraw, so that the new remove chip comes out disabled.
    state->removing = true;
    redrawBody();
    std::exception_ptr failure;
    try {
        co_await m_onRemove(selected);
        // Also after a cancelled confirmation. The state outlives a redraw of the board.
        state->selection.clear();
    } catch (...) {
        // Kept until the flag is reset and the card redrawn, then thrown on to whoever launched
        // the task. The selection is not cleared on this path, so the user can try again with the
        // same lessons.
        failure = std::current_exception();
    }
    state->removing = false;
    if (self)
        self->redrawBody();
    if (failure)
        std::rethrow_exception(failure);
}
