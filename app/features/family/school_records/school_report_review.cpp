/*
 * Shows a read report beside its suggested marks, lets the user tick the ones they have checked,
 * and hands them back as an import. The state is the chosen period and a set of ticked indexes
 * into the draft's marks; the rules about what may be ticked or added are worked out from these
 * afresh on each call. Choosing a period empties the set and rebuilds the mark rows, and every
 * change to the set ends in syncSelection, which brings the widgets back in line. Both bottom
 * buttons answer through the navigator, and the coroutine that opened the page turns that answer
 * into an import or nothing.
 */
#include "features/family/school_records/school_report_review.h"

#include "features/family/school_records/card_icon.h"
#include "features/family/school_records/long_words.h"
#include "features/family/school_records/school_pdf_insights.h"
#include "features/family/school_records/school_report_preview.h"
#include "features/family/client/session_scoped_content.h"
#include "kit/zori/zori_cards.h"
#include "kit/zori/zori_icons.h"
#include "kit/zori/zori_look.h"
#include "kit/zori/zori_shell.h"
#include "platform/routing/navigator.h"
#include "kit/ui/literal_ampersands.h"
#include "kit/ui/plain_label.h"
#include "kit/ui/see_through_page.h"
#include "kit/ui/text_colour.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTimer>

#include <algorithm>

namespace {
// The key under which subjects and the record's period are compared, so spacing at the ends and
// letter case don't matter: " Maths " and "maths" both give "maths". Keys are for comparing; an
// import carries the subject as the draft has it.
QString reviewKey(const QString &text)
{
    return text.trimmed().toLower();
}

// The two buttons below the body, which stay while the list scrolls.
struct ReviewButtons
{
    QWidget *bar;
    QPushButton *add;
    QPushButton *manual;
};
} // namespace

// A negative maxMarks becomes 0, and with 0 canAdd can never be true, since it needs a selection
// that is not empty yet no larger than the limit.
SchoolReportReview::SchoolReportReview(SchoolFile reportFile, SchoolReportDraft draft, int maxMarks,
                                       QStringList existingSubjects, std::optional<QString> recordPeriod, bool afrikaans,
                                       QWidget *parent)
    : QWidget(parent), m_file(std::move(reportFile)), m_draft(std::move(draft)), m_maxMarks(std::max(0, maxMarks)),
      m_recordPeriod(std::move(recordPeriod)), m_afrikaans(afrikaans)
{
    setObjectName(QStringLiteral("school-report-review"));
    for (const QString &subject : std::as_const(existingSubjects))
        m_existing.insert(reviewKey(subject));
    // A single period is chosen at once, even when it is "" because no mark has a label. With
    // "Term 1" and "Term 2" m_period stays unset, so no marks are listed until the user picks one.
    m_periods = m_draft.periods();
    if (m_periods.size() == 1)
        m_period = m_periods.first();

    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("review-body"));
    // The body learns its width only once the shell has laid it out: the split follows that.
    m_body->installEventFilter(this);
    auto *split = new QBoxLayout(QBoxLayout::LeftToRight, m_body);
    split->setContentsMargins(0, 0, 0, 0);
    m_preview = new SchoolReportPreview(m_file, tr2("The report image could not be opened.", "Die verslagbeeld kon nie oopgemaak word nie."),
                                        m_body);
    // Ignored in both directions, here and on the list, so that neither side's size hint counts
    // and the stretch factors set in layoutBody decide the split.
    m_preview->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_list = new QScrollArea(m_body);
    m_list->setObjectName(QStringLiteral("review-list"));
    m_list->setWidgetResizable(true);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    split->addWidget(m_preview);
    split->addWidget(m_list);

    auto *bar = new QWidget;
    auto *buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(16, 8, 16, 8);
    m_add = new QPushButton(bar);
    m_add->setObjectName(QStringLiteral("review-add"));
    m_add->setProperty("zoriFilled", true);
    // The rules are checked again at the click, so the import cannot be built from a selection
    // that breaks them, whatever state the button is in.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (canAdd())
            answer(QVariant::fromValue(import()));
    });
    auto *manual = new QPushButton(tr2("Enter marks myself", "Vul punte self in"), bar);
    manual->setObjectName(QStringLiteral("review-manual"));
    // An invalid QVariant is the answer for "no import"; open turns it into nullopt.
    connect(manual, &QPushButton::clicked, this, [this] { answer(QVariant()); });
    buttons->addWidget(manual);
    buttons->addStretch(1);
    buttons->addWidget(m_add);

    ZoriShell::Options options;
    options.bottomBar = bar;
    options.maxWidth = 1600;
    auto *shell = new ZoriShell(tr2("Review your report", "Gaan jou verslag na"), m_body, options, this);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(shell);
    ZoriLook::applyTo(this);
    // The order matters. buildList creates the mark column and the two hint labels, syncSelection
    // then writes to those labels and to m_add, and layoutBody needs both widgets already in the
    // split.
    setSeeThroughPage(m_list, buildList());
    syncSelection();
    layoutBody();
}

