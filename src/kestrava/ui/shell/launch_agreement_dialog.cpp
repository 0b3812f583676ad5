/*
 * Shows the agreements above a Close and an Agree button and reports the choice as the dialog's
 * result, rejected or accepted. The constructor builds all panels, with sizes that px derives from
 * the scale in ui_. The document buttons open their readers through run_reader, and the sibling
 * product's buttons open web pages through open_external_url. The first show queues a check for a
 * pending update, and a refusal there ends the dialog with the same result as Close.
 */
#include "kestrava/ui/shell/launch_agreement_dialog.h"

#include "shared/legal_texts.h"
#include "shared/widgets/external_links.h"
#include "shared/widgets/held_key_guard.h"
#include "shared/widgets/legal_reader_dialogs.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/ui/kit/png_pixmap.h"
#include "kestrava/ui/shell/program_logo.h"
#include "kestrava/ui/update/startup_update_prompt.h"
#include "upd/version_tokens.h"
#include "shared/widgets/fit_scroll_area.h"

#include <QScrollArea>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace kestrava {

namespace {

// One slot for the whole process, handed out by reference so that the setter below can write it.
// An optional without a value means no override.
std::optional<QString>& logo_path_override()
{
    static std::optional<QString> path;
    return path;
}

QLabel* named_label(const QString& text, const char* object_name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(object_name));
    return label;
}

}  // namespace

// Read while the header is built, so an override has to be set before the dialog is constructed.
QString launch_logo_path()
{
    if (const auto& custom = logo_path_override()) {
        return *custom;
    }
    return program_logo_path();
}

namespace detail {

// Passing nullopt brings the program's own logo back; until then the path holds for dialogs built
// later.
void set_launch_logo_path_for_tests(std::optional<QString> path)
{
    logo_path_override() = std::move(path);
}

}  // namespace detail

// ui_ has to be initialised before the body runs, because resize already goes through px. The
// window is built here but the update check is not started until it is shown.
LaunchAgreementDialog::LaunchAgreementDialog(const UiSettings& ui_settings, QWidget* parent)
    : QDialog(parent), ui_(ui_settings)
{
    setWindowTitle(QString::fromUtf8(APP_DISPLAY_NAME) + QStringLiteral(" Agreements"));
    resize(px(840), px(620));
    startup_update_checked_ = false;
    build_ui();
}

// A scale of exactly 0 is replaced by 1.0, since px would otherwise turn all sizes into 0. Other
// values pass unchanged.
double LaunchAgreementDialog::scale() const
{
    return ui_.scale == 0.0 ? 1.0 : ui_.scale;
}

// Cuts the fraction off instead of rounding: at scale 1.25, px(3) goes from 3.75 to 3, px(10) from
// 12.5 to 12, and px(840) is exactly 1050.
int LaunchAgreementDialog::px(int design_value) const
{
    return static_cast<int>(std::trunc(static_cast<double>(design_value) * scale()));
}

void LaunchAgreementDialog::build_ui()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(px(16), px(16), px(16), px(16));
    root->setSpacing(px(10));
    // The three panels scroll when the screen is too short for them; the buttons stay in view.
    auto* content = new QWidget(this);
    auto* panels = new QVBoxLayout(content);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(px(10));
    panels->addWidget(build_header(), 0);
    // The stretch of 1 gives spare height to the legal card, so the notice grows with the window
    // while the panels above and below do not.
    panels->addWidget(build_legal_card(), 1);
    panels->addWidget(build_vantrelisk_hook(), 0);
    root->addWidget(shared::make_fit_scroll_area(content, this, "agreementScroll"), 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    if (QPushButton* close_btn = buttons->button(QDialogButtonBox::Close)) {
        close_btn->setObjectName(QStringLiteral("closeButton"));
        close_btn->setText(QStringLiteral("Close"));
        // The style's icon is drawn dark and vanishes on the dark themes; the text says it all.
        close_btn->setIcon(QIcon());
    }
    // As the default button, Agree answers Enter unless another button has the focus. Its click
    // goes straight to accept and the box's accepted signal stays unconnected, as joining both
    // would call accept twice. Close has the reject role and arrives through rejected.
    QPushButton* agree_btn = buttons->addButton(QStringLiteral("Agree"), QDialogButtonBox::AcceptRole);
    agree_btn->setObjectName(QStringLiteral("agreeButton"));
    agree_btn->setDefault(true);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(agree_btn, &QPushButton::clicked, this, &QDialog::accept);
    root->addWidget(buttons);
}

