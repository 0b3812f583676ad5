#include "kestrava/ui/kit/steady_label.h"

#include <QFont>
#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

namespace {

const QString kRich = QStringLiteral("Take the same thesis and test it two ways: <b>stock vs options</b>. Allocate the "
                                     "same capital.<br><br><b>How much risk did each trade take?</b><br>Then dig deeper.");
const QString kLonger = kRich + QStringLiteral("<br><br>Use <b>Market Basket</b> to run the same analysis across "
                                               "twenty tickers at once, and compare the paths side by side.");

// The label against one laid out the usual way.
void expect_as_plain_label(const kestrava::SteadyLabel& label, const char* when)
{
    QLabel plain(label.text());
    plain.setFont(label.font());
    plain.setTextFormat(label.textFormat());
    plain.setWordWrap(label.wordWrap());
    for (int round = 0; round < 2; ++round) {  // the second from memory
        for (const int width : {90, 160, 320, 640}) {
            EXPECT_EQ(label.heightForWidth(width), plain.heightForWidth(width)) << when << ", width " << width;
        }
    }
}

}  // namespace

TEST(SteadyLabel, AnswersAsALabelThroughChangesOfTextFormatWrapAndFont)
{
    kestrava::SteadyLabel label(kRich);
    label.setTextFormat(Qt::RichText);
    label.setWordWrap(true);
    expect_as_plain_label(label, "as made");
    const int before = label.heightForWidth(160);

    label.setText(kLonger);
    expect_as_plain_label(label, "longer text");
    EXPECT_GT(label.heightForWidth(160), before);

    label.setWordWrap(false);
    expect_as_plain_label(label, "unwrapped");
    label.setWordWrap(true);

    QFont big = label.font();
    big.setPointSizeF(big.pointSizeF() * 2.0);
    label.setFont(big);
    expect_as_plain_label(label, "larger font");

    const int large = label.heightForWidth(320);
    label.setStyleSheet(QStringLiteral("font-size: 6pt;"));
    label.ensurePolished();
    QLabel styled(label.text());
    styled.setTextFormat(Qt::RichText);
    styled.setWordWrap(true);
    styled.setStyleSheet(label.styleSheet());
    styled.ensurePolished();
    EXPECT_EQ(label.heightForWidth(320), styled.heightForWidth(320));
    EXPECT_LT(label.heightForWidth(320), large);

    label.setContentsMargins(0, 20, 0, 20);
    label.setStyleSheet(QString());
    label.setFont(QFont());
    const int with_margins = label.heightForWidth(320);
    label.setContentsMargins(0, 0, 0, 0);
    EXPECT_EQ(label.heightForWidth(320), with_margins - 40);
}
