#include "shared/widgets/font_warmup.h"

#include "shared/app_style.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QStringList>

#include <utility>

#ifdef KESTRAVA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace shared {
namespace {

// Measuring a text looks up the fallback families of the font's first family, once per process:
// Qt keeps them in the font database. Font engines are kept per thread, so this thread's own are
// of no use to the window; the fallbacks are, and they cost the first window's text about a
// tenth of its making.
void look_up_fallbacks(const QFont& font)
{
    (void)QFontMetricsF(font).horizontalAdvance(QStringLiteral("0"));
}

}  // namespace

std::shared_future<void> start_font_configuration()
{
#ifdef KESTRAVA_HAVE_FONTCONFIG
    // FcInit keeps the configuration it reads as the process's current one; Qt's own call later
    // finds it there. Should it fail, Qt's call reads it again and reports as it does today.
    return std::async(std::launch::async, [] { FcInit(); }).share();
#else
    return {};
#endif
}

std::future<void> start_font_database(std::shared_future<void> configuration)
{
    if (QGuiApplication::instance() == nullptr) {
        return {};  // the font database needs the application's platform
    }
    return std::async(std::launch::async, [configuration = std::move(configuration)] {
        if (configuration.valid()) {
            configuration.wait();
        }
        (void)QFontDatabase::families();
        QFont styled;
        styled.setFamilies(app_font_families());
        look_up_fallbacks(styled);
        look_up_fallbacks(QFont());  // widgets the style sheet leaves, such as the menu bar
    });
}

}  // namespace shared
