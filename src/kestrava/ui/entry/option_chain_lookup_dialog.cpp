/*
 * Lets the user pick an option contract from a live chain. Opening the dialog requests the
 * expirations, whose answer fills the combo box and starts the first chain request; later changes
 * of expiration or right, and the reload button, start further ones. Requests run on the network
 * pool and hand plain data back to a finish function, which updates the widgets. A shared serial
 * number marks the newest request, so late answers are dropped. The chosen row leads by index to a
 * stored contract, which is kept as the result when the dialog is accepted.
 */
#include "kestrava/ui/entry/option_chain_lookup_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSize>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>
#include <initializer_list>
#include <string>
#include <utility>

#include "base/pool_task.h"
#include "base/values.h"
#include "kestrava/entry/chain_contract.h"
#include "kestrava/ui/settings/choice_buttons.h"
#include "quote/answer_memo.h"
#include "quote/answer_memo_client.h"
#include "quote/quote_client.h"
#include "shared/widgets/dialog_buttons.h"
#include "shared/widgets/window_screen_guard.h"

namespace kestrava {

namespace {

// Headers and keys are parallel arrays: column c shows kHeaders[c] and reads kKeys[c]. Adding or
// moving a column means changing both, and the count.
constexpr int kColumns = 7;
const char* const kHeaders[kColumns] = {"Strike", "Last", "Bid", "Ask", "IV", "Volume", "OI"};
const char* const kKeys[kColumns] = {"strike", "lastPrice",   "bid", "ask", "impliedVolatility",
                                     "volume", "openInterest"};

// What a pool request brings back: the value, or the client's error text.
struct ExpirationsAnswer {
    std::vector<QString> dates;
    QString error;
    bool ok = true;
};

// Holds one side of the chain, calls or puts, as JSON rows. When ok is false, rows is empty and
// error carries the text to show.
struct ChainAnswer {
    std::vector<Json> rows;
    QString error;
    bool ok = true;
};

}  // namespace

// The symbol is trimmed and upper-cased once here, and requests and labels use that form. An empty
// right means "call".
OptionChainLookupDialog::OptionChainLookupDialog(const QString& symbol, const QString& right, QWidget* parent,
                                                 shared::UiPrompts prompts, double scale)
    : QDialog(parent), symbol_(symbol.trimmed().toUpper()), prompts_(std::move(prompts))
{
    setWindowTitle(QStringLiteral("Option Chain Lookup - ") + symbol_);
    shared::size_window_for_scale(this, QSize(860, 520), scale);

    auto* root = new QVBoxLayout(this);
    auto* row = new QHBoxLayout();
    row->addWidget(new QLabel(QStringLiteral("Expiration:"), this));
    expiration_combo_ = new QComboBox(this);
    row->addWidget(expiration_combo_, 1);
    row->addWidget(new QLabel(QStringLiteral("Right:"), this));
    right_buttons_ = new ChoiceButtonGroup(
        {Choice(QStringLiteral("Call"), QStringLiteral("call")), Choice(QStringLiteral("Put"), QStringLiteral("put"))},
        this);
    row->addWidget(right_buttons_);
    reload_btn_ = new QPushButton(QStringLiteral("Load Chain"), this);
    row->addWidget(reload_btn_);
    root->addLayout(row);

    // The status line carries the service's error texts: plain text only.
    status_label_ = new QLabel(QString(), this);
    status_label_->setTextFormat(Qt::PlainText);
    status_label_->setWordWrap(true);
    root->addWidget(status_label_);

    table_ = new QTableWidget(0, kColumns, this);
    QStringList headers;
    for (const char* h : kHeaders) {
        headers << QString::fromLatin1(h);
    }
    table_->setHorizontalHeaderLabels(headers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->setVisible(false);
    root->addWidget(table_, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    shared::drop_button_icons(buttons);
    use_btn_ = buttons->button(QDialogButtonBox::Ok);
    use_btn_->setText(QStringLiteral("Use Selected Contract"));
    root->addWidget(buttons);

    // Set before the signals are connected, so choosing the initial right does not start a chain
    // load.
    right_buttons_->set_current_value(right.isEmpty() ? QStringLiteral("call") : right.toLower());

    connect(buttons, &QDialogButtonBox::accepted, this, &OptionChainLookupDialog::accept_selection);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(reload_btn_, &QPushButton::clicked, this, &OptionChainLookupDialog::load_chain);
    connect(expiration_combo_, &QComboBox::currentIndexChanged, this, &OptionChainLookupDialog::load_chain);
    connect(right_buttons_, &ChoiceButtonGroup::selection_changed, this, &OptionChainLookupDialog::load_chain);

    // Comes after the widgets and connections are in place, because it disables controls and
    // writes to the status line at once.
    load_expirations();
    shared::clamp_top_level_widget_to_screen(this);
}

// Locks the inputs and the OK button together while a request is running, so a row from the old
// chain cannot be accepted meanwhile. Cancel is not in the list and stays usable.
void OptionChainLookupDialog::set_loading(bool loading, const QString& status)
{
    loading_ = loading;
    for (QWidget* w :
         std::initializer_list<QWidget*>{expiration_combo_, right_buttons_, reload_btn_, use_btn_, table_}) {
        w->setEnabled(!loading);
    }
    if (loading) {
        setCursor(Qt::BusyCursor);
    } else {
        unsetCursor();
    }
    status_label_->setText(status);
}

void OptionChainLookupDialog::load_expirations()
{
    // Taking a new number makes older requests stale: if request 1 is still running when request 2
    // starts, the answer to 1 finds the counter at 2 and returns without touching the widgets.
    const int serial = ++request_serial_;
    const QString sym = symbol_;
    set_loading(true, QStringLiteral("Loading expirations for ") + sym + QStringLiteral("\u2026"));
    // The service answers the list with the nearest expiration's whole chain, the first listed:
    // the first chain load reads it from that answer instead of waiting for the same chain again.
    std::shared_ptr<quote::QuoteClient> client = quote::default_client();
    // Without a client the pointer stays null, and the worker turns that into an ordinary error
    // message.
    if (client) {
        client = std::make_shared<quote::AnswerMemoClient>(std::make_shared<quote::AnswerMemo>(), std::move(client));
    }

    // Used for success and failure alike. It holds its own reference to the memo client, which
    // keeps the remembered answer alive until the first chain load has used it.
    auto finish = [this, serial, sym, client](const ExpirationsAnswer& answer) {
        if (serial != request_serial_) {
            return;
        }
        // Unlocks the controls before the chain load below locks them again. In the reverse order
        // the controls would be usable while the chain is still loading.
        set_loading(false, answer.ok ? QString()
                                     : QStringLiteral("Could not load expirations for ") + sym + QStringLiteral(": ") +
                                           answer.error);
        {
            // Adding the first date changes the current index, which would call load_chain with
            // the default client. Blocking the signal leaves the single load below, made with the
            // memo client.
            const QSignalBlocker block(expiration_combo_);
            expiration_combo_->clear();
            for (const QString& date : answer.dates) {
                expiration_combo_->addItem(date);
            }
        }
        if (!answer.dates.empty()) {
            load_chain_with(client);
        } else {
            table_->setRowCount(0);
        }
    };
    // It waits on the network: on the network pool, never the global one that painting borrows.
    base::run_in_pool(
        base::network_pool(), this,
        [client, sym] {
            // The worker captures copies of the client and the symbol, not the dialog, so it
            // touches no widget from the pool thread and does not depend on the dialog's lifetime.
            ExpirationsAnswer answer;
            auto result = client ? client->option_expirations(sym.toStdString())
                                 : quote::Result<quote::OptionExpirations>::failure("No quote service client.");
            if (!result.ok()) {
                answer.ok = false;
                answer.error = QString::fromStdString(result.error());
                return answer;
            }
            for (const auto& date : result->dates) {
                answer.dates.push_back(QString::fromStdString(date));
            }
            return answer;
        },
        finish,
        [finish](const QString& error) {
            // An error raised by the pool task takes the same path as a failed request, so the
            // serial check and the unlocking apply to it too.
            ExpirationsAnswer answer;
            answer.ok = false;
            answer.error = error;
            finish(answer);
        });
}

// The slot for the button, the combo box and the right buttons. It asks the default client
// directly, bypassing the memo made for the first load.
void OptionChainLookupDialog::load_chain()
{
    load_chain_with(quote::default_client());
}

void OptionChainLookupDialog::load_chain_with(std::shared_ptr<quote::QuoteClient> client)
{
    // With no expiration chosen it returns before taking a serial, so an expirations request still
    // on its way stays valid.
    const QString expiration = expiration_combo_->currentText().trimmed();
    if (expiration.isEmpty()) {
        return;
    }
    const QString right = right_buttons_->current_value().trimmed().toLower();
    const int serial = ++request_serial_;
    const QString sym = symbol_;
    set_loading(true, QStringLiteral("Loading option chain for %1 %2 %3s\u2026").arg(sym, expiration, right));

    // Carries the expiration and right that were asked for, since the widgets may show something
    // else by the time the answer arrives.
    auto finish = [this, serial, expiration, right](const ChainAnswer& answer) {
        // Only the answer for what is selected now counts.
        if (serial != request_serial_ || expiration_combo_->currentText().trimmed() != expiration ||
            right_buttons_->current_value().trimmed().toLower() != right) {
            return;
        }
        if (!answer.ok) {
            // Clears the rows of the previous chain, so they cannot be mistaken for, or picked as,
            // the chain that failed to load.
            table_->setRowCount(0);
            set_loading(false, QStringLiteral("Could not load option chain: ") + answer.error);
            return;
        }
        populate_rows(answer.rows, expiration, right);
        set_loading(false, QStringLiteral("%1 contracts loaded for %2 %3 %4s.")
                               .arg(answer.rows.size())
                               .arg(symbol_, expiration, right));
    };
    // It waits on the network: on the network pool, never the global one that painting borrows.
    base::run_in_pool(
        base::network_pool(), this,
        [client, sym, expiration, right] {
            ChainAnswer answer;
            auto result = client ? client->option_chain(sym.toStdString(), expiration.toStdString())
                                 : quote::Result<quote::OptionChain>::failure("No quote service client.");
            if (!result.ok()) {
                answer.ok = false;
                answer.error = QString::fromStdString(result.error());
                return answer;
            }
            // Any right other than "call" reads the puts.
            const auto& side = right == QLatin1String("call") ? result->calls : result->puts;
            for (const auto& option : side) {
                answer.rows.push_back(option.to_json());
            }
            return answer;
        },
        finish,
        [finish](const QString& error) {
            ChainAnswer answer;
            answer.ok = false;
            answer.error = error;
            finish(answer);
        });
}

// Accepting and rejecting both end here, so either way of closing cancels pending answers.
void OptionChainLookupDialog::done(int result)
{
    // Every hand-back compares its serial with this one: none of those on their way matches now.
    ++request_serial_;
    QDialog::done(result);
}

// Replaces the table and contracts_ together, as the indexes stored in the rows are valid for this
// list alone.
void OptionChainLookupDialog::populate_rows(const std::vector<Json>& rows, const QString& expiration,
                                            const QString& right)
{
    table_->setRowCount(0);
    contracts_.clear();
    for (const Json& row : rows) {
        const int r = table_->rowCount();
        table_->insertRow(r);
        for (int c = 0; c < kColumns; ++c) {
            table_->setItem(r, c, new QTableWidgetItem(chain_column_text(kKeys[c], base::json_member(row, kKeys[c]))));
        }
        // The row keeps the index of its contract: the values stay exactly as the service gave them.
        contracts_.push_back(chain_contract_for_row(row, expiration, right));
        table_->item(r, 0)->setData(Qt::UserRole, static_cast<int>(contracts_.size() - 1));
    }
    table_->resizeColumnsToContents();
    // Selects the first row so that a contract can be accepted right after loading. An empty chain
    // leaves nothing selected, and accepting then asks for a selection.
    if (table_->rowCount() > 0) {
        table_->selectRow(0);
    }
}

// Stores the contract before accept(), so it is in place when the caller sees the dialog accepted.
// Without a current row the dialog stays open.
void OptionChainLookupDialog::accept_selection()
{
    const int row = table_->currentRow();
    QTableWidgetItem* first = row >= 0 ? table_->item(row, 0) : nullptr;
    if (first == nullptr) {
        if (prompts_.warning) {
            prompts_.warning(this, QStringLiteral("Chain Lookup"), QStringLiteral("Select a contract first."));
        }
        return;
    }
    bool ok = false;
    const int index = first->data(Qt::UserRole).toInt(&ok);
    // Column 0 holds the index into contracts_. A missing or out-of-range index gives an empty
    // object, not a read past the end.
    selected_contract_ =
        ok && index >= 0 && index < static_cast<int>(contracts_.size()) ? contracts_[index] : Json::object();
    accept();
}

}  // namespace kestrava