// Pushes the page and waits for the navigator's result. The caller gets an import after the add
// button and nullopt for any other result, which includes the manual button.
QCoro::Task<std::optional<SchoolReportImport>> SchoolReportReview::open(Navigator *navigator, int revision,
                                                                        SchoolFile reportFile, SchoolReportDraft draft,
                                                                        int maxMarks, QStringList existingSubjects,
                                                                        std::optional<QString> recordPeriod,
                                                                        bool afrikaans)
{
    auto *review = new SchoolReportReview(std::move(reportFile), std::move(draft), maxMarks, std::move(existingSubjects),
                                          std::move(recordPeriod), afrikaans);
    const QVariant result = co_await navigator->push(new SessionScopedContent(revision, review),
                                                     RouteSettings{QStringLiteral("school-report-review"), QVariant()});
    // The exact type is required as well as convertibility, so a value of another type that merely
    // converts is treated as no import.
    if (!result.canConvert<SchoolReportImport>() || result.typeId() != qMetaTypeId<SchoolReportImport>())
        co_return std::nullopt;
    co_return result.value<SchoolReportImport>();
}

QString SchoolReportReview::tr2(const QString &english, const QString &afrikaans) const
{
    return m_afrikaans ? afrikaans : english;
}

bool SchoolReportReview::sideBySide() const
{
    return m_body->width() >= kSideBySideWidth;
}

// Unlabelled marks fit any record, and a record without a period accepts any label. Otherwise the
// label must match: a record period "Term 2" accepts "TERM 2" and refuses "Term 1".
bool SchoolReportReview::allowedPeriod(const QString &period) const
{
    if (period.isEmpty() || !m_recordPeriod)
        return true;
    return reviewKey(*m_recordPeriod) == period.toLower();
}

// Uses value() rather than at(), so an index outside the draft gives an empty key instead of
// failing.
QString SchoolReportReview::subject(int index) const
{
    return reviewKey(m_draft.marks().value(index).subject);
}

// Indexes of the marks in the chosen period, in draft order. A mark without a period counts as "",
// the same convention as the draft's periods(), so choosing "" lists the unlabelled marks.
QList<int> SchoolReportReview::visible() const
{
    QList<int> indexes;
    if (!m_period)
        return indexes;
    for (int i = 0; i < m_draft.marks().size(); ++i) {
        if (m_draft.marks().at(i).period.value_or(QString()) == *m_period)
            indexes.append(i);
    }
    return indexes;
}

// The visible marks that may be ticked: none if the record belongs to another period, and
// otherwise those whose subject is not yet in the record. With no period chosen the first test
// passes, but visible() is empty and so is the result.
QList<int> SchoolReportReview::selectable() const
{
    QList<int> indexes;
    if (!allowedPeriod(m_period.value_or(QString())))
        return indexes;
    for (int index : visible()) {
        if (!m_existing.contains(subject(index)))
            indexes.append(index);
    }
    return indexes;
}

