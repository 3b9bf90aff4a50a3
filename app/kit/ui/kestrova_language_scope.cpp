#include "kit/ui/kestrova_language_scope.h"

#include "core/logging.h"
#include "platform/preferences.h"
#include "kit/ui/kestrova_copy.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

const QString KestrovaLanguageScope::kPreferenceKey = QStringLiteral("kestrova.ui.language.v1");

namespace {
// Popup -> the page it was opened from, whose scope it reads.
QHash<const QWidget *, QPointer<QWidget>> &openers()
{
    static QHash<const QWidget *, QPointer<QWidget>> s_openers;
    return s_openers;
}

QString describe(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

KestrovaLanguageScope::KestrovaLanguageScope(QWidget *child, QWidget *parent, Preferences *preferences)
    : QWidget(parent), m_child(child), m_preferences(preferences),
      m_language(KestrovaCopy::languageCode(QLocale().name()))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (m_child)
        layout->addWidget(m_child);

    // The saved choice is read after the first pages are up, so start-up never waits on it.
    QTimer::singleShot(0, this, [this, selections = m_selections] { restore(selections); });
}

Preferences &KestrovaLanguageScope::preferences() const
{
    return m_preferences ? *m_preferences : Preferences::instance();
}

bool KestrovaLanguageScope::changesLanguageOf(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::LanguageChange:
    case QEvent::ParentChange:
    case QEvent::Show:
        return true;
    default:
        return false;
    }
}

KestrovaLanguageScope *KestrovaLanguageScope::of(const QWidget *widget)
{
    // A bounded walk: an opener is never inside its own popup, yet a slip there must not hang.
    int steps = 0;
    for (const QWidget *w = widget; w && steps < 256; ++steps) {
        if (auto *scope = qobject_cast<const KestrovaLanguageScope *>(w))
            return const_cast<KestrovaLanguageScope *>(scope);
        const QWidget *opener = openers().isEmpty() ? nullptr : openers().value(w).data();
        w = opener ? opener : w->parentWidget();
    }
    return nullptr;
}

void KestrovaLanguageScope::opensFrom(QWidget *popup, QWidget *opener)
{
    if (!popup || !opener || popup->isAncestorOf(opener))
        return;
    openers().insert(popup, opener);
    QObject::connect(popup, &QObject::destroyed, qApp, [popup] { openers().remove(popup); });
}

void KestrovaLanguageScope::select(QWidget *widget, const QString &code)
{
    KestrovaLanguageScope *scope = of(widget);
    if (!scope)
        return;
    const QString language = KestrovaCopy::languageCode(code);
    ++scope->m_selections;
    scope->apply(language);
    try {
        scope->preferences().setString(kPreferenceKey, language);
    } catch (...) {
        qCWarning(lcStartup).noquote() << "[ui.language] saving the language failed:" << describe(std::current_exception());
    }
}

void KestrovaLanguageScope::restore(int selectionsAtStart)
{
    std::optional<QString> stored;
    try {
        stored = preferences().getString(kPreferenceKey);
    } catch (...) {
        qCWarning(lcStartup).noquote() << "[ui.language] reading the saved language failed:" << describe(std::current_exception());
        return;
    }
    // A choice made since the scope appeared is newer than anything saved.
    if (!stored || m_selections != selectionsAtStart)
        return;
    apply(KestrovaCopy::languageCode(*stored));
}

void KestrovaLanguageScope::apply(const QString &language)
{
    if (language == m_language)
        return;
    m_language = language;
    // QWidget passes this event on to all its children, sheets shown over the pages included.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(this, &change);
    emit languageChanged(m_language);
}

#include "moc_kestrova_language_scope.cpp"
