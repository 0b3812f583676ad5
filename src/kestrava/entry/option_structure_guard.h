#pragma once
// The strategy templates of the option entry (default legs by side and right) and the advisory
// comparison of the entered legs with the chosen template: one line per leg and one message for
// the whole structure. The templates, their texts and their own checks are the strategy
// catalogue's (`strategies::EntryTemplate`); the rules that hold for every template are here.
// Advice only: nothing here blocks a save. Pure functions.
#include <QString>
#include <QStringList>

#include <vector>

#include "trade/trade_models.h"

namespace kestrava {

// The twelve templates offered as buttons, in their grid order.
QStringList option_template_button_names();

// The default legs of a template name, looked up exactly as given; any other name gives one buy
// call. Each call returns fresh records.
trade::OptionLegList option_template_legs(const QString& name);

// True when the legs carry more than one distinct non-empty expiration text.
bool shared_expiration_issue(const trade::OptionLegList& legs);

struct LegAdvice {
    QString text;
    bool warning = false;
};

// The advice for the leg at 0-based `index` of `legs`.
LegAdvice leg_structure_advice(const QString& name, int index, const trade::OptionLegList& legs,
                               const trade::OptionLegList& expected);

// "Structure guard: " followed by the issues, or by "<name> looks aligned. " and a summary.
QString structure_guard_message(const QString& name, const trade::OptionLegList& legs,
                                const trade::OptionLegList& expected);

// A message that reports at least one issue.
bool structure_guard_warns(const QString& message);

struct AdviceColors {
    QString background;
    QString border;
};
AdviceColors advice_colors(bool warning, bool dark_theme);

}  // namespace kestrava