// Compares the number of distinct subject keys with the number of ticks. Ticking "Maths" and
// "maths" gives one key for two ticks, so false; an empty selection gives 0 and 0, so true and no
// hint.
bool SchoolReportReview::onePerSubject() const
{
    QSet<QString> keys;
    for (int index : m_selected)
        keys.insert(subject(index));
    return keys.size() == m_selected.size();
}

// True when ticking everything selectable would leave a selection that can be added. With a limit
// of 8, nine selectable marks or two for the same subject make it false, and the user has to
// choose by hand.
bool SchoolReportReview::canSelectAll() const
{
    const QList<int> indexes = selectable();
    QSet<QString> keys;
    for (int index : indexes)
        keys.insert(subject(index));
    return !indexes.isEmpty() && indexes.size() <= m_maxMarks && keys.size() == indexes.size();
}

bool SchoolReportReview::canAdd() const
{
    return !m_selected.isEmpty() && m_selected.size() <= m_maxMarks && onePerSubject()
           && allowedPeriod(m_period.value_or(QString()));
}

// The ticks are dropped because their indexes belong to the period being left. The rows must be
// rebuilt before syncSelection, which works on the new boxes. Setting the combo's index from code
// does not emit activated, so this does not call itself again.
void SchoolReportReview::choosePeriod(const QString &period)
{
    m_period = period;
    m_selected.clear();
    if (auto *choice = findChild<QComboBox *>(QStringLiteral("review-period")))
        choice->setCurrentIndex(int(m_periods.indexOf(period)));
    buildMarks();
    syncSelection();
}

// Going over the limit or ticking a second mark for one subject is accepted here; syncSelection
// then disables the add button and shows the matching hint until the user unticks something.
void SchoolReportReview::setTicked(int index, bool ticked)
{
    if (ticked && (!selectable().contains(index)))
        return;
    if (ticked)
        m_selected.insert(index);
    else
        m_selected.remove(index);
    syncSelection();
}

void SchoolReportReview::selectAll()
{
    if (!canSelectAll())
        return;
    for (int index : selectable())
        m_selected.insert(index);
    syncSelection();
}

void SchoolReportReview::clearSelection()
{
    m_selected.clear();
    syncSelection();
}

// Expects a selection that canAdd has approved, and does not check the limits itself.
SchoolReportImport SchoolReportReview::import() const
{
    QList<int> indexes(m_selected.cbegin(), m_selected.cend());
    // A QSet has no fixed order, so the indexes are sorted to give the entries the order of the
    // report.
    std::sort(indexes.begin(), indexes.end());
    SchoolReportImport result;
    for (int index : indexes) {
        const SuggestedSchoolMark &mark = m_draft.marks().at(index);
        result.importedEntries.append(
            QJsonObject{{QStringLiteral("subject"), mark.subject}, {QStringLiteral("measure"), mark.measure}, {QStringLiteral("notes"), QString()}});
    }
    // The unlabelled period "" is not passed on, so importedPeriod stays as it was created.
    if (m_period && !m_period->isEmpty())
        result.importedPeriod = m_period;
    return result;
}

// Does nothing when no navigator is found for this page.
void SchoolReportReview::answer(const QVariant &result)
{
    if (Navigator *navigator = Navigator::of(this))
        navigator->pop(result);
}

// Passes the event on through the base class, so the body still handles its own resize.
bool SchoolReportReview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        layoutBody();
    return QWidget::eventFilter(watched, event);
}

// Wide bodies give both sides equal room. Narrow ones stack them at 32 to 68, so a height of 1000
// gives the preview about 320 and the list about 680. The cast relies on the QBoxLayout the
// constructor installs on the body.
void SchoolReportReview::layoutBody()
{
    auto *split = static_cast<QBoxLayout *>(m_body->layout());
    if (sideBySide()) {
        split->setDirection(QBoxLayout::LeftToRight);
        split->setStretch(0, 1);
        split->setStretch(1, 1);
    } else {
        split->setDirection(QBoxLayout::TopToBottom);
        split->setStretch(0, 32);
        split->setStretch(1, 68);
    }
}

