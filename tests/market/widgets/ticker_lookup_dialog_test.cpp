/*
 * Runs the ticker lookup dialog against a local quote server whose answer depends on the query
 * word, and checks what the dialog shows, accepts and reports. The fixture points the dialog at
 * that server through an environment variable and collects its message boxes in vectors, so no
 * test stops at a modal box. A search is a real button click: the busy state is read straight
 * after it, and the answer arrives while the test pumps the event loop. Several tests close,
 * cancel or destroy the dialog during a search and then keep pumping, to catch a late answer that
 * still gets through.
 */
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

#include "market/search_answers.h"
#include "market/widgets/ticker_lookup_dialog.h"
#include "support/fake_quote_server.h"
#include "support/event_pump.h"

using market::TickerLookupDialog;
using shared::UiSettings;
using Response = test_support::FakeQuoteServer::Response;

using test_support::pump_until;

namespace {

// The dialog's widgets, found by their object names.
template <typename T>
T* named(const TickerLookupDialog& d, const char* name)
{
    T* widget = d.findChild<T*>(QString::fromLatin1(name));
    // ASSERT_NE would not compile here, because it returns void. A missing widget is logged by
    // name, and the null pointer still goes back to the caller.
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}
QLineEdit* query_edit(const TickerLookupDialog& d)
{
    return named<QLineEdit>(d, "queryEdit");
}
QPushButton* search_btn(const TickerLookupDialog& d)
{
    return named<QPushButton>(d, "searchButton");
}
QLabel* status_lbl(const TickerLookupDialog& d)
{
    return named<QLabel>(d, "searchStatus");
}
QListWidget* results_list(const TickerLookupDialog& d)
{
    return named<QListWidget>(d, "resultsList");
}
QPushButton* add_btn(const TickerLookupDialog& d)
{
    return named<QPushButton>(d, "addSelectedButton");
}
QPushButton* cancel_btn(const TickerLookupDialog& d)
{
    return named<QPushButton>(d, "cancelButton");
}

struct Box {
    QString title;
    QString text;
};

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog is given no client, so the address reaches it through the environment. It is
        // set before the dialog is built and removed in TearDown after the dialog is gone.
        qputenv("KESTRAVA_QUOTE_BASE_URL", QByteArray::fromStdString(server.base_url()));
        server.set_handler([](const test_support::FakeQuoteServer::Request& request) -> std::optional<Response> {
            if (request.path != "/v1/finance/search") {
                return std::nullopt;
            }
            const std::string q = request.param("q");
            if (q == "apple") {
                return Response{200, "application/json", test_support::APPLE_ANSWER};
            }
            if (q == "qqq") {
                return Response{200, "application/json", test_support::FUNDS_ANSWER};
            }
            if (q == "nameless") {
                return Response::json(Json::parse(R"({"quotes":[{"symbol":"zzz"}]})"));
            }
            if (q == "busy-later") {
                Response r = Response::json(Json{{"error", "Too Many Requests"}}, 429);
                // The refusal comes 200 ms late, which leaves a test time to cancel before there
                // is anything to warn about.
                r.delay_ms = 200;
                return r;
            }
            if (q == "busy") {
                return Response::json(Json{{"error", "Too Many Requests"}}, 429);
            }
            if (q == "slow") {
                return Response::hang();
            }
            if (q == "late") {
                Response r{200, "application/json", test_support::FUNDS_ANSWER};
                // Late enough for a test to close the dialog and start another search before this
                // answer is due.
                r.delay_ms = 400;
                return r;
            }
            // Any other query gets a valid but empty list, which the dialog turns into its "No
            // matches found." row.
            return Response::json(Json{{"quotes", Json::array()}});
        });
        dialog = std::make_unique<TickerLookupDialog>(nullptr, UiSettings{});
        dialog->show_information = [this](QWidget*, const QString& title, const QString& text) {
            infos.push_back({title, text});
        };
        dialog->show_warning = [this](QWidget*, const QString& title, const QString& text) {
            warnings.push_back({title, text});
        };
    }
    void TearDown() override
    {
        // The dialog goes first. Its two callbacks push into infos and warnings, which are
        // declared after it and would otherwise be destroyed before it.
        dialog.reset();
        qunsetenv("KESTRAVA_QUOTE_BASE_URL");
    }

    void search(const QString& query)
    {
        query_edit(*dialog)->setText(query);
        search_btn(*dialog)->click();
    }
    void wait_done()
    {
        // The button alone is not enough: the search itself must have ended too. A time-out here
        // fails the test but returns only from this helper, so the caller's next lines still run.
        ASSERT_TRUE(pump_until([&] { return search_btn(*dialog)->isEnabled() && !dialog->search_running(); }));
    }
    QStringList rows() const
    {
        QStringList out;
        for (int i = 0; i < results_list(*dialog)->count(); ++i) {
            out << results_list(*dialog)->item(i)->text();
        }
        return out;
    }

    test_support::FakeQuoteServer server;
    std::unique_ptr<TickerLookupDialog> dialog;
    std::vector<Box> infos;
    std::vector<Box> warnings;
};

}  // namespace

