/*
 * Checks that the dialog's "Explore Vantrelisk" button is hidden without a site address, and that
 * with one it opens the features page. A replacement URL opener collects the addresses, so no
 * browser starts.
 */
#include "kestrava/ui/scenarios/dual_path_dialog.h"

#include "kestrava/scenarios/dual_path_store.h"
#include "shared/widgets/external_links.h"
#include "support/scoped_site_address.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestrava;

namespace {

// Finds the button by its visible caption, so the lookup gives null if that wording changes.
QPushButton* explore_button(const QWidget& dialog)
{
    for (QPushButton* b : dialog.findChildren<QPushButton*>()) {
        if (b->text() == QStringLiteral("Explore Vantrelisk")) {
            return b;
        }
    }
    return nullptr;
}

}  // namespace

TEST(DualPathSiblingCard, ExploreOpensTheFeaturesPageOnlyWithASiteAddress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto store = std::make_shared<DualPathStore>(dir.filePath("dual_path_trax.json"));
    QStringList opened;
    // The call hands back the opener it replaces, which is kept so it can be reinstalled.
    const shared::ExternalUrlOpener previous = shared::set_external_url_opener([&](const QUrl& url) {
        opened << url.toString();
        return true;
    });
    {
        ScopedSiteAddress none("");
        DualPathDialog dialog(store, {}, nullptr, DualPathDialogServices{});
        QPushButton* explore = explore_button(dialog);
        ASSERT_NE(explore, nullptr);
        // The dialog is not shown here, so isVisible() would be false either way; isHidden()
        // reports the button's own state.
        EXPECT_TRUE(explore->isHidden());
    }
    {
        ScopedSiteAddress site(TEST_SITE);
        DualPathDialog dialog(store, {}, nullptr, DualPathDialogServices{});
        QPushButton* explore = explore_button(dialog);
        ASSERT_NE(explore, nullptr);
        EXPECT_FALSE(explore->isHidden());
        explore->click();
    }
    shared::set_external_url_opener(previous);
    EXPECT_EQ(opened, QStringList({TEST_SITE + "/features.html"}));
}
