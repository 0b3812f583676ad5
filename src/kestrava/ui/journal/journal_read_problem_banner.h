#pragma once
// The note above the journal table while the journal file cannot be read: the table is then empty
// because of the file, not because of the filters, and the store's reason is shown as plain text.
#include <QFrame>
#include <QString>

class QLabel;

namespace kestrava {

class JournalReadProblemBanner : public QFrame {
    Q_OBJECT
public:
    JournalReadProblemBanner(double scale, QWidget* parent = nullptr);

    // Shows the reason, or hides the banner for "".
    void show_problem(const QString& reason);
    QString problem() const;

private:
    QLabel* reason_ = nullptr;
};

}  // namespace kestrava
