#include "shared/widgets/font_warmup.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <utility>

#ifdef KESTRAVA_HAVE_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

namespace shared {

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
    });
}

}  // namespace shared
