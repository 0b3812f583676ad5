#include "kestrava/ui/reports/reports_dialog.h"

#include <cmath>
#include <limits>

#include <QDialogButtonBox>
#include <QIcon>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "base/values.h"
#include "shared/widgets/elided_text.h"
#include "shared/widgets/external_links.h"
#include "shared/widgets/window_screen_guard.h"
#include "kestrava/app/app_identity.h"
#include "kestrava/app/app_logging.h"
#include "kestrava/reports/csv_export.h"
#include "kestrava/reports/journal_backup.h"
#include "kestrava/reports/report_data.h"
#include "kestrava/reports/report_summary_csv.h"
#include "kestrava/journal/trade_store.h"
#include "kestrava/ui/reports/report_formatters.h"
#include "kestrava/ui/kit/external_link.h"
#include "kestrava/ui/kit/slot_guard.h"

namespace kestrava {

using common::json_member;

namespace {

constexpr int SORT_KEY_ROLE = Qt::UserRole + 1;
// Rows a report table keeps in view however small the window: below that the tab scrolls instead.
constexpr char MINIMUM_ROWS[] = "minimumRows";

// A cell that sorts by its number when it has one: money, counts, percentages and days must not
// sort by their text ("$-5.00" against "$10.00"). Cells without a number sort below all numbers.
class ReportItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;

    bool operator<(const QTableWidgetItem& other) const override
    {
        const QVariant mine = data(SORT_KEY_ROLE);
        const QVariant theirs = other.data(SORT_KEY_ROLE);
        if (mine.isValid() && theirs.isValid()) {
            return mine.toDouble() < theirs.toDouble();
        }
        return QTableWidgetItem::operator<(other);
    }
};

bool is_numeric_kind(const QString& kind)
{
    return kind == QStringLiteral("number") || kind == QStringLiteral("pct") || kind == QStringLiteral("money") ||
           kind == QStringLiteral("days") || kind == QStringLiteral("int");
}

// A copy of an object member; an empty object when it is missing, null or empty.
Json object_member(const Json& object, const char* key)
{
    const Json& value = json_member(object, key);
    return value.is_object() ? value : Json::object();
}

const std::vector<ColumnSpec>& monthly_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Month"), "month", QStringLiteral("text")},
        {QStringLiteral("Closed"), "trades", QStringLiteral("int")},
        {QStringLiteral("Wins"), "wins", QStringLiteral("int")},
        {QStringLiteral("Losses"), "losses", QStringLiteral("int")},
        {QStringLiteral("Realized P/L"), "realized_pl", QStringLiteral("money")},
    };
    return columns;
}

const std::vector<ColumnSpec>& performance_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Name"), "name", QStringLiteral("text")},
        {QStringLiteral("Trades"), "trades", QStringLiteral("int")},
        {QStringLiteral("Active"), "active", QStringLiteral("int")},
        {QStringLiteral("Watchlist"), "watchlist", QStringLiteral("int")},
        {QStringLiteral("Closed"), "closed", QStringLiteral("int")},
        {QStringLiteral("Win Rate"), "win_rate", QStringLiteral("pct")},
        {QStringLiteral("Avg P/L"), "avg_pl", QStringLiteral("money")},
        {QStringLiteral("Realized P/L"), "realized_pl", QStringLiteral("money")},
    };
    return columns;
}

const std::vector<ColumnSpec>& tag_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Tag"), "tag", QStringLiteral("text")},
        {QStringLiteral("Trades"), "trades", QStringLiteral("int")},
        {QStringLiteral("Avg P/L"), "avg_pl", QStringLiteral("money")},
        {QStringLiteral("Realized P/L"), "realized_pl", QStringLiteral("money")},
    };
    return columns;
}

const std::vector<ColumnSpec>& ranked_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Symbol"), "symbol", QStringLiteral("text")},
        {QStringLiteral("Status"), "status", QStringLiteral("text")},
        {QStringLiteral("Strategy"), "strategy", QStringLiteral("text")},
        {QStringLiteral("P/L"), "pl", QStringLiteral("money")},
    };
    return columns;
}

