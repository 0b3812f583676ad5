/*
 * Runs each ticker search on a worker thread of its own and lets the user take one hit from the
 * list. start_search() gives the search a serial number and a cancel flag; the worker's reports
 * come back to the GUI thread and count only while their serial still equals search_serial_.
 * Raising that number is how cleanup_thread() and abandon_search() silence a search: the first
 * also waits for the thread, the second does not. set_busy() locks the controls meanwhile, so code
 * that silences a search without starting another must unlock them as well.
 */
#include "market/widgets/ticker_lookup_dialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "shared/app_style.h"
#include "shared/ui_settings.h"

namespace market {

namespace {

QString row_text(const TickerLookupResult& hit)
{
    // A hit without an exchange gets no empty brackets: "Name — SYM (EXCH)" becomes "Name — SYM".
    // The text is for display only; the symbol itself travels in the list item's data.
    QString text = hit.name + QStringLiteral(" — ") + hit.symbol;
    if (!hit.exchange.isEmpty()) {
        text += QStringLiteral(" (") + hit.exchange + QLatin1Char(')');
    }
    return text;
}

}  // namespace

TickerLookupDialog::TickerLookupDialog(QWidget* parent, std::optional<shared::UiSettings> ui_settings)
    : QDialog(parent), ui_settings_(ui_settings ? *ui_settings : shared::load_ui_settings())
{
    // Both boxes are called without a check further down, so a replacement has to be callable too.
    show_information = [](QWidget* owner, const QString& title, const QString& text) {
        QMessageBox::information(owner, title, text);
    };
    show_warning = [](QWidget* owner, const QString& title, const QString& text) {
        QMessageBox::warning(owner, title, text);
    };

    const double s = ui_settings_.scale == 0.0 ? 1.0 : ui_settings_.scale;
    setWindowTitle(QStringLiteral("Lookup Ticker"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    const int margin = shared::scaled_px(12, s);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(shared::scaled_px(10, s));

    auto* intro = new QLabel(QStringLiteral("Search by company name (or ticker). Select a result to add."), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* row = new QHBoxLayout();
    row->setSpacing(shared::scaled_px(8, s));
    query_edit = new QLineEdit(this);
    query_edit->setObjectName(QStringLiteral("queryEdit"));
    query_edit->setPlaceholderText(QStringLiteral("e.g., Apple, Tesla, Microsoft…"));
    search_btn = new QPushButton(QStringLiteral("Search"), this);
    search_btn->setObjectName(QStringLiteral("searchButton"));
    row->addWidget(query_edit, 1);
    row->addWidget(search_btn);
    layout->addLayout(row);

    status_lbl = new QLabel(this);
    status_lbl->setObjectName(QStringLiteral("searchStatus"));
    status_lbl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(status_lbl);

    results_list = new QListWidget(this);
    results_list->setObjectName(QStringLiteral("resultsList"));
    layout->addWidget(results_list, 1);

    auto* buttons = new QDialogButtonBox(this);
    add_btn = buttons->addButton(QStringLiteral("Add Selected"), QDialogButtonBox::AcceptRole);
    add_btn->setObjectName(QStringLiteral("addSelectedButton"));
    cancel_btn = buttons->addButton(QDialogButtonBox::Cancel);
    cancel_btn->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);

    // Return in the query field starts a search and nothing else: no button acts as the dialog's
    // default, which would run the search twice or accept a stale row.
    for (QPushButton* button : {search_btn, add_btn, cancel_btn}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    connect(query_edit, &QLineEdit::returnPressed, this, &TickerLookupDialog::start_search);
    connect(search_btn, &QPushButton::clicked, this, &TickerLookupDialog::start_search);
    connect(results_list, &QListWidget::itemDoubleClicked, this, &TickerLookupDialog::accept_selected);
    connect(add_btn, &QPushButton::clicked, this, &TickerLookupDialog::accept_selected);
    connect(cancel_btn, &QPushButton::clicked, this, &QDialog::reject);

    resize(shared::scaled_px(680, s), shared::scaled_px(420, s));
}

TickerLookupDialog::~TickerLookupDialog()
{
    // A search still running is aborted and left to end by itself; its thread deletes itself.
    if (cancel_) {
        cancel_->store(true);
    }
}

QStringList TickerLookupDialog::selected_symbols() const
{
    return selected_;
}

// Finds the whole hit behind the accepted symbol, for a caller that also needs its name or
// exchange; none before a row has been accepted. accept_selected() stores the symbol in upper
// case, so the hits are compared in upper case.
std::optional<TickerLookupResult> TickerLookupDialog::selected_result() const
{
    if (selected_.isEmpty()) {
        return std::nullopt;
    }
    const QString wanted = selected_.first().trimmed().toUpper();
    for (const TickerLookupResult& hit : results_) {
        if (hit.symbol.toUpper() == wanted) {
            return hit;
        }
    }
    return std::nullopt;
}

bool TickerLookupDialog::search_running() const
{
    return thread_ && thread_->isRunning();
}

void TickerLookupDialog::closeEvent(QCloseEvent* event)
{
    // Read before cleanup_thread(), which resets thread_ whether or not the thread has ended. The
    // waits in there can hold the GUI thread for STOP_WAIT_MS plus STOP_EXTRA_WAIT_MS, 5 seconds
    // in all.
    const bool stopping = static_cast<bool>(thread_);
    cleanup_thread();
    if (stopping) {
        // The stopped search reports nothing, so its end is marked here.
        set_busy(false, QString());
    }
    QDialog::closeEvent(event);
}

void TickerLookupDialog::done(int result)
{
    abandon_search();
    QDialog::done(result);
}

// Lets go of the search without waiting, so the dialog ends at once. The thread deletes itself
// through the connections made in start_search(). With no search held this changes nothing, as
// when closeEvent() has already cleaned up.
void TickerLookupDialog::abandon_search()
{
    if (!thread_) {
        return;
    }
    ++search_serial_;
    if (cancel_) {
        cancel_->store(true);
    }
    thread_ = nullptr;
    cancel_.reset();
    set_busy(false, QString());
}

void TickerLookupDialog::start_search()
{
    const QString query = query_edit->text().trimmed();
    // A blank query ends here, before the old hits are cleared, so they stay listed and can still
    // be added.
    if (query.isEmpty()) {
        show_information(this, QStringLiteral("Enter a search"),
                         QStringLiteral("Type a company name (or ticker) to search."));
        return;
    }
    results_.clear();
    results_list->clear();
    set_busy(true, QStringLiteral("Searching…"));
    // on_finished() can unlock the controls before the previous thread has quite ended, so that
    // thread is stopped first. The call also raises search_serial_, which is why the new serial is
    // taken after it: taken earlier, it would be out of date and every report would be dropped.
    cleanup_thread();

    const quint64 serial = ++search_serial_;
    // No parent, because the thread may outlive the dialog. A parent would destroy it along with
    // the dialog, and destroying a QThread that is still running ends the program.
    auto* thread = new QThread();
    thread->setObjectName(QStringLiteral("TickerLookupThread"));
    thread_ = thread;
    auto* worker = new YahooLookupWorker(query, MAX_RESULTS);
    cancel_ = worker->cancel_flag();
    worker->moveToThread(thread);

    connect(thread, &QThread::started, worker, &YahooLookupWorker::run);
    // `this` as context brings the call to the GUI thread and cuts the connection when the dialog
    // is destroyed. The serial is compared on delivery, so a report already queued when its search
    // was replaced is dropped too.
    connect(worker, &YahooLookupWorker::results_ready, this, [this, serial](const QList<TickerLookupResult>& results) {
        if (serial == search_serial_) {
            on_results_ready(results);
        }
    });
    connect(worker, &YahooLookupWorker::error, this, [this, serial](const QString& message) {
        if (serial == search_serial_) {
            on_error(message);
        }
    });
    connect(worker, &YahooLookupWorker::finished, this, [this, serial] {
        if (serial == search_serial_) {
            on_finished();
        }
    });
    // Quit from the worker's own thread, so that the thread ends even while the GUI thread waits.
    connect(worker, &YahooLookupWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // The captured pointer is only compared, never followed, since the thread object may be gone
    // by then.
    connect(thread, &QThread::finished, this, [this, thread] { on_thread_finished(thread); });
    connect(worker, &YahooLookupWorker::finished, worker, &QObject::deleteLater);
    thread->start();
}

void TickerLookupDialog::on_results_ready(const QList<TickerLookupResult>& results)
{
    results_ = results;
    results_list->clear();
    if (results.isEmpty()) {
        // This row carries no Qt::UserRole data, which is what keeps accept_selected() from taking
        // it for a hit.
        results_list->addItem(QStringLiteral("No matches found."));
        return;
    }
    for (const TickerLookupResult& hit : results) {
        auto* item = new QListWidgetItem(row_text(hit), results_list);
        item->setData(Qt::UserRole, hit.symbol);
    }
    results_list->setCurrentRow(0);
}

void TickerLookupDialog::on_error(const QString& message)
{
    status_lbl->clear();
    show_warning(this, QStringLiteral("Lookup failed"), message.isEmpty() ? QStringLiteral("Lookup failed.") : message);
}

void TickerLookupDialog::on_finished()
{
    set_busy(false, QString());
}

void TickerLookupDialog::on_thread_finished(QThread* thread)
{
    // The end of a replaced search must not release the current one.
    if (thread_ == thread) {
        thread_ = nullptr;
        cancel_.reset();
    }
}

void TickerLookupDialog::accept_selected()
{
    QListWidgetItem* item = results_list->currentItem();
    if (!item) {
        return;
    }
    const QString symbol = item->data(Qt::UserRole).toString().trimmed().toUpper();
    if (symbol.isEmpty()) {
        return;
    }
    selected_ = QStringList{symbol};
    accept();
}

void TickerLookupDialog::set_busy(bool busy, const QString& message)
{
    search_btn->setEnabled(!busy);
    query_edit->setEnabled(!busy);
    add_btn->setEnabled(!busy);
    status_lbl->setText(message);
}

void TickerLookupDialog::cleanup_thread()
{
    // Reports of the stopped search are no longer wanted.
    ++search_serial_;
    QPointer<QThread> thread = thread_;
    if (cancel_) {
        // Abort the request in flight; the worker then finishes at once and its thread ends.
        cancel_->store(true);
    }
    // quit() takes effect only once the worker returns to its thread's event loop; it does not
    // interrupt run(). That is why the cancel flag is set first.
    if (thread && thread->isRunning()) {
        thread->requestInterruption();
        thread->quit();
        if (!thread->wait(STOP_WAIT_MS) && thread) {
            // Never killed: the aborted request ends by itself; give it a little longer.
            thread->wait(STOP_EXTRA_WAIT_MS);
        }
    }
    // Released even when both waits ran out; such a thread still deletes itself once it finishes.
    thread_ = nullptr;
    cancel_.reset();
}

}  // namespace market