// Brings every widget that depends on the selection up to date. It changes no selection state, so
// it can be called again at any time once buildList has run.
void SchoolReportReview::syncSelection()
{
    m_add->setText(literalAmpersands(m_afrikaans ? QStringLiteral("Voeg %1 nagegane punte by").arg(m_selected.size())
                                                 : QStringLiteral("Add %1 reviewed marks").arg(m_selected.size())));
    m_add->setEnabled(canAdd());
    // Both buttons are null when the period has nothing to select, because buildMarks then leaves
    // their row out.
    if (m_selectAll)
        m_selectAll->setEnabled(canSelectAll());
    if (m_clear)
        m_clear->setVisible(!m_selected.isEmpty());
    const QList<int> tickable = selectable();
    for (QCheckBox *tick : std::as_const(m_ticks)) {
        const int index = tick->property("markIndex").toInt();
        // Without the blocker, setChecked would emit toggled, which calls setTicked and so comes
        // back here in the middle of the loop.
        const QSignalBlocker quiet(tick);
        tick->setChecked(m_selected.contains(index));
        // A ticked box stays enabled in any case, so the user can always take the tick back.
        tick->setEnabled(tickable.contains(index) || m_selected.contains(index));
    }
    m_onePerSubject->setVisible(!onePerSubject());
    m_atMost->setVisible(m_selected.size() > m_maxMarks);
}