const std::vector<ColumnSpec>& audit_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Severity"), "severity", QStringLiteral("text")},
        {QStringLiteral("Category"), "category", QStringLiteral("text")},
        {QStringLiteral("Trade ID"), "trade_id", QStringLiteral("text")},
        {QStringLiteral("Symbol"), "symbol", QStringLiteral("text")},
        {QStringLiteral("Message"), "message", QStringLiteral("text")},
    };
    return columns;
}

const std::vector<ColumnSpec>& option_columns()
{
    static const std::vector<ColumnSpec> columns{
        {QStringLiteral("Trade ID"), "trade_id", QStringLiteral("text")},
        {QStringLiteral("Symbol"), "symbol", QStringLiteral("text")},
        {QStringLiteral("Status"), "status", QStringLiteral("text")},
        {QStringLiteral("Strategy"), "strategy", QStringLiteral("text")},
        {QStringLiteral("Legs"), "legs", QStringLiteral("int")},
        {QStringLiteral("Open"), "open_legs", QStringLiteral("int")},
        {QStringLiteral("Closed"), "closed_legs", QStringLiteral("int")},
        {QStringLiteral("Contracts"), "contracts", QStringLiteral("int")},
        {QStringLiteral("Calls"), "calls", QStringLiteral("int")},
        {QStringLiteral("Puts"), "puts", QStringLiteral("int")},
        {QStringLiteral("Known P/L"), "known_pl", QStringLiteral("money")},
    };
    return columns;
}

}  // namespace

ReportsDialog::ReportsDialog(TradeStore& store, const UiSettings& ui_settings, QWidget* parent)
    : QDialog(parent), store_(&store), ui_(ui_settings)
{
    const QString theme = ui_.theme.isEmpty() ? QStringLiteral("dark_graphite") : ui_.theme;
    p_ = common::theme_palette(theme);
    is_dark_ = common::is_dark_theme(theme);
    setWindowTitle(QStringLiteral("Reports & Stats"));
    setMinimumSize(scaled(1100), scaled(760));
    resize(scaled(1280), scaled(860));
    build_ui();
    reload();
}

double ReportsDialog::scale() const
{
    const double s = ui_.scale;
    return (s == 0.0 || std::isnan(s)) ? 1.0 : s;
}

int ReportsDialog::scaled(int size) const
{
    return static_cast<int>(static_cast<double>(size) * scale());
}

void ReportsDialog::build_ui()
{
    auto* root = new QVBoxLayout(this);
    const int margin = scaled(12);
    root->setContentsMargins(margin, margin, margin, margin);
    root->setSpacing(scaled(10));

    auto* header = new QHBoxLayout();
    auto* title_column = new QVBoxLayout();
    title_lbl = new QLabel(QStringLiteral("Reports & Stats"), this);
    title_lbl->setObjectName(QStringLiteral("titleLabel"));
    subtitle_lbl = new QLabel(QString(), this);
    subtitle_lbl->setObjectName(QStringLiteral("subtitleLabel"));
    title_column->addWidget(title_lbl);
    title_column->addWidget(subtitle_lbl);
    header->addLayout(title_column, 1);

    reload_btn = new QPushButton(QStringLiteral("Reload"), this);
    reload_btn->setProperty("kind", QStringLiteral("secondary"));
    export_summary_btn = new QPushButton(QStringLiteral("Export Report CSV"), this);
    export_trades_btn = new QPushButton(QStringLiteral("Export Trades CSV"), this);
    export_trades_btn->setProperty("kind", QStringLiteral("secondary"));
    for (QPushButton* button : {reload_btn, export_summary_btn, export_trades_btn}) {
        header->addWidget(button, 0, Qt::AlignTop);
    }
    root->addLayout(header);
    root->addWidget(build_vantrelisk_hook());

    tabs = new QTabWidget(this);
    root->addWidget(tabs, 1);
    build_dashboard_tab();
    build_performance_tab();
    build_journal_tab();
    build_options_tab();

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The style's icon is drawn dark and vanishes on the dark themes.
    buttons->button(QDialogButtonBox::Close)->setIcon(QIcon());
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    root->addWidget(buttons);

    connect(reload_btn, &QPushButton::clicked, this, [this] { run_slot_guarded([this] { reload(); }); });
    connect(export_summary_btn, &QPushButton::clicked, this, [this] { run_slot_guarded([this] { export_summary(); }); });
    connect(export_trades_btn, &QPushButton::clicked, this, [this] { run_slot_guarded([this] { export_trades(); }); });
}

