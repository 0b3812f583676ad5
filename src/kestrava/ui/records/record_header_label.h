#pragma once
// The header lines of the trade record dialogs show stored texts (symbol, strategy, company, trade
// id, sizes of any magnitude). Each is one elided line, so no stored value widens the window, and
// its tool tip holds the whole text escaped, so it is shown as written and never read as markup.
#include <QString>

class QLabel;
class QWidget;

namespace kestrava {

QLabel* record_header_label(const char* object_name, QWidget* parent);
// Sets the text and its escaped tool tip (none for an empty text).
void set_record_header_text(QLabel* label, const QString& text);

}  // namespace kestrava
