/*
 * Builds the whole page in the constructor and afterwards changes just the texts of the metric
 * cards. The figures pass through start_metrics, which may wait for the first paint seen in event,
 * then load_metrics, which reads the store and computes in the pool, and end in show_metrics.
 * painted_ and load_after_paint_ pick the moment of the first read; asked_ and reading_ decide
 * whether a settled journal needs another. The build helpers size everything by scale_, so
 * build_ui has to set it before it calls them.
 */
#include "kestrava/ui/shell/home_screen.h"

#include "base/pool_task.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/home/home_metrics.h"
#include "kestrava/journal/journal_loader.h"
#include "kestrava/ui/kit/plain_label.h"
#include "kestrava/ui/kit/png_pixmap.h"
#include "kestrava/ui/kit/ui_scale.h"
#include "shared/widgets/held_key_guard.h"
#include "shared/widgets/steady_label.h"
#include "kestrava/ui/shell/program_logo.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrava {
namespace {

std::shared_ptr<spdlog::logger> home_log()
{
    static const auto log = get_logger("kestrava.home_ui");
    return log;
}

// One row of the tile table in build_ui. The signal is held as a member pointer, which works
// because Qt signals are ordinary member functions: calling through it emits. action has to name
// the same destination, since action_buttons finds a button by action while a click fires signal.
struct NavTileSpec {
    const char* code;
    const char* label;
    const char* desc;
    void (HomeScreen::*signal)();
    HomeAction action;
};

}  // namespace

// build_ui needs store_ already set, because the metric cards choose between placeholders and
// final figures by it. The zero timer lets the constructor return first, so the caller can show
// the page before start_metrics asks isVisible. Timer and connection have this page as their
// context and end with it.
HomeScreen::HomeScreen(QWidget* parent, std::optional<UiSettings> ui_settings, std::shared_ptr<TradeStore> trade_store)
    : QWidget(parent), ui_(ui_settings ? *ui_settings : kestrava::load_ui_settings()), store_(std::move(trade_store))
{
    build_ui();
    if (store_) {
        QTimer::singleShot(0, this, [this] { start_metrics(); });
        // Before the cards' first read, and while a read for them is on its way, that read covers
        // the settlement.
        connect(&JournalLoader::instance(), &JournalLoader::journal_settled, this, [this](const QString& path) {
            // Both paths go through absoluteFilePath, so a relative and an absolute spelling of
            // one file match; a settlement of another journal file is ignored.
            if (asked_ && !reading_ &&
                QFileInfo(path).absoluteFilePath() == QFileInfo(store_->path()).absoluteFilePath()) {
                load_metrics();
            }
        });
    }
}

// The base class handles the event first, so the page's own drawing is done when the paint is
// noted. painted_ never returns to false, and later paints have no effect here.
bool HomeScreen::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !painted_) {
        painted_ = true;
        if (load_after_paint_) {
            // Cleared before the read is queued, so the one-second timer of start_metrics finds it
            // false and does not read a second time.
            load_after_paint_ = false;
            // After this paint has reached the screen, not inside it.
            QTimer::singleShot(0, this, [this] { load_metrics(); });
        }
    }
    return handled;
}

// Starts the first read: at once when the page is hidden or already painted, otherwise after its
// first paint. If that paint comes after 40 ms, event takes the flag and queues the read, and the
// timer at 1000 ms does nothing. If none has come by then, the timer takes the flag and reads.
// Whichever is first clears it, so one read results.
void HomeScreen::start_metrics()
{
    // A page on its way to the screen shows first; reading the journal can wait for that.
    if (isVisible() && !painted_) {
        load_after_paint_ = true;
        // Should no paint reach the page (covered, minimised), the figures come all the same.
        QTimer::singleShot(1000, this, [this] {
            if (load_after_paint_) {
                load_after_paint_ = false;
                load_metrics();
            }
        });
        return;
    }
    load_metrics();
}

