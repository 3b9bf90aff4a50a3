/*
 * Sets up the app's look and builds its widget tree. The window's name, locale and palette come
 * first, then the navigator, then the wrappers from the inside out, where each one takes the
 * widget made before it as its child. Only the outermost wrapper is added to the layout, and it
 * brings the whole chain into the window with it.
 */
#include "startup/my_app.h"

#include "features/arcade/hub/platform/content_pack_integration_scope.h"
#include "platform/routing/navigator.h"
#include "features/family/kid_mode/shared_phone_boundary.h"
#include "startup/app_routes.h"
#include "kit/ui/kestrova_language_scope.h"
#include "kit/ui/ui_capabilities.h"
#include "kit/shared/dashboard/dashboard_colours.h"

#include <QColor>
#include <QLocale>
#include <QPalette>
#include <QVBoxLayout>

const QString MyApp::kInitialRoute = QStringLiteral("/apiLogin");

MyApp::MyApp(std::shared_ptr<ContentPackAppBinding> contentPackBinding, QWidget *parent)
    : QWidget(parent), m_contentPackBinding(std::move(contentPackBinding))
{
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QStringLiteral("Kestrova"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));

    // The teal family as the primary colour; a chosen row or a calendar's header is its deep teal,
    // on which white words read.
    QPalette teal = palette();
    // fromRgba keeps the alpha held in the constant, which QColor's plain QRgb constructor would
    // ignore.
    teal.setColor(QPalette::Highlight, QColor::fromRgba(DashboardColour::tealDeep));
    teal.setColor(QPalette::HighlightedText, Qt::white);
    teal.setColor(QPalette::Link, QColor::fromRgba(DashboardColour::tealDeep));
    setPalette(teal);
    UiCapabilities::applyToApplication();

    m_navigator = new Navigator(appRoutes(), kInitialRoute);
    // Attached before the boundary is built, because the boundary is handed this same key.
    appNavigatorKey().attach(m_navigator);

    auto *boundary = new SharedPhoneBoundary(appNavigatorKey(), m_navigator);
    auto *languageScope = new KestrovaLanguageScope(boundary);
    auto *contentPackScope = new ContentPackIntegrationScope(m_contentPackBinding, languageScope);

    auto *layout = new QVBoxLayout(this);
    // No margins, so the pages reach the window's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(contentPackScope);
}

#include "moc_my_app.cpp"
