#pragma once
// "Market Conditions - Why": the plain-words explanation of the market flag tile's reading.
#include <QDialog>
#include <QString>

#include "market/market_conditions_scoring.h"

class QTextEdit;

namespace market {

// The explanation text: regime and composite, advisory and date, the four subscores with their
// band words, a paragraph chosen by band, the regime guidance, the scoring's own lines, a legend
// and the advisory note. Scores are compared as whole numbers (67 and up high, 40 and below low).
QString market_conditions_why_text(const MarketConditionsGaugeResult& result);

class MarketConditionsWhyDialog : public QDialog {
    Q_OBJECT
public:
    MarketConditionsWhyDialog(const MarketConditionsGaugeResult& result, double scale, QWidget* parent = nullptr);

    QTextEdit* text_view() const { return text_; }

private:
    QTextEdit* text_ = nullptr;
};

}  // namespace market
