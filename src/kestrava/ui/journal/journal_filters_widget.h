#pragma once
// The journal window's filter row: the search field and the type and status choices. It reports
// every change and reads the chosen values; the window applies them to the loaded rows.
#include <QString>
#include <QWidget>

class QLineEdit;

namespace kestrava {

class ChoiceButtonGroup;

// The filters as the rows are matched against them: trimmed and lower-cased.
struct JournalFilterValues {
    QString status;  // "all" or a normalised status
    QString type;    // "all", "stock" or "option"
    QString search;
};

class JournalFiltersWidget : public QWidget {
    Q_OBJECT
public:
    // A non-empty `status_filter` (any spelling normalize_status knows) fixes the status choice
    // for the widget's life.
    JournalFiltersWidget(const QString& status_filter, double scale, QWidget* parent = nullptr);

    JournalFilterValues values() const;
    // "All journal rows", or the active filters joined by " · " (the search text as typed, trimmed).
    QString summary() const;

    QLineEdit* search_edit() const { return search_edit_; }
    ChoiceButtonGroup* type_filter() const { return type_filter_; }
    ChoiceButtonGroup* status_filter() const { return status_filter_buttons_; }

signals:
    void filters_changed();

private:
    QString status_filter_;
    QLineEdit* search_edit_ = nullptr;
    ChoiceButtonGroup* type_filter_ = nullptr;
    ChoiceButtonGroup* status_filter_buttons_ = nullptr;
};

}  // namespace kestrava
