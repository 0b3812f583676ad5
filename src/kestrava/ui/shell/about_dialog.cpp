/*
 * Lays out the title, a rich-text browser and a Close button, with its sizes scaled by the UI size
 * of the given settings. The markup is put together once, in the constructor, and the paragraph
 * with links is added when both page addresses are known.
 */
#include "kestrava/ui/shell/about_dialog.h"

#include "shared/widgets/external_links.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/ui/kit/ui_scale.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QPushButton>
#include <QLabel>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kestrava {

AboutDialog::AboutDialog(const UiSettings& ui_settings, QWidget* parent) : QDialog(parent), ui_(ui_settings)
{
    // The size, the margins and the spacing all take this one factor, so they keep their
    // proportions at every UI size.
    const double s = ui_scale_of(ui_);
    setWindowTitle(QStringLiteral("About ") + QString::fromUtf8(APP_DISPLAY_NAME));
    resize(scaled_px(620, s), scaled_px(400, s));
    auto* layout = new QVBoxLayout(this);
    const int margin = scaled_px(14, s);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(scaled_px(10, s));

    auto* title = new QLabel(QString::fromUtf8(APP_DISPLAY_NAME), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    layout->addWidget(title);

    auto* browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("aboutText"));
    // Left to itself, a QTextBrowser loads a clicked link as its own document, which would replace
    // this text.
    shared::route_links_to_external_opener(browser);
    // Only the program's own identity constants and build-time addresses go into this markup.
    QString html =
        QStringLiteral("<p><b>%1</b> is a standalone stock and options trade journal built to capture trades,\n"
                       "notes, review context, and performance history in one focused desktop app.</p>"
                       "<p>%2</p>"
                       "<p>Version: %3</p>"
                       "<p>%4</p>")
            .arg(QString::fromUtf8(APP_DISPLAY_NAME), QString::fromUtf8(APP_TAGLINE), QString::fromUtf8(APP_VERSION),
                 QString::fromUtf8(VANTRELISK_HOOK_BODY));
    const QString features = sibling_page_url(SiblingPage::Features);
    const QString site = sibling_page_url(SiblingPage::Website);
    if (!features.isEmpty() && !site.isEmpty()) {
        // Escaping keeps a character such as & in an address from being read as markup. The
        // three-argument arg() fills the markers in one pass, so a "%2F" inside an address is not
        // taken for a marker.
        html +=
            QStringLiteral("<p>Learn more about <b>%1</b>: <a href=\"%2\">%2</a><br>Website: <a href=\"%3\">%3</a></p>")
                .arg(QString::fromUtf8(VANTRELISK_NAME), features.toHtmlEscaped(), site.toHtmlEscaped());
    }
    browser->setHtml(html);
    // The stretch of 1 gives the browser the extra height when the dialog grows.
    layout->addWidget(browser, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The style's icon is drawn dark and vanishes on the dark themes.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    // A Close button has the reject role, so the box emits rejected, not accepted, when it is
    // pressed.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

}  // namespace kestrava