TEST_F(DialogTest, SearchShowsBusyThenHitsAndAddSelectedTakesTheFirst)
{
    EXPECT_EQ(dialog->windowTitle(), "Lookup Ticker");
    // The server knows only "apple", so hits can appear only if the dialog trims the blanks before
    // it sends the query.
    search(QStringLiteral("  apple  "));
    // No events have been pumped since the click, so the busy state must be set inside the click
    // handler itself.
    EXPECT_FALSE(query_edit(*dialog)->isEnabled());
    EXPECT_FALSE(search_btn(*dialog)->isEnabled());
    EXPECT_FALSE(add_btn(*dialog)->isEnabled());
    EXPECT_EQ(status_lbl(*dialog)->text(), QString::fromUtf8("Searching…"));
    wait_done();

    EXPECT_TRUE(query_edit(*dialog)->isEnabled());
    EXPECT_TRUE(add_btn(*dialog)->isEnabled());
    EXPECT_TRUE(status_lbl(*dialog)->text().isEmpty());
    EXPECT_EQ(rows(), (QStringList{QString::fromUtf8("Apple Inc. — AAPL (NASDAQ)"),
                                   QString::fromUtf8("Direxion Daily AAPL Bull 2X Shares — AAPU (NASDAQ)")}));
    ASSERT_EQ(results_list(*dialog)->count(), 2);
    // The row's text is for display; the bare symbol travels in the item's user data.
    EXPECT_EQ(results_list(*dialog)->item(1)->data(Qt::UserRole).toString(), "AAPU");
    // The first hit is already current, which is why Add below takes AAPL without a selection
    // being made.
    EXPECT_EQ(results_list(*dialog)->currentRow(), 0);

    add_btn(*dialog)->click();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->selected_symbols(), QStringList{"AAPL"});
    ASSERT_TRUE(dialog->selected_result().has_value());
    EXPECT_EQ(dialog->selected_result()->name, "Apple Inc.");
    EXPECT_TRUE(warnings.empty());
    EXPECT_EQ(server.request_count("/v1/finance/search"), 1);
}

TEST_F(DialogTest, DoubleClickAcceptsThatRowAndANewSearchKeepsTheChoice)
{
    search(QStringLiteral("qqq"));
    wait_done();
    ASSERT_EQ(results_list(*dialog)->count(), 4);
    QListWidgetItem* third = results_list(*dialog)->item(2);
    results_list(*dialog)->setCurrentItem(third);
    // The signal is emitted by hand, so no mouse event or visible window is needed.
    emit results_list(*dialog)->itemDoubleClicked(third);
    EXPECT_EQ(dialog->selected_symbols(), QStringList{"SQQQ"});

    // A later search clears the list but not the accepted symbol; its hits lack it.
    search(QStringLiteral("apple"));
    // Checked before any pumping: the old rows go when the search starts, not when its answer
    // arrives.
    EXPECT_EQ(results_list(*dialog)->count(), 0);
    wait_done();
    dialog->reject();
    EXPECT_EQ(dialog->selected_symbols(), QStringList{"SQQQ"});
    // The accepted symbol is kept on its own, while the full result is gone once the current hits
    // no longer contain SQQQ.
    EXPECT_FALSE(dialog->selected_result().has_value());
}

TEST_F(DialogTest, BlankQueryAsksForASearchAndChangesNothing)
{
    search(QStringLiteral("qqq"));
    wait_done();
    const QStringList before = rows();
    search(QStringLiteral("   "));
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos[0].title, "Enter a search");
    EXPECT_EQ(infos[0].text, "Type a company name (or ticker) to search.");
    EXPECT_EQ(rows(), before);
    EXPECT_TRUE(search_btn(*dialog)->isEnabled());
    // Still the one request from "qqq": the blank query is stopped before it reaches the network.
    EXPECT_EQ(server.request_count("/v1/finance/search"), 1);
}

TEST_F(DialogTest, NoMatchesRowCannotBeAccepted)
{
    search(QStringLiteral("xyzzy"));
    wait_done();
    ASSERT_EQ(rows(), QStringList{"No matches found."});
    // The placeholder row is not preselected. The lines below force it to be current and try both
    // ways of accepting, and neither may yield a symbol.
    EXPECT_EQ(results_list(*dialog)->currentRow(), -1);
    QListWidgetItem* row = results_list(*dialog)->item(0);
    results_list(*dialog)->setCurrentItem(row);
    emit results_list(*dialog)->itemDoubleClicked(row);
    add_btn(*dialog)->click();
    EXPECT_TRUE(dialog->selected_symbols().isEmpty());
    EXPECT_NE(dialog->result(), QDialog::Accepted);

    search(QStringLiteral("nameless"));
    wait_done();
    // The symbol is put in upper case, a missing name leaves the text before the dash empty, and a
    // missing exchange drops the brackets.
    EXPECT_EQ(rows(), QStringList{QString::fromUtf8(" — ZZZ")});
}