std::pair<QWidget*, QVBoxLayout*> ReportsDialog::scroll_tab()
{
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    auto* content = new QWidget(area);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(10);
    area->setWidget(content);
    return {area, layout};
}

QFrame* ReportsDialog::section(const QString& title, QWidget* widget)
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    auto* label = new QLabel(title, frame);
    label->setObjectName(QStringLiteral("sectionLabel"));
    layout->addWidget(label);
    layout->addWidget(widget);
    return frame;
}

QTableWidget* ReportsDialog::table(int minimum_rows)
{
    auto* table = new QTableWidget(0, 0, this);
    table->setProperty(MINIMUM_ROWS, minimum_rows);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(scaled(28));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(true);
    table->setShowGrid(false);
    table->setSortingEnabled(false);
    common::keep_columns_in_view(table);
    return table;
}

void ReportsDialog::build_dashboard_tab()
{
    auto [page, layout] = scroll_tab();
    metric_grid = new QGridLayout();
    metric_grid->setSpacing(8);
    layout->addLayout(metric_grid);
    monthly_table = table(5);
    layout->addWidget(section(QStringLiteral("Monthly Realized Performance"), monthly_table), 1);
    auto* ranked_row = new QHBoxLayout();
    winners_table = table(5);
    losers_table = table(5);
    ranked_row->addWidget(section(QStringLiteral("Top Winners"), winners_table), 0);
    ranked_row->addWidget(section(QStringLiteral("Top Losers"), losers_table), 0);
    layout->addLayout(ranked_row, 1);
    tabs->addTab(page, QStringLiteral("Dashboard"));
}

void ReportsDialog::build_performance_tab()
{
    auto [page, layout] = scroll_tab();
    strategy_table = table(4);
    symbol_table = table(4);
    tag_table = table(4);
    layout->addWidget(section(QStringLiteral("Strategy Performance"), strategy_table), 1);
    layout->addWidget(section(QStringLiteral("Symbol Performance"), symbol_table), 1);
    layout->addWidget(section(QStringLiteral("Thesis Tags"), tag_table), 1);
    tabs->addTab(page, QStringLiteral("Performance"));
}

void ReportsDialog::build_journal_tab()
{
    auto [page, layout] = scroll_tab();
    quality_grid = new QGridLayout();
    quality_grid->setSpacing(8);
    layout->addLayout(quality_grid);
    audit_table = table(6);
    layout->addWidget(section(QStringLiteral("Audit / Cleanup Leads"), audit_table), 1);
    tabs->addTab(page, QStringLiteral("Journal Quality"));
}

void ReportsDialog::build_options_tab()
{
    auto [page, layout] = scroll_tab();
    auto* actions = new QHBoxLayout();
    actions->addStretch(1);
    export_journal_btn = new QPushButton(QStringLiteral("Export Journal CSV"), this);
    export_journal_btn->setProperty("kind", QStringLiteral("secondary"));
    export_options_btn = new QPushButton(QStringLiteral("Export Option Legs CSV"), this);
    export_options_btn->setProperty("kind", QStringLiteral("secondary"));
    actions->addWidget(export_journal_btn);
    actions->addWidget(export_options_btn);
    layout->addLayout(actions);
    options_table = table(6);
    layout->addWidget(section(QStringLiteral("Option Trades"), options_table), 1);
    tabs->addTab(page, QStringLiteral("Options"));
    connect(export_journal_btn, &QPushButton::clicked, this, [this] { run_slot_guarded([this] { export_journal(); }); });
    connect(export_options_btn, &QPushButton::clicked, this, [this] { run_slot_guarded([this] { export_options(); }); });
}