// Needs a store: store_ is dereferenced without a test, which holds because the constructor sets
// up the ways into this method only when there is one.
void HomeScreen::load_metrics()
{
    asked_ = true;
    // Raised before read is called, so that this line cannot undo a callback that clears it. It
    // spans the read alone: a settlement that arrives while the pool is still computing starts a
    // new read.
    reading_ = true;
    JournalLoader::instance().read(*store_, this, [this](const JournalLoad& load) {
        reading_ = false;
        // The store's own records, read-only: a large journal is not copied for four figures. A
        // journal that cannot be read counts as empty here; the windows that list it say why.
        base::run_in_pool(
            this, [trades = load.trades] { return compute_shared_home_metrics(trades).cards(); },
            [this](const std::array<HomeMetricCard, 4>& cards) { show_metrics(cards); },
            [this](const QString& error) {
                home_log()->error("Failed computing home metrics: {}", error.toStdString());
                // The cards of an empty journal supply the labels, so a failed computation loses
                // just the values and details. The result still goes through show_metrics:
                // metrics_ready turns true and metrics_shown is emitted after a failure too, so
                // nothing is left waiting for them.
                std::array<HomeMetricCard, 4> cards = compute_home_metrics({}).cards();
                for (HomeMetricCard& card : cards) {
                    card.value = QStringLiteral("-");
                    card.detail = QStringLiteral("not available");
                }
                show_metrics(cards);
            });
    });
}

// Rewrites the labels that create_metric_row stored: index 0 is the value, 1 the label, 2 the
// detail. The widgets stay in place, so it can run again for new figures, but not before build_ui,
// when the pointers are still null.
void HomeScreen::show_metrics(const std::array<HomeMetricCard, 4>& cards)
{
    for (std::size_t i = 0; i < cards.size(); ++i) {
        metric_labels_[i][0]->setText(cards[i].value);
        metric_labels_[i][1]->setText(cards[i].label);
        metric_labels_[i][2]->setText(cards[i].detail);
    }
    // Set before the signal, so a slot that asks metrics_ready gets true.
    metrics_ready_ = true;
    emit metrics_shown();
}

// The order of the calls is the order on screen. create_hero must also come before the tiles,
// because both append to action_buttons_ and the quick action has to be first in its list.
void HomeScreen::build_ui()
{
    scale_ = ui_scale_of(ui_);
    const double s = scale_;
    auto* root = new QVBoxLayout(this);
    const int margin = scaled_px(16, s);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(scaled_px(10, s));

    root->addWidget(create_hero());
    root->addLayout(create_metric_row());
    root->addWidget(create_vantrelisk_hook());
    root->addWidget(plain_label(QStringLiteral("Workspace"), "sectionLabel", this));

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(scaled_px(10, s));
    grid->setVerticalSpacing(scaled_px(10, s));
    static const NavTileSpec tiles[] = {
        {"01", "New Trade", "Capture a stock or option setup with thesis, notes, and market snapshot.",
         &HomeScreen::new_trade_requested, HomeAction::NewTrade},
        {"02", "Trade Journal", "Review every entry, refresh current marks, and compare plan versus outcome.",
         &HomeScreen::journal_requested, HomeAction::Journal},
        {"03", "Active Trades", "Focus on active trades that still need monitoring or management.",
         &HomeScreen::open_positions_requested, HomeAction::OpenPositions},
        {"04", "Closed Trades", "Audit exits, realized P/L, mistakes, and repeatable patterns.",
         &HomeScreen::closed_trades_requested, HomeAction::ClosedTrades},
        {"05", "\"What IF?\"",
         "See what happens with the same money in a stock trade and an options trade side-by-side.",
         &HomeScreen::dual_path_requested, HomeAction::DualPath},
        {"06", "Reports & Stats", "Strategy tendencies, tags, review coverage, and performance summaries.",
         &HomeScreen::reports_requested, HomeAction::Reports},
        {"07", "Imports & Tools", "Broker import, reconciliation, cleanup, and journal maintenance workflows.",
         &HomeScreen::imports_requested, HomeAction::Imports},
    };
    int index = 0;
    for (const NavTileSpec& tile : tiles) {
        const auto signal = tile.signal;
        QFrame* frame = create_nav_tile(
            QString::fromLatin1(tile.code), QString::fromLatin1(tile.label), QString::fromLatin1(tile.desc),
            [this, signal] { (this->*signal)(); }, tile.action);
        // Two columns, filled row by row: index 3 gives row 1, column 1, and the seventh tile,
        // index 6, gives row 3, column 0, with the cell beside it left empty.
        grid->addWidget(frame, index / 2, index % 2);
        ++index;
    }
    root->addLayout(grid);
    root->addStretch(1);
}

