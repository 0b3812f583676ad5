#pragma once
// A titled box holding one read-only rich-text pane, as the record dialogs show the position
// before and after the change they make. The pane grows to show its whole text: the dialog's page
// is the one thing that scrolls.
class QString;
class QTextBrowser;
class QVBoxLayout;
class QWidget;

namespace kestrava {

// Adds the box to `layout` and returns its pane, at least `min_height` pixels tall and as tall as
// its text at its width.
QTextBrowser* add_record_browser_box(QWidget* parent, QVBoxLayout* layout, const QString& title, int min_height);

}  // namespace kestrava
