#pragma once
// The trade entry's "Thesis" box: "Build / Edit" opens the thesis builder on the held payload,
// "Clear" empties it, and a line sums up what is held.
#include <QGroupBox>

#include <functional>
#include <optional>

#include "base/json.h"

class QLabel;
class QPushButton;

namespace kestrava {

class TradeEntryThesisBox : public QGroupBox {
    Q_OBJECT
public:
    // The new payload, or none when the builder was cancelled.
    using Builder = std::function<std::optional<Json>(QWidget* parent, const Json& payload)>;

    // `builder` none: TradeThesisDialog, run modally over the window.
    TradeEntryThesisBox(double scale, Builder builder, QWidget* parent);

    const Json& payload() const { return payload_; }
    void open_builder();
    void clear();

private:
    void refresh_summary();

    double scale_ = 1.0;
    Builder builder_;
    Json payload_ = Json::object();
    QPushButton* build_btn_ = nullptr;
    QPushButton* clear_btn_ = nullptr;
    QLabel* summary_ = nullptr;
};

}  // namespace kestrava