QFrame* HomeScreen::create_hero()
{
    const double s = scale_;
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("heroPanel"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(scaled_px(18, s), scaled_px(16, s), scaled_px(18, s), scaled_px(16, s));
    row->setSpacing(scaled_px(14, s));

    auto* logo = new QLabel(frame);
    logo->setTextFormat(Qt::PlainText);
    const QPixmap pixmap = load_png_pixmap(program_logo_path());
    const int logo_height = scaled_px(46, s);
    // Without a loadable logo the program's name takes its place, named like the title so that the
    // same style applies. The height is fixed for the picture alone; the text takes its height
    // from its font.
    if (!pixmap.isNull()) {
        logo->setPixmap(pixmap.scaledToHeight(logo_height, Qt::SmoothTransformation));
        logo->setFixedHeight(logo_height);
    } else {
        logo->setText(QString::fromUtf8(APP_DISPLAY_NAME));
        logo->setObjectName(QStringLiteral("titleLabel"));
    }
    logo->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(logo, 0, Qt::AlignTop);

    auto* text_col = new QVBoxLayout();
    text_col->setSpacing(scaled_px(3, s));
    text_col->addWidget(plain_label(QStringLiteral("TRADE JOURNAL WORKSPACE"), "eyebrowLabel", frame));
    text_col->addWidget(plain_label(QString::fromUtf8(APP_DISPLAY_NAME), "titleLabel", frame));
    text_col->addWidget(shared::wrapped_label(
        QString::fromUtf8(APP_TAGLINE) + QStringLiteral(" Capture the setup, track the decision, review the result."),
        "subtitleLabel", frame));
    row->addLayout(text_col, 1);

    auto* action_col = new QVBoxLayout();
    action_col->setSpacing(scaled_px(8, s));
    auto* new_trade = new QPushButton(QStringLiteral("New Trade"), frame);
    new_trade->setMinimumHeight(scaled_px(34, s));
    connect(new_trade, &QPushButton::clicked, this, &HomeScreen::new_trade_requested);
    shared::ignore_held_return(new_trade);
    action_buttons_[HomeAction::NewTrade].append(new_trade);
    auto* open_journal = new QPushButton(QStringLiteral("Open Journal"), frame);
    open_journal->setProperty("kind", QStringLiteral("secondary"));
    connect(open_journal, &QPushButton::clicked, this, &HomeScreen::journal_requested);
    shared::ignore_held_return(open_journal);
    action_buttons_[HomeAction::Journal].append(open_journal);
    action_col->addWidget(new_trade);
    action_col->addWidget(open_journal);
    row->addLayout(action_col, 0);
    return frame;
}

// Looks up with find, since operator[] would insert an entry and cannot be used in a const method.
// An action without buttons gives an empty list.
QList<QPushButton*> HomeScreen::action_buttons(HomeAction action) const
{
    const auto it = action_buttons_.find(action);
    return it == action_buttons_.end() ? QList<QPushButton*>() : it->second;
}

QHBoxLayout* HomeScreen::create_metric_row()
{
    auto* row = new QHBoxLayout();
    row->setSpacing(scaled_px(10, scale_));
    // Without a store the figures are those of an empty journal, known at once; with one they
    // come after the page is shown.
    std::array<HomeMetricCard, 4> cards = compute_home_metrics({}).cards();
    if (store_) {
        for (HomeMetricCard& card : cards) {
            card.value = QString(QChar(0x2026));
            card.detail = QString();
        }
    }
    std::size_t index = 0;
    for (const HomeMetricCard& card : cards) {
        QFrame* frame = metric_card(card.value, card.label, card.detail);
        // Children are listed in the order they were added, so this yields value, label and detail
        // as metric_card creates them. Reordering the labels there would send texts to the wrong
        // place, and fewer than three would leave null pointers that show_metrics does not test
        // for.
        const auto labels = frame->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        for (std::size_t k = 0; k < 3 && k < static_cast<std::size_t>(labels.size()); ++k) {
            metric_labels_[index][k] = labels[static_cast<qsizetype>(k)];
        }
        row->addWidget(frame);
        ++index;
    }
    // Without a store the cards are final now and metrics_shown is not emitted for them, so code
    // that waits for the figures has to ask metrics_ready before it waits for the signal.
    metrics_ready_ = !store_;
    return row;
}

QFrame* HomeScreen::metric_card(const QString& value, const QString& label, const QString& detail)
{
    const double s = scale_;
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("metricCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(scaled_px(12, s), scaled_px(10, s), scaled_px(12, s), scaled_px(10, s));
    layout->setSpacing(scaled_px(2, s));
    // create_metric_row depends on this sequence and on the labels being direct children of the
    // frame.
    layout->addWidget(plain_label(value, "metricValueLabel", frame));
    layout->addWidget(plain_label(label, "metricLabel", frame));
    layout->addWidget(elided_label(detail, "subtitleLabel", frame));
    return frame;
}

QFrame* HomeScreen::create_vantrelisk_hook()
{
    const double s = scale_;
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(scaled_px(16, s), scaled_px(14, s), scaled_px(16, s), scaled_px(14, s));
    row->setSpacing(scaled_px(14, s));

    const QString name = QString::fromUtf8(VANTRELISK_NAME);
    auto* text_col = new QVBoxLayout();
    text_col->setSpacing(scaled_px(4, s));
    text_col->addWidget(plain_label(QStringLiteral("BUILT INSIDE THE ") + name.toUpper() + QStringLiteral(" ECOSYSTEM"),
                                    "eyebrowLabel", frame));
    text_col->addWidget(shared::wrapped_label(QString::fromUtf8(VANTRELISK_HOOK_TITLE), "sectionLabel", frame));
    text_col->addWidget(shared::wrapped_label(QString::fromUtf8(VANTRELISK_HOOK_BODY), "subtitleLabel", frame));
    row->addLayout(text_col, 1);

    auto* action_col = new QVBoxLayout();
    action_col->setSpacing(scaled_px(8, s));
    vantrelisk_app_btn_ = new QPushButton(QStringLiteral("Explore ") + name, frame);
    vantrelisk_app_btn_->setObjectName(QStringLiteral("vantreliskAppButton"));
    connect(vantrelisk_app_btn_, &QPushButton::clicked, this, &HomeScreen::open_vantrelisk_features);
    vantrelisk_site_btn_ = new QPushButton(QStringLiteral("Visit Website"), frame);
    vantrelisk_site_btn_->setObjectName(QStringLiteral("vantreliskSiteButton"));
    vantrelisk_site_btn_->setProperty("kind", QStringLiteral("secondary"));
    connect(vantrelisk_site_btn_, &QPushButton::clicked, this, &HomeScreen::open_vantrelisk_site);
    for (QPushButton* b : {vantrelisk_app_btn_, vantrelisk_site_btn_}) {
        shared::ignore_held_return(b);  // each repeat would open the browser again
        hide_without_site_address(b);
    }
    action_col->addWidget(vantrelisk_app_btn_);
    action_col->addWidget(vantrelisk_site_btn_);
    action_col->addStretch(1);
    row->addLayout(action_col, 0);
    return frame;
}

// The callback arrives by reference but is copied into the click handler, because the caller's
// object is gone by the time the button is pressed.
QFrame* HomeScreen::create_nav_tile(const QString& code, const QString& label, const QString& desc,
                                    const std::function<void()>& callback, HomeAction action)
{
    const double s = scale_;
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("navTile"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(scaled_px(12, s), scaled_px(10, s), scaled_px(12, s), scaled_px(10, s));
    row->setSpacing(scaled_px(10, s));

    QLabel* code_label = plain_label(code, "eyebrowLabel", frame);
    // The same fixed width for each number lets the titles of the tiles in a column start at the
    // same place.
    code_label->setFixedWidth(scaled_px(28, s));
    row->addWidget(code_label, 0, Qt::AlignTop);

    auto* text_col = new QVBoxLayout();
    text_col->setSpacing(scaled_px(2, s));
    text_col->addWidget(plain_label(label, "sectionLabel", frame));
    text_col->addWidget(shared::wrapped_label(desc, "subtitleLabel", frame));
    row->addLayout(text_col, 1);

    auto* open = new QPushButton(QStringLiteral("Open"), frame);
    open->setProperty("kind", QStringLiteral("ghost"));
    connect(open, &QPushButton::clicked, this, [callback] { callback(); });
    shared::ignore_held_return(open);
    action_buttons_[action].append(open);
    row->addWidget(open, 0, Qt::AlignVCenter);
    return frame;
}

// link_warner_ is read at the click, so a warner set after construction still takes effect, here
// and in open_vantrelisk_site.
void HomeScreen::open_vantrelisk_features()
{
    open_sibling_page(this, SiblingPage::Features, link_warner_);
}

void HomeScreen::open_vantrelisk_site()
{
    open_sibling_page(this, SiblingPage::Website, link_warner_);
}

}  // namespace kestrava
