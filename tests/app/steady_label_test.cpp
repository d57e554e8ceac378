#include "app/overview/steady_label.h"

#include <gtest/gtest.h>

namespace skerrow::testing {
namespace {

// The health panel's label: new figures in the same lines keep the size
// hints; another line, or a longer one, is given room.
TEST(SteadyLabel, WorksItsHintsOutAgainOnlyWhenTheTextNeedsMoreOrLessRoom) {
    SteadyLabel label;
    label.ShowText("12.5 datagrams/s\nbus load 40.1 %");
    const QSize twoLines = label.sizeHint();
    const QSize twoLinesMinimum = label.minimumSizeHint();

    label.ShowText("13.0 datagrams/s\nbus load 39.9 %");
    EXPECT_EQ(label.text(), "13.0 datagrams/s\nbus load 39.9 %");
    EXPECT_EQ(label.sizeHint(), twoLines);
    EXPECT_EQ(label.minimumSizeHint(), twoLinesMinimum);

    label.ShowText("13.0 datagrams/s\nbus load 39.9 %\ndamaged 1: wrong length");
    const QSize threeLines = label.sizeHint();
    EXPECT_GT(threeLines.height(), twoLines.height());

    label.ShowText("13.0 datagrams/s\nbus load 39.9 %\ndamaged 1: wrong length, and longer still");
    EXPECT_GT(label.sizeHint().width(), threeLines.width());

    label.ShowText("9.5 datagrams/s\nbus load 30.0 %");
    EXPECT_EQ(label.sizeHint().height(), twoLines.height());
}

}  // namespace
}  // namespace skerrow::testing
