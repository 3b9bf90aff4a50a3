/*
 * Decides whether the low-power UI is on and applies it to the application. The first query
 * resolves the build setting against the platform default and caches the answer, which later
 * queries reuse. applyToApplication reads that answer, so a forced value must be set before it
 * runs.
 */
#include "kit/ui/ui_capabilities.h"

#include "core/app_config.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

namespace {
std::optional<bool> &cached()
{
    static std::optional<bool> s_lowPower;
    return s_lowPower;
}

// Widgets stop tracking hover, and the style's own transitions take no time.
class LowPowerStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        // Cleared after the base polish, since a style may turn hover on for the widget there.
        widget->setAttribute(Qt::WA_Hover, false);
    }
    using QProxyStyle::polish;

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Widget_Animate || hint == SH_Widget_Animation_Duration)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};
} // namespace

bool UiCapabilities::lowPowerUiEnabled()
{
    if (!cached())
        cached() = resolve(AppConfig::lowPowerSetting(), isLinuxArm64());
    return *cached();
}

std::optional<bool> UiCapabilities::parseSetting(const QString &setting)
{
    const QString text = setting.trimmed().toLower();
    if (text == QLatin1String("true") || text == QLatin1String("1") || text == QLatin1String("yes")
        || text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0") || text == QLatin1String("no")
        || text == QLatin1String("off"))
        return false;
    return std::nullopt;
}

bool UiCapabilities::resolve(const QString &setting, bool platformDefault)
{
    // A setting of " Yes " gives true on every platform; an unknown word such as "maybe" gives
    // platformDefault.
    return parseSetting(setting).value_or(platformDefault);
}

bool UiCapabilities::isLinuxArm64()
{
#if defined(Q_OS_LINUX) && defined(Q_PROCESSOR_ARM_64)
    return true;
#else
    return false;
#endif
}

void UiCapabilities::applyToApplication()
{
    if (!lowPowerUiEnabled() || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QApplication::setEffectEnabled(Qt::UI_General, false);
    // The proxy owns the style it wraps, so it gets a new instance of the same name. The cast
    // keeps a repeated call from wrapping again.
    if (!dynamic_cast<LowPowerStyle *>(QApplication::style()))
        QApplication::setStyle(new LowPowerStyle(QStyleFactory::create(QApplication::style()->name())));
}

void UiCapabilities::setLowPowerForTesting(std::optional<bool> enabled)
{
    // Changes the cached answer alone; a style already installed stays.
    cached() = enabled;
}