QWidget* LaunchAgreementDialog::build_header()
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("heroPanel"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(px(18), px(16), px(18), px(16));
    row->setSpacing(px(14));

    logo_label_ = new QLabel(frame);
    logo_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QPixmap logo = load_png_pixmap(launch_logo_path());
    // The height is fixed for the picture alone; the name shown without one takes its height from
    // its font.
    if (!logo.isNull()) {
        logo_label_->setPixmap(logo.scaledToHeight(px(48), Qt::SmoothTransformation));
        logo_label_->setFixedHeight(px(48));
    } else {
        logo_label_->setText(QString::fromUtf8(APP_DISPLAY_NAME));
        logo_label_->setObjectName(QStringLiteral("titleLabel"));
    }
    row->addWidget(logo_label_, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout();
    column->setSpacing(px(3));
    column->addWidget(named_label(QStringLiteral("LAUNCH AGREEMENTS"), "eyebrowLabel", frame));
    column->addWidget(named_label(QString::fromUtf8(APP_DISPLAY_NAME), "titleLabel", frame));
    const QString version = QString::fromUtf8(APP_VERSION);
    QLabel* version_label = named_label(QStringLiteral("Desktop v") + version + QStringLiteral("  |  build ") +
                                            upd::version_to_compact(version),
                                        "versionLabel", frame);
    column->addWidget(version_label);
    QLabel* subtitle = named_label(
        QString::fromUtf8(APP_TAGLINE) +
            QStringLiteral(" Review the agreements below. Agree opens the home screen. Close exits the app."),
        "subtitleLabel", frame);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    row->addLayout(column, 1);
    return frame;
}

QWidget* LaunchAgreementDialog::build_legal_card()
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(px(12), px(10), px(12), px(10));
    layout->setSpacing(px(8));

    auto* browser = new QTextBrowser(card);
    browser->setObjectName(QStringLiteral("agreementNotice"));
    browser->setReadOnly(true);
    // Left alone, a QTextBrowser tries to load a clicked link in place of its text, which would
    // take the notice off the screen.
    shared::route_links_to_external_opener(browser);
    // The notice does not shrink below this height; on a short screen the scroll area around the
    // panels takes over.
    browser->setMinimumHeight(px(340));
    browser->setHtml(shared::app_launch_legal_notice_html(QString::fromUtf8(APP_DISPLAY_NAME)));
    layout->addWidget(browser, 1);

    auto* doc_row = new QHBoxLayout();
    doc_row->setContentsMargins(0, 0, 0, 0);
    doc_row->addStretch(1);
    auto* eula_btn = new QPushButton(QStringLiteral("Open EULA"), card);
    eula_btn->setObjectName(QStringLiteral("eulaButton"));
    auto* terms_btn = new QPushButton(QStringLiteral("Terms"), card);
    terms_btn->setObjectName(QStringLiteral("termsButton"));
    auto* risk_btn = new QPushButton(QStringLiteral("Trading Risk"), card);
    risk_btn->setObjectName(QStringLiteral("riskButton"));
    for (QPushButton* b : {eula_btn, terms_btn, risk_btn}) {
        b->setProperty("kind", QStringLiteral("secondary"));
        // The reader's Close takes the next repeat of a held key and hands the focus back here.
        shared::ignore_held_return(b);
        doc_row->addWidget(b);
    }
    connect(eula_btn, &QPushButton::clicked, this, &LaunchAgreementDialog::open_eula_reader);
    connect(terms_btn, &QPushButton::clicked, this, &LaunchAgreementDialog::open_terms_reader);
    connect(risk_btn, &QPushButton::clicked, this, &LaunchAgreementDialog::open_trading_risk_reader);
    layout->addLayout(doc_row);
    return card;
}

