#include "shared/widgets/font_warmup.h"

#include "shared/app_style.h"

#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <iterator>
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

// The characters whose glyphs are loaded: printable ASCII, the dash and the ellipsis of elided texts.
const QString& warmed_characters()
{
    static const QString text = [] {
        QString out;
        for (char c = 0x20; c < 0x7f; ++c) {
            out += QLatin1Char(c);
        }
        return out + QChar(0x2014) + QChar(0x2026);
    }();
    return text;
}

// A glyph's picture is kept for each quarter of a pixel a text may start at.
constexpr double SUBPIXEL_STARTS[] = {0.0, 0.25, 0.5, 0.75};
constexpr qsizetype STARTS = static_cast<qsizetype>(std::size(SUBPIXEL_STARTS));

}  // namespace

GlyphWarmUp::GlyphWarmUp(QWidget* window, const AppStyleFontSizes& sizes) : QObject(window), window_(window)
{
    for (const int points : {sizes.base, sizes.small, sizes.title, sizes.section, sizes.metric}) {
        if (!points_.contains(points)) {
            points_.push_back(points);
        }
    }
    window->installEventFilter(this);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { next(); });
}

void GlyphWarmUp::content_ready()
{
    content_ready_ = true;
    start_when_ready();
}

bool GlyphWarmUp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        window_->removeEventFilter(this);
        // Once this paint has ended.
        QTimer::singleShot(0, this, [this] { start_when_ready(); });
    }
    return QObject::eventFilter(watched, event);
}

void GlyphWarmUp::start_when_ready()
{
    if (!painted_ || !content_ready_ || timer_.isActive() || !fonts_.isEmpty()) {
        return;
    }
    // In the fonts the style sheet gave the window.
    for (const int points : points_) {
        for (const QFont::Weight weight : {QFont::Normal, QFont::DemiBold, QFont::Bold}) {
            QFont font = window_->font();
            font.setPointSize(points);
            font.setWeight(weight);
            fonts_.push_back(font);
        }
    }
    timer_.start();
}

// Draws the characters in one font at one start into an image of the kind a window's backing
// store is: a millisecond or two, a few when the font's file is first opened.
void GlyphWarmUp::next()
{
    const qsizetype font_index = step_ / STARTS;
    if (font_index >= fonts_.size()) {
        timer_.stop();
        deleteLater();
        return;
    }
    const QFont& font = fonts_[font_index];
    const double origin = SUBPIXEL_STARTS[step_ % STARTS];
    ++step_;
    const QFontMetricsF metrics(font);
    const QSize size(static_cast<int>(std::ceil(metrics.horizontalAdvance(warmed_characters()))) + 2,
                     static_cast<int>(std::ceil(metrics.height())) + 2);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font);
    painter.drawText(QPointF(1.0 + origin, 1.0 + metrics.ascent()), warmed_characters());
}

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
