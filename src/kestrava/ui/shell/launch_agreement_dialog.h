#pragma once
// The launch gate shown at every start: who the program is, the launch legal notice with its
// document readers, and the sibling product's card. Only "Agree" accepts; nothing is remembered.
// Once first shown it offers a staged update, and rejects itself when the installer was started.
#include "kestrava/app/ui_settings.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace kestrava {

class LaunchAgreementDialog : public QDialog {
    Q_OBJECT
public:
    explicit LaunchAgreementDialog(const UiSettings& ui_settings, QWidget* parent = nullptr);

    // Replaces the staged-update prompt (tests); it gets the dialog and returns whether start-up
    // may continue.
    using StartupUpdatePrompt = std::function<bool(QWidget*)>;
    void set_startup_update_prompt(StartupUpdatePrompt prompt) { update_prompt_ = std::move(prompt); }

    // Reader dialogs are opened through this hook so tests can look at them without blocking;
    // by default each reader runs modally.
    using ReaderRunner = std::function<void(QDialog*)>;
    void set_reader_runner(ReaderRunner runner) { reader_runner_ = std::move(runner); }

    bool startup_update_checked() const { return startup_update_checked_; }
    // The scale this dialog sizes itself with (a zero scale counts as 1.0).
    double scale() const;

    // The header's picture, or the program's name where the picture cannot be read (then it
    // carries the style's "titleLabel" name, so tests and screenshots reach it here). The other
    // widgets are found by object name: "agreementNotice", "eulaButton", "termsButton",
    // "riskButton", "agreeButton", "closeButton", "exploreButton", "websiteButton", "versionLabel".
    QLabel* logo_label() const { return logo_label_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build_ui();
    QWidget* build_header();
    QWidget* build_legal_card();
    QWidget* build_vantrelisk_hook();
    int px(int design_value) const;
    void open_external_url(const QString& url);
    void run_reader(QDialog* reader);
    void open_eula_reader();
    void open_terms_reader();
    void open_trading_risk_reader();
    void prompt_startup_update_if_needed();

    UiSettings ui_;
    QLabel* logo_label_ = nullptr;
    bool startup_update_checked_ = false;
    StartupUpdatePrompt update_prompt_;
    ReaderRunner reader_runner_;
};

// The picture at the start of the header: the program's logo (program_logo_path()).
QString launch_logo_path();

namespace detail {
// Replaces the logo's location for dialogs built afterwards (tests); nothing restores the default.
void set_launch_logo_path_for_tests(std::optional<QString> path);
}  // namespace detail

}  // namespace kestrava