QFrame* ReportsDialog::build_vantrelisk_hook()
{
    const QString name = QString::fromUtf8(VANTRELISK_NAME);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(10);

    auto* text_column = new QVBoxLayout();
    auto* title = new QLabel(QStringLiteral("Seeing a pattern worth pushing further into %1?").arg(name), frame);
    title->setObjectName(QStringLiteral("sectionLabel"));
    auto* body = new QLabel(QStringLiteral("Kestrava shows what happened. The full Vantrelisk app adds pre-trade "
                                           "analysis, paper trading, and broader workflow depth."),
                            frame);
    body->setObjectName(QStringLiteral("subtitleLabel"));
    body->setWordWrap(true);
    text_column->addWidget(title);
    text_column->addWidget(body);
    layout->addLayout(text_column, 1);

    auto* button_column = new QVBoxLayout();
    explore_btn = new QPushButton(QStringLiteral("Explore ") + name, frame);
    website_btn = new QPushButton(QStringLiteral("Visit Website"), frame);
    website_btn->setProperty("kind", QStringLiteral("secondary"));
    hide_without_site_address(explore_btn);
    hide_without_site_address(website_btn);
    button_column->addWidget(explore_btn);
    button_column->addWidget(website_btn);
    button_column->addStretch(1);
    layout->addLayout(button_column, 0);

    connect(explore_btn, &QPushButton::clicked, this, [this] {
        run_slot_guarded([&] {
            open_sibling_page(this, SiblingPage::Features, prompts_.warning);
        });
    });
    connect(website_btn, &QPushButton::clicked, this, [this] {
        run_slot_guarded([&] {
            open_sibling_page(this, SiblingPage::Website, prompts_.warning);
        });
    });
    return frame;
}

void ReportsDialog::reload()
{
    trades_ = store_->load_trades();
    report_ = build_report_data(trades_);
    populate();
}

void ReportsDialog::populate()
{
    const Json summary = object_member(report_, "summary");
    const Json& total = json_member(summary, "total_trades");
    long long count = 0;
    if (total.is_number() && std::isfinite(total.get<double>())) {
        count = static_cast<long long>(total.get<double>());
    }
    subtitle_lbl->setText(QStringLiteral("%1 trades loaded from %2").arg(count).arg(QFileInfo(store_->path()).fileName()));
    populate_summary_cards(summary);
    populate_quality_cards(object_member(report_, "journal_quality"));
    populate_tables();
}

void ReportsDialog::populate_summary_cards(const Json& summary)
{
    clear_layout(metric_grid);
    struct Card {
        const char* label;
        const char* key;
        QString (*format)(const Json&);
        const char* detail;
        enum { Neutral, ByValue, Good, Bad } tone;
    };
    static const Card cards[] = {
        {"Rows", "total_trades", fmt_report_int, "All saved trades", Card::Neutral},
        {"Active", "active_trades", fmt_report_int, "Currently open", Card::Neutral},
        {"Watchlist", "watchlist_trades", fmt_report_int, "Tracked ideas", Card::Neutral},
        {"Closed", "closed_trades", fmt_report_int, "Completed trades", Card::Neutral},
        {"Realized P/L", "realized_pl", fmt_report_money, "Closed trades", Card::ByValue},
        {"Open P/L", "open_pl", fmt_report_money, "Live/last known marks", Card::ByValue},
        {"Known Total", "known_total_pl", fmt_report_money, "Realized plus open", Card::ByValue},
        {"Win Rate", "win_rate", fmt_report_pct, "Closed trades with P/L", Card::Neutral},
        {"Avg Win", "average_win", fmt_report_money, "Winning trades", Card::Good},
        {"Avg Loss", "average_loss", fmt_report_money, "Losing trades", Card::Bad},
        {"Expectancy", "expectancy", fmt_report_money, "Average closed P/L", Card::ByValue},
        {"Avg Hold", "average_hold_days", fmt_report_days, "Closed trade hold", Card::Neutral},
    };
    int n = 0;
    for (const Card& card : cards) {
        const Json& value = json_member(summary, card.key);
        QString tone;
        switch (card.tone) {
        case Card::ByValue: tone = report_tone(value); break;
        case Card::Good: tone = QStringLiteral("good"); break;
        case Card::Bad: tone = QStringLiteral("bad"); break;
        case Card::Neutral: break;
        }
        metric_grid->addWidget(metric_card(QString::fromUtf8(card.label), card.format(value),
                                           QString::fromUtf8(card.detail), tone),
                               n / 4, n % 4);
        ++n;
    }
}