TEST_F(DialogTest, FailedSearchWarnsAndComesBack)
{
    search(QStringLiteral("busy"));
    wait_done();
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].title, "Lookup failed");
    EXPECT_TRUE(warnings[0].text.contains("429")) << warnings[0].text.toStdString();
    EXPECT_EQ(results_list(*dialog)->count(), 0);
    EXPECT_TRUE(status_lbl(*dialog)->text().isEmpty());
    EXPECT_TRUE(query_edit(*dialog)->isEnabled());
}

TEST_F(DialogTest, ClosingDuringASearchAbortsItWithoutKillingTheThread)
{
    search(QStringLiteral("slow"));
    // Waiting until the server has counted the request ensures that close() meets a search in
    // flight, not one that has yet to start.
    ASSERT_TRUE(pump_until([&] { return server.request_count("/v1/finance/search") == 1; }));
    ASSERT_TRUE(dialog->search_running());
    QElapsedTimer timer;
    timer.start();
    dialog->close();
    EXPECT_LT(timer.elapsed(), 3000) << "the request is aborted, not waited out";
    EXPECT_FALSE(dialog->search_running());
    // The condition is never true, so this simply runs the event loop for 100 ms and lets queued
    // results be delivered.
    pump_until([] { return false; }, 100);
    EXPECT_TRUE(warnings.empty()) << "a stopped search reports nothing";
    EXPECT_TRUE(search_btn(*dialog)->isEnabled());
}

TEST_F(DialogTest, AnAbortedSearchNeverOverwritesTheNextOne)
{
    search(QStringLiteral("late"));
    ASSERT_TRUE(pump_until([&] { return server.request_count("/v1/finance/search") == 1; }));
    dialog->close();
    search(QStringLiteral("apple"));
    wait_done();
    // Outlasts the 400 ms delay of the "late" answer. That answer holds four funds, so if it got
    // through, the list would show four rows instead of Apple's two.
    pump_until([] { return false; }, 600);
    ASSERT_EQ(results_list(*dialog)->count(), 2);
    EXPECT_EQ(results_list(*dialog)->item(0)->data(Qt::UserRole).toString(), "AAPL");
    EXPECT_TRUE(warnings.empty());
}

TEST_F(DialogTest, CancelDuringASearchShowsNothingLater)
{
    search(QStringLiteral("busy-later"));
    cancel_btn(*dialog)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_TRUE(search_btn(*dialog)->isEnabled());
    // The 429 is due after 200 ms; pumping for 500 ms gives a warning ample time to appear if the
    // cancelled search could still raise one.
    pump_until([] { return false; }, 500);
    EXPECT_TRUE(warnings.empty());
    EXPECT_TRUE(dialog->selected_symbols().isEmpty());
}

TEST_F(DialogTest, DestroyingTheDialogDuringASearchIsSafe)
{
    search(QStringLiteral("slow"));
    ASSERT_TRUE(pump_until([&] { return server.request_count("/v1/finance/search") == 1; }));
    dialog.reset();
    pump_until([] { return false; }, 500);
    // Forces out deletions queued with deleteLater, so that they happen inside this test and not
    // at some later point.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(warnings.empty());
}

TEST(DialogLayout, SizesFollowTheScaleTruncated)
{
    struct Case {
        double scale;
        int margin, spacing, row_spacing, width, height;
    };
    // Sizes are cut, not rounded: a margin of 12 at 1.4 is 16.8 and becomes 16. The width is 951
    // because 1.4 as a double lies just below its decimal value, so 680 times it falls short of
    // 952. A scale of 0 gives the unscaled sizes.
    const Case cases[] = {{1.4, 16, 14, 11, 951, 588}, {0.8, 9, 8, 6, 544, 336}, {0.0, 12, 10, 8, 680, 420}};
    for (const Case& c : cases) {
        TickerLookupDialog dialog(nullptr, UiSettings{QStringLiteral("dark_graphite"), c.scale});
        QLayout* layout = dialog.layout();
        EXPECT_EQ(layout->contentsMargins(), QMargins(c.margin, c.margin, c.margin, c.margin)) << c.scale;
        EXPECT_EQ(layout->spacing(), c.spacing) << c.scale;
        EXPECT_EQ(layout->itemAt(1)->layout()->spacing(), c.row_spacing) << c.scale;
        EXPECT_EQ(dialog.size(), QSize(c.width, c.height)) << c.scale;
        EXPECT_TRUE(dialog.isModal());
    }
}
