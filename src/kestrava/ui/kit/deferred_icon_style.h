#pragma once
// The application's style: the platform's own, except that the menu bar's and tool bars'
// overflow arrows are read only when one is drawn. Qt's style reads those arrows from image files
// whose format it detects by asking every image-format plugin, which loads them all; every menu
// bar asks for its arrow while it is made, long before (and nearly always instead of) showing it.
#include <QProxyStyle>

class QApplication;

namespace kestrava {

class DeferredIconStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over `base`, or over the style Qt would choose when `base` is null.
    explicit DeferredIconStyle(QStyle* base = nullptr);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};

// Makes DeferredIconStyle the application's style, once; later calls change nothing.
void install_deferred_icon_style(QApplication* app);

}  // namespace kestrava