void ReportsDialog::populate_quality_cards(const Json& quality)
{
    clear_layout(quality_grid);
    quality_grid->addWidget(metric_card(QStringLiteral("Thesis Coverage"), fmt_report_pct(json_member(quality, "thesis_coverage_pct")),
                                        fmt_report_int(json_member(quality, "with_thesis")) + QStringLiteral(" with thesis"), {}),
                            0, 0);
    quality_grid->addWidget(metric_card(QStringLiteral("Journal Coverage"), fmt_report_pct(json_member(quality, "journal_coverage_pct")),
                                        fmt_report_int(json_member(quality, "with_journal")) + QStringLiteral(" with entries"), {}),
                            0, 1);
    quality_grid->addWidget(metric_card(QStringLiteral("Review Coverage"), fmt_report_pct(json_member(quality, "review_coverage_pct")),
                                        fmt_report_int(json_member(quality, "with_review")) + QStringLiteral(" reviewed"), {}),
                            0, 2);
    quality_grid->addWidget(metric_card(QStringLiteral("Missing Review"), fmt_report_int(json_member(quality, "missing_review")),
                                        QStringLiteral("Trades needing review notes"), QStringLiteral("bad")),
                            0, 3);
}

QFrame* ReportsDialog::metric_card(const QString& label, const QString& value, const QString& detail, const QString& tone)
{
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("detailCard"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(3);
    auto* label_widget = new QLabel(label, card);
    label_widget->setObjectName(QStringLiteral("subtitleLabel"));
    auto* value_widget = new QLabel(value.isEmpty() ? QStringLiteral("-") : value, card);
    value_widget->setObjectName(QStringLiteral("metricLabel"));
    if (!tone.isEmpty()) {
        value_widget->setStyleSheet(QStringLiteral("color: %1;").arg(tone_color(tone)));
    }
    auto* detail_widget = new QLabel(detail, card);
    detail_widget->setObjectName(QStringLiteral("subtitleLabel"));
    detail_widget->setWordWrap(true);
    layout->addWidget(label_widget);
    layout->addWidget(value_widget);
    layout->addWidget(detail_widget);
    return card;
}

void ReportsDialog::clear_layout(QGridLayout* layout)
{
    while (layout->count() > 0) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

QString ReportsDialog::tone_color(const QString& tone) const
{
    if (tone == QStringLiteral("good")) {
        return is_dark_ ? QStringLiteral("#46d08f") : QStringLiteral("#0a7d12");
    }
    if (tone == QStringLiteral("bad")) {
        return is_dark_ ? QStringLiteral("#ff6b7a") : QStringLiteral("#b00020");
    }
    return p_.value(QStringLiteral("text"), QStringLiteral("#e7edf5"));
}

void ReportsDialog::populate_tables()
{
    const std::pair<QTableWidget*, std::pair<const char*, const std::vector<ColumnSpec>*>> tables[] = {
        {monthly_table, {"monthly_rows", &monthly_columns()}},
        {strategy_table, {"strategy_rows", &performance_columns()}},
        {symbol_table, {"symbol_rows", &performance_columns()}},
        {tag_table, {"tag_rows", &tag_columns()}},
        {winners_table, {"top_winners", &ranked_columns()}},
        {losers_table, {"top_losers", &ranked_columns()}},
        {audit_table, {"audit_rows", &audit_columns()}},
        {options_table, {"option_rows", &option_columns()}},
    };
    for (const auto& [widget, source] : tables) {
        const Json& rows = json_member(report_, source.first);
        fill_table(widget, *source.second, rows.is_array() ? rows : Json::array());
    }
}

void ReportsDialog::fill_table(QTableWidget* table, const std::vector<ColumnSpec>& columns, const Json& rows)
{
    table->setSortingEnabled(false);
    table->clear();
    table->clearSpans();
    table->setColumnCount(static_cast<int>(columns.size()));
    QStringList labels;
    for (const ColumnSpec& column : columns) {
        labels.append(column.label);
    }
    table->setHorizontalHeaderLabels(labels);
    const int row_count = static_cast<int>(rows.size());
    table->setRowCount(std::max(1, row_count));

    if (row_count > 0) {
        for (int r = 0; r < row_count; ++r) {
            const Json& row = rows[static_cast<std::size_t>(r)];
            for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
                const ColumnSpec& column = columns[static_cast<std::size_t>(c)];
                const Json& raw = json_member(row, column.key.c_str());
                auto* item = new ReportItem(format_report_value(raw, column.kind));
                if (is_numeric_kind(column.kind)) {
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                    const std::optional<double> number = common::safe_float(raw);
                    // Counts without a value show 0 and sort as 0; other kinds sort below numbers.
                    const double key = number ? *number
                                              : (column.kind == QStringLiteral("int") ? 0.0
                                                                                      : -std::numeric_limits<double>::infinity());
                    item->setData(SORT_KEY_ROLE, key);
                }
                if (column.kind == QStringLiteral("money")) {
                    const QString tone = report_tone(raw);
                    if (!tone.isEmpty()) {
                        item->setForeground(QColor(tone_color(tone)));
                    }
                }
                table->setItem(r, c, item);
            }
        }
    } else {
        auto* item = new ReportItem(QStringLiteral("No rows yet."));
        item->setForeground(QColor(p_.value(QStringLiteral("muted"), QStringLiteral("#95a3b6"))));
        table->setItem(0, 0, item);
        if (columns.size() > 1) {
            table->setSpan(0, 0, 1, static_cast<int>(columns.size()));
        }
    }

    QHeaderView* header = table->horizontalHeader();
    header->setStretchLastSection(true);
    for (int c = 0; c + 1 < static_cast<int>(columns.size()); ++c) {
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
    if (!columns.empty()) {
        header->setSectionResizeMode(static_cast<int>(columns.size()) - 1, QHeaderView::Stretch);
    }
    table->resizeRowsToContents();
    table->setSortingEnabled(row_count > 0);
    // The header's height comes from the style sheet, which reaches the table once it is polished.
    table->ensurePolished();
    header->ensurePolished();
    table->setMinimumHeight(common::table_minimum_height_for_rows(table, table->property(MINIMUM_ROWS).toInt()));
}

void ReportsDialog::export_summary()
{
    run_export(export_report_summary_csv, QStringLiteral("kestrava_report_summary.csv"), QStringLiteral("Report Summary"));
}

void ReportsDialog::export_trades()
{
    run_export(export_trades_csv, QStringLiteral("kestrava_trades.csv"), QStringLiteral("Trades"));
}

void ReportsDialog::export_journal()
{
    run_export(export_journal_csv, QStringLiteral("kestrava_journal_entries.csv"), QStringLiteral("Journal Entries"));
}

void ReportsDialog::export_options()
{
    run_export(export_option_legs_csv, QStringLiteral("kestrava_option_legs.csv"), QStringLiteral("Option Legs"));
}

void ReportsDialog::run_export(const CsvExporter& exporter, const QString& default_name, const QString& label)
{
    std::optional<QString> path;
    try {
        path = save_path(default_name);
    } catch (const std::exception& error) {
        // Neither the exports folder nor its fallback can be made: nothing to offer, log it.
        get_logger("kestrava.reports_dialog")->error("Unhandled exception: {}", error.what());
        return;
    }
    if (!path) {
        return;
    }
    try {
        const std::vector<TradeRecord> trades = store_->load_trades();
        const int rows = exporter(trades, *path);
        show_message(MessageKind::Information, QStringLiteral("Export Complete"),
                     QStringLiteral("Exported %1 %2 rows to:\n%3")
                         .arg(rows)
                         .arg(label.toLower(), QDir::toNativeSeparators(*path)));
    } catch (const std::exception& error) {
        show_message(MessageKind::Warning, QStringLiteral("Export Failed"), QString::fromUtf8(error.what()));
    }
}

std::optional<QString> ReportsDialog::save_path(const QString& default_name)
{
    const QString start = QDir(default_export_dir()).filePath(default_name);
    const QString caption = QStringLiteral("Save Kestrava Export");
    const QString filters = QStringLiteral("CSV files (*.csv);;All files (*)");
    const QString chosen = prompts_.save_file(this, caption, start, filters);
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return chosen;
}

void ReportsDialog::show_message(MessageKind kind, const QString& title, const QString& text)
{
    const common::UiPrompts::Notice& notice = kind == MessageKind::Information ? prompts_.information : prompts_.warning;
    notice(this, title, text);
}

}  // namespace kestrava