// Empties the column and fills it again for the current period. It leaves ticks and enabled states
// to syncSelection, which the caller must run afterwards.
void SchoolReportReview::buildMarks()
{
    const ZoriTheme &theme = ZoriLook::theme();
    // takeAt hands over the layout item but not its widget, so the two are disposed of separately.
    while (QLayoutItem *item = m_marksColumn->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // The old rows may hold the box whose click asked for this.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // The old widgets are about to be deleted, so no pointer to them may remain: syncSelection
    // walks m_ticks and tests the two buttons for null.
    m_ticks.clear();
    m_selectAll = nullptr;
    m_clear = nullptr;
    QWidget *page = m_marks;
    const auto line = [&](const QString &text, const QString &name = QString()) {
        QLabel *label = plainLabel(text, page, name);
        m_marksColumn->addWidget(label);
        return label;
    };

    const QList<int> tickable = selectable();
    if (!tickable.isEmpty()) {
        auto *row = new QWidget(page);
        auto *buttons = new QHBoxLayout(row);
        buttons->setContentsMargins(0, 0, 0, 0);
        m_selectAll = new QPushButton(tr2("Select all reviewed marks", "Kies alle nagegane punte"), row);
        m_selectAll->setObjectName(QStringLiteral("review-select-all"));
        connect(m_selectAll, &QPushButton::clicked, this, &SchoolReportReview::selectAll);
        buttons->addWidget(m_selectAll);
        m_clear = new QPushButton(tr2("Clear selection", "Maak keuse skoon"), row);
        m_clear->setObjectName(QStringLiteral("review-clear"));
        connect(m_clear, &QPushButton::clicked, this, &SchoolReportReview::clearSelection);
        buttons->addWidget(m_clear);
        buttons->addStretch(1);
        m_marksColumn->addWidget(row);
    }
    // Depends on the whole draft, not on the period: marks that merely wait for a term to be
    // chosen do not bring up this message.
    if (m_draft.marks().isEmpty()) {
        line(tr2("No clear subject-and-mark rows found. Use the detected text below to enter the marks manually.",
                 "Geen duidelike vak-en-punt-rye gevind nie. Gebruik die teks hieronder om punte self in te vul."),
             QStringLiteral("review-no-marks"));
    }

    for (int index : visible()) {
        const SuggestedSchoolMark &mark = m_draft.marks().at(index);
        const QString text = mark.subject + QStringLiteral(" · ") + schoolMeasureText(mark.measure);
        auto *tick = new QCheckBox(literalAmpersands(text), page);
        tick->setObjectName(QStringLiteral("review-mark"));
        keepTextColour(tick, theme.text);
        // Ties the box to its mark; syncSelection reads it back to find the box's state.
        tick->setProperty("markIndex", index);
        // A very long subject is cut at the column's edge rather than widening the list.
        tick->setMinimumWidth(1);
        tick->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        tick->setToolTip(text);
        connect(tick, &QCheckBox::toggled, this, [this, index](bool on) { setTicked(index, on); });
        m_ticks.append(tick);
        m_marksColumn->addWidget(tick);
        QStringList lines{tr2("Page", "Bladsy") + QLatin1Char(' ') + QString::number(mark.row.page) + QStringLiteral(" · ")
                          + mark.row.text};
        // The mark is still listed so the user can see why it can't be ticked; selectable() leaves
        // it out, which keeps its box disabled.
        if (m_existing.contains(subject(index)))
            lines << tr2("Already in your record. Edit the existing mark below the report instead.",
                         "Reeds in jou rekord. Wysig die bestaande punt onder die verslag.");
        // A row without a confidence counts as 1 and gets no warning. 0.65 is flagged, while
        // exactly 0.7 is not.
        if (mark.row.confidence.value_or(1) < 0.7)
            lines << tr2("Uncertain text — check carefully against the original.",
                         "Onseker teks — vergelyk noukeurig met die oorspronklike.");
        QLabel *detail = line(lines.join(QLatin1Char('\n')), QStringLiteral("review-mark-detail"));
        detail->setContentsMargins(28, 0, 0, 0);
        keepTextColour(detail, theme.mutedText);
    }
    // Done here as well as at the end of buildList, because a change of period rebuilds these rows
    // without running buildList again.
    wrapLongWords(m_marks);
}

// Builds the scrolling page from top to bottom and sets the members that buildMarks and
// syncSelection use later. The constructor runs it once; after that only the mark column is
// rebuilt.
QWidget *SchoolReportReview::buildList()
{
    const ZoriTheme &theme = ZoriLook::theme();
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("review-list-page"));
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    const auto line = [&](const QString &text, const QString &name = QString()) {
        QLabel *label = plainLabel(text, page, name);
        column->addWidget(label);
        return label;
    };

    QLabel *heading = line(tr2("Read privately on this device", "Privaat op hierdie toestel gelees"), QStringLiteral("review-heading"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    line(tr2("Compare each suggestion with the original, then tick only the marks you have checked. Nothing is saved or "
             "shared yet.",
             "Vergelyk elke voorstel met die oorspronklike en merk net die punte wat jy nagegaan het. Niks is nog gestoor of "
             "gedeel nie."));

    // Without any labelled period there is nothing to choose between, and the combo is left out.
    // The constructor has then already chosen "" if there are marks.
    const bool labelled = std::any_of(m_periods.cbegin(), m_periods.cend(), [](const QString &p) { return !p.isEmpty(); });
    if (labelled) {
        line(tr2("Reporting period to import", "Verslagtydperk om in te voer"));
        auto *choice = new QComboBox(page);
        choice->setObjectName(QStringLiteral("review-period"));
        choice->setAccessibleName(tr2("Reporting period to import", "Verslagtydperk om in te voer"));
        choice->setPlaceholderText(tr2("Choose a term", "Kies ’n kwartaal"));
        auto *model = qobject_cast<QStandardItemModel *>(choice->model());
        for (const QString &period : std::as_const(m_periods)) {
            // The raw period is stored as item data, because the shown text differs from it for
            // the unlabelled period.
            choice->addItem(period.isEmpty() ? tr2("No labelled term", "Geen gemerkte kwartaal") : period, period);
            // Terms that don't fit the record stay in the list but can't be picked.
            if (model)
                model->item(choice->count() - 1)->setEnabled(allowedPeriod(period));
        }
        // Index -1 shows the placeholder while no period has been chosen.
        choice->setCurrentIndex(m_period ? int(m_periods.indexOf(*m_period)) : -1);
        connect(choice, &QComboBox::activated, this, [this, choice](int index) {
            // Picking the current term again must not clear the ticks. An unset m_period equals no
            // string, so a first choice gets through, even of the unlabelled period.
            if (choice->itemData(index).toString() == m_period)
                return;
            const QString period = choice->itemData(index).toString();
            // The rebuild waits until the combo has finished handling the choice. The period is
            // captured by value, and with this page as context the call is dropped if the page is
            // gone by then.
            QTimer::singleShot(0, this, [this, period] { choosePeriod(period); });
        });
        column->addWidget(choice);
        line(tr2("Only the selected term will be added. Check the report date before saving; different terms must be saved as "
                 "separate records for progress comparisons.",
                 "Net die gekose kwartaal word bygevoeg. Gaan die verslagdatum na voordat jy stoor; stoor verskillende kwartale "
                 "as aparte rekords om vordering te vergelyk."));
        if (m_recordPeriod) {
            line(tr2("This record already has marks. Import only its reporting period; start a separate record for another "
                     "term.",
                     "Hierdie rekord het reeds punte. Voer net sy verslagtydperk in; begin ’n aparte rekord vir ’n ander "
                     "kwartaal."),
                 QStringLiteral("review-record-period"));
        }
    }

    // The marks get a widget and layout of their own so that buildMarks can empty them without
    // touching the rest of the page.
    m_marks = new QWidget(page);
    m_marksColumn = new QVBoxLayout(m_marks);
    m_marksColumn->setContentsMargins(0, 0, 0, 0);
    m_marksColumn->setSpacing(10);
    column->addWidget(m_marks);
    // Runs before the two hint labels below exist, which works because buildMarks does not call
    // syncSelection.
    buildMarks();
    m_onePerSubject = line(tr2("Choose only one mark per subject for this period.", "Kies net een punt per vak vir hierdie tydperk."),
                           QStringLiteral("review-one-per-subject"));
    keepTextColour(m_onePerSubject, theme.rewards);
    m_atMost = line(m_afrikaans ? QStringLiteral("Kies hoogstens %1 punte vir hierdie rekord.").arg(m_maxMarks)
                                : QStringLiteral("Choose at most %1 marks for this record.").arg(m_maxMarks),
                    QStringLiteral("review-at-most"));
    keepTextColour(m_atMost, theme.rewards);
    line(tr2("Unclear or unlabelled columns stay in the detected text below for manual entry. Keep symbols on the school’s own "
             "scale. You can edit imported marks before saving.",
             "Onduidelike kolomme of kolomme sonder opskrifte bly in die teks hieronder om self in te vul. Behou die skool se "
             "eie simboolskaal. Jy kan ingevoerde punte wysig voordat jy stoor."));

    auto *insights = new SchoolPdfInsights(m_file, m_draft, nullptr, m_afrikaans);
    column->addWidget(new ZoriExpandableCard(QStringLiteral("review-graph"),
                                             tr2("Preview progress graph", "Voorskou van vorderingsgrafiek"), insights,
                                             new ZoriCardGroup(page), cardWithIcon(QStringLiteral("chart")), page));
    auto *text = new QWidget;
    auto *rows = new QVBoxLayout(text);
    rows->setContentsMargins(0, 0, 0, 0);
    // Lists all rows of the draft, whatever the period and whether or not they gave a mark, so the
    // user can copy from those that were not understood.
    for (const ReportTextRow &row : m_draft.rows()) {
        QLabel *label = plainLabel(row.text, text, QStringLiteral("review-row-text"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        rows->addWidget(label);
        QLabel *pageLabel = plainLabel(tr2("Page", "Bladsy") + QLatin1Char(' ') + QString::number(row.page), text,
                                       QStringLiteral("review-row-page"));
        keepTextColour(pageLabel, theme.mutedText);
        rows->addWidget(pageLabel);
    }
    column->addWidget(new ZoriExpandableCard(QStringLiteral("review-text"), tr2("All detected text", "Alle gelese teks"), text,
                                             new ZoriCardGroup(page), cardWithIcon(QStringLiteral("search")), page));
    // Takes up spare height, so a short page keeps its content at the top.
    column->addStretch(1);
    wrapLongWords(page);
    return page;
}
