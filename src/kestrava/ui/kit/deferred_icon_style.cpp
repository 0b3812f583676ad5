#include "kestrava/ui/kit/deferred_icon_style.h"

#include <QApplication>
#include <QIcon>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>

#include <optional>

namespace kestrava {
namespace {

constexpr char INSTALLED_PROPERTY[] = "kestravaDeferredIconStyle";

// Answers every question about the icon from the base style's own icon, asked for the first
// time when a question needs the pictures. An icon of a style that is gone by then is empty.
class DeferredStandardIconEngine : public QIconEngine {
public:
    DeferredStandardIconEngine(QStyle* base, QStyle::StandardPixmap which, std::optional<QStyleOption> option)
        : base_(base), which_(which), option_(std::move(option))
    {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return loaded_ && icon_.isNull(); }
    QString key() const override { return QStringLiteral("kestrava.deferred_standard_icon"); }
    QIconEngine* clone() const override
    {
        auto* copy = new DeferredStandardIconEngine(base_.data(), which_, option_);
        copy->icon_ = icon_;
        copy->loaded_ = loaded_;
        return copy;
    }

private:
    const QIcon& icon()
    {
        if (!loaded_) {
            loaded_ = true;
            if (base_) {
                icon_ = base_->standardIcon(which_, option_ ? &*option_ : nullptr);
            }
        }
        return icon_;
    }

    QPointer<QStyle> base_;
    QStyle::StandardPixmap which_;
    std::optional<QStyleOption> option_;
    QIcon icon_;
    bool loaded_ = false;
};

}  // namespace

DeferredIconStyle::DeferredIconStyle(QStyle* base) : QProxyStyle(base) {}

QIcon DeferredIconStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton) {
        return QProxyStyle::standardIcon(icon, option, widget);
    }
    // The arrow's direction follows the option's, or the application's when there is none; the
    // widget plays no part in it, and it may be gone by the time the arrow is drawn.
    std::optional<QStyleOption> copy;
    if (option != nullptr) {
        copy.emplace(*option);
    } else {
        copy.emplace();
        copy->direction = QGuiApplication::layoutDirection();
    }
    return QIcon(new DeferredStandardIconEngine(baseStyle(), icon, std::move(copy)));
}

void install_deferred_icon_style(QApplication* app)
{
    if (app == nullptr || app->property(INSTALLED_PROPERTY).toBool()) {
        return;
    }
    QApplication::setStyle(new DeferredIconStyle());
    app->setProperty(INSTALLED_PROPERTY, true);
}

}  // namespace kestrava
