/*
 * Checks Gauge's percentage against a table of range and progress cases, that progress stays
 * clamped inside the range, and its default colours, text and accessible name.
 */
#include "Gauge.h"

#include <gtest/gtest.h>

TEST(Gauge, PercentDoneFollowsProgressWithinTheRange) {
    struct Case {
        int min, max, progress;
        int percent;
    };
    // Worked cases: 1 in 0..3 gives 33, truncated. 15 in 10..20 gives 50, counted from the
    // minimum. An empty 0..0 range gives 0. 9 above a maximum of 7 gives 100, and -5 below 0 gives
    // 0.
    const Case cases[] = {
        {0, 100, 0, 0}, {0, 100, 42, 42}, {0, 100, 100, 100}, {0, 3, 1, 33},  {0, 3, 3, 100},
        {0, 0, 0, 0},   {10, 20, 15, 50}, {0, 7, 9, 100},     {0, 10, -5, 0},
    };
    for (const Case& c : cases) {
        Gauge gauge;
        gauge.setMinValue(c.min);
        gauge.setMaxValue(c.max);
        gauge.setProgress(c.progress);
        EXPECT_EQ(gauge.percentDone(), c.percent) << c.min << ".." << c.max << " at " << c.progress;
        EXPECT_GE(gauge.progress(), gauge.minValue());
        EXPECT_LE(gauge.progress(), gauge.maxValue());
    }
}

TEST(Gauge, DesignLookAndItsTextAsAccessibleName) {
    Gauge gauge;
    EXPECT_EQ(gauge.minValue(), 0);
    EXPECT_EQ(gauge.maxValue(), 100);
    EXPECT_EQ(gauge.progress(), 0);
    EXPECT_EQ(gauge.foreColor(), QColor(0, 128, 0));
    EXPECT_EQ(gauge.backColor(), QColor(Qt::white));
    gauge.setMaxValue(4);
    // One step on a 0..4 range gives 25%, and the accessible name repeats that text.
    gauge.addProgress(1);
    EXPECT_EQ(gauge.text(), "25%");
    EXPECT_EQ(gauge.accessibleName(), "25%");
}