QWidget* LaunchAgreementDialog::build_vantrelisk_hook()
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(px(14), px(12), px(14), px(12));
    row->setSpacing(px(12));

    auto* text = new QVBoxLayout();
    text->setSpacing(px(3));
    text->addWidget(named_label(QStringLiteral("BUILT INSIDE THE ") + QString::fromUtf8(VANTRELISK_NAME).toUpper() +
                                    QStringLiteral(" ECOSYSTEM"),
                                "eyebrowLabel", frame));
    QLabel* title = named_label(QString::fromUtf8(VANTRELISK_HOOK_TITLE), "sectionLabel", frame);
    title->setWordWrap(true);
    text->addWidget(title);
    QLabel* body = named_label(QString::fromUtf8(VANTRELISK_HOOK_BODY), "subtitleLabel", frame);
    body->setWordWrap(true);
    text->addWidget(body);
    row->addLayout(text, 1);

    auto* actions = new QVBoxLayout();
    actions->setSpacing(px(8));
    auto* explore_btn = new QPushButton(QStringLiteral("Explore ") + QString::fromUtf8(VANTRELISK_NAME), frame);
    explore_btn->setObjectName(QStringLiteral("exploreButton"));
    // The address is looked up at the click, not while the panel is built.
    connect(explore_btn, &QPushButton::clicked, this,
            [this] { open_external_url(sibling_page_url(SiblingPage::Features)); });
    auto* website_btn = new QPushButton(QStringLiteral("Visit Website"), frame);
    website_btn->setObjectName(QStringLiteral("websiteButton"));
    website_btn->setProperty("kind", QStringLiteral("secondary"));
    connect(website_btn, &QPushButton::clicked, this,
            [this] { open_external_url(sibling_page_url(SiblingPage::Website)); });
    for (QPushButton* b : {explore_btn, website_btn}) {
        shared::ignore_held_return(b);  // each repeat would open the browser again
        hide_without_site_address(b);
    }
    actions->addWidget(explore_btn);
    actions->addWidget(website_btn);
    actions->addStretch(1);
    row->addLayout(actions, 0);
    return frame;
}

// The shared:: prefix is needed: without it, lookup would stop at this method, which has the same
// name.
void LaunchAgreementDialog::open_external_url(const QString& url)
{
    shared::open_external_url(QUrl(url));
}

// Shows one reader and then disposes of it, so the caller must pass a dialog made with new and not
// touch it afterwards. A set reader_runner_ replaces the blocking exec and must leave the deletion
// to this method. Without deleteLater each opened reader would stay a child of this dialog until
// the dialog itself is destroyed.
void LaunchAgreementDialog::run_reader(QDialog* reader)
{
    if (reader_runner_) {
        reader_runner_(reader);
    } else {
        reader->exec();
    }
    reader->deleteLater();
}

void LaunchAgreementDialog::open_eula_reader()
{
    run_reader(new shared::EulaReaderDialog(this));
}

void LaunchAgreementDialog::open_terms_reader()
{
    run_reader(new shared::ProductionTermsReaderDialog(this));
}

void LaunchAgreementDialog::open_trading_risk_reader()
{
    run_reader(new shared::TradingRiskReaderDialog(this));
}

// A show event comes again when the dialog is hidden and shown once more, so the flag limits the
// update check to the first.
void LaunchAgreementDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (startup_update_checked_) {
        return;
    }
    startup_update_checked_ = true;
    // Queued, so that showEvent returns before the prompt opens; a prompt run from inside it would
    // hold up the showing of this dialog.
    QTimer::singleShot(0, this, &LaunchAgreementDialog::prompt_startup_update_if_needed);
}

// The dialog may have been closed between the queuing and this call, and then no prompt appears.
// update_prompt_, when set, replaces the real prompt and follows the same rule: true leaves the
// agreements open, false rejects the dialog, as if the user had pressed Close.
void LaunchAgreementDialog::prompt_startup_update_if_needed()
{
    if (!isVisible()) {
        return;
    }
    const bool may_continue = update_prompt_ ? update_prompt_(this) : prompt_pending_update_startup(this);
    if (!may_continue) {
        reject();
    }
}

}  // namespace kestrava
