#pragma once
// Browses the listed contracts of one underlying, one expiration and one right at a time, and
// hands the chosen one back as a chain contract {expiration, right, strike, entry_price}. The
// quote service is asked on the network pool: while a request runs the controls are disabled and
// the status line says what is loading, and an answer for an expiration or right that is no
// longer selected, or for a closed dialog (hidden or destroyed), is dropped. The first chain is
// read from the answer that brought the expiration list (the service sends the nearest
// expiration's chain with it); every later load asks the service anew. GUI thread only.
#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "base/json.h"
#include "shared/widgets/ui_prompts.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quote {
class QuoteClient;
}

namespace kestrava {

class ChoiceButtonGroup;

class OptionChainLookupDialog : public QDialog {
    Q_OBJECT
public:
    // Starts loading the symbol's expirations, and then the first expiration's chain, at once.
    // `scale` is the UI scale of the window it opens from (ui_scale_of): it grows with it, inside
    // the screen.
    explicit OptionChainLookupDialog(const QString& symbol, const QString& right = QStringLiteral("call"),
                                     QWidget* parent = nullptr,
                                     shared::UiPrompts prompts = shared::UiPrompts::standard(), double scale = 1.0);

    // None until a contract was accepted.
    const std::optional<Json>& selected_contract() const { return selected_contract_; }
    const QString& symbol() const { return symbol_; }
    // True while a request of this dialog is running.
    bool is_loading() const { return loading_; }

    QComboBox* expiration_combo() const { return expiration_combo_; }
    ChoiceButtonGroup* right_buttons() const { return right_buttons_; }
    QPushButton* reload_button() const { return reload_btn_; }
    QPushButton* use_button() const { return use_btn_; }
    QLabel* status_label() const { return status_label_; }
    QTableWidget* table() const { return table_; }

public slots:
    // Reloads the chain of the current expiration and right.
    void load_chain();
    // Closes the dialog; the answers of its requests still running are dropped when they come.
    void done(int result) override;

private:
    void load_expirations();
    // load_chain() over `client`.
    void load_chain_with(std::shared_ptr<quote::QuoteClient> client);
    void set_loading(bool loading, const QString& status);
    void populate_rows(const std::vector<Json>& rows, const QString& expiration, const QString& right);
    void accept_selection();

    QString symbol_;
    std::optional<Json> selected_contract_;
    std::vector<Json> contracts_;  // one per table row, in row order
    shared::UiPrompts prompts_;
    bool loading_ = false;
    int request_serial_ = 0;  // the answer of an older request is dropped

    QComboBox* expiration_combo_ = nullptr;
    ChoiceButtonGroup* right_buttons_ = nullptr;
    QPushButton* reload_btn_ = nullptr;
    QLabel* status_label_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* use_btn_ = nullptr;
};

}  // namespace kestrava
