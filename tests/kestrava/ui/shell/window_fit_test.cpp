// Every window of the program fits the screen it opens on, at UI sizes 1.0 and 1.4, with every
// button reachable: inside the window, or inside a scroll area that is. With
// KESTRAVA_SCREENSHOT_DIR set, each window is also saved there as a picture.
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/reports/reports_dialog.h"
#include "kestrava/ui/settings/app_style_apply.h"
#include "kestrava/ui/shell/launch_agreement_dialog.h"
#include "kestrava/ui/shell/main_window.h"
#include "kestrava/ui/tools/tools_dialog.h"
#include "shared/widgets/legal_reader_dialogs.h"
#include "shared/widgets/window_screen_guard.h"

namespace {

// The scroll area whose content holds `w`, if any.
const QScrollArea* enclosing_scroll_area(const QWidget* w, const QWidget* window)
{
    for (const QWidget* p = w->parentWidget(); p != nullptr && p != window; p = p->parentWidget()) {
        if (auto* area = qobject_cast<const QScrollArea*>(p)) {
            return area;
        }
    }
    return nullptr;
}

// Why `button` cannot be reached in `window`, or empty.
QString unreachable(const QAbstractButton* button, const QWidget* window)
{
    const QRect inside = window->rect();
    const QScrollArea* area = enclosing_scroll_area(button, window);
    const QWidget* shown = area != nullptr ? static_cast<const QWidget*>(area->viewport()) : button;
    const QRect at(shown->mapTo(window, QPoint(0, 0)), shown->size());
    if (!inside.contains(at)) {
        return QStringLiteral("\"%1\" lies at %2,%3 %4x%5 outside the %6x%7 window")
            .arg(button->text())
            .arg(at.x())
            .arg(at.y())
            .arg(at.width())
            .arg(at.height())
            .arg(inside.width())
            .arg(inside.height());
    }
    if (area == nullptr && button->height() < button->minimumSizeHint().height() / 2) {
        return QStringLiteral("\"%1\" is squeezed to %2 px").arg(button->text()).arg(button->height());
    }
    return {};
}

void check_fits(QWidget* window, const QString& name, double scale)
{
    window->show();
    QCoreApplication::processEvents();
    const QRect area = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << name.toStdString() << " at " << scale << ": frame " << frame.width() << "x"
                                      << frame.height() << " on " << area.width() << "x" << area.height();
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(window) || button->text().isEmpty()) {
            continue;
        }
        const QString why = unreachable(button, window);
        EXPECT_TRUE(why.isEmpty()) << name.toStdString() << " at " << scale << ": " << why.toStdString();
    }
    const QString dir = qEnvironmentVariable("KESTRAVA_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        window->grab().save(QStringLiteral("%1/netfix-%2-%3x%4-%5.png")
                                .arg(dir, name)
                                .arg(area.width())
                                .arg(area.height())
                                .arg(scale, 0, 'f', 1));
    }
    window->close();
}

}  // namespace

TEST(WindowFit, EveryWindowFitsTheScreenWithEveryButtonReachable)
{
    auto* guard = shared::install_window_screen_guard(qApp);
    QTemporaryDir dir;
    kestrava::TradeStore store(dir.filePath("trade_journal.json"));
    for (const double scale : {1.0, 1.4}) {
        kestrava::UiSettings settings;
        settings.scale = scale;
        kestrava::apply_app_style(qApp, settings);
        const std::vector<std::pair<QString, std::function<QWidget*()>>> windows = {
            {"agreement", [&] { return new kestrava::LaunchAgreementDialog(settings); }},
            {"main", [&] { return new kestrava::MainWindow(settings); }},
            {"reports", [&] { return new kestrava::ReportsDialog(store, settings); }},
            {"tools", [&] { return new kestrava::ToolsDialog(store, settings); }},
            {"eula", [] { return new shared::EulaReaderDialog(); }},
            {"terms", [] { return new shared::ProductionTermsReaderDialog(); }},
            {"risk", [] { return new shared::TradingRiskReaderDialog(); }},
        };
        for (const auto& [name, make] : windows) {
            std::unique_ptr<QWidget> window(make());
            check_fits(window.get(), name, scale);
        }
    }
    kestrava::apply_app_style(qApp, kestrava::UiSettings{});
    qApp->removeEventFilter(guard);
    delete guard;
}
