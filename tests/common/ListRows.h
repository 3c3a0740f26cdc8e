#pragma once

#include <QFontMetrics>
#include <QListWidget>

#include <gtest/gtest.h>

// Whether every row of `list` is laid out high enough for a line of its
// font and for its icon, so that no glyph and no picture is cut.
inline ::testing::AssertionResult rowsHoldTheirTextAndIcon(const QListWidget& list) {
    if (list.count() == 0)
        return ::testing::AssertionFailure() << list.objectName().toStdString() << " has no row";
    const int line = QFontMetrics(list.font()).lineSpacing();
    for (int row = 0; row < list.count(); ++row) {
        QListWidgetItem* item = list.item(row);
        const int height = list.visualItemRect(item).height();
        const int icon = item->icon().actualSize(list.iconSize()).height();
        if (height < line || height < icon || height < list.iconSize().height())
            return ::testing::AssertionFailure()
                   << "row " << row << " (" << item->text().toStdString() << ") is " << height
                   << " px high for a line of " << line << " px and an icon of "
                   << list.iconSize().height() << " px";
    }
    return ::testing::AssertionSuccess();
}

// The same once the list's font is made large: rows follow the font in use.
inline ::testing::AssertionResult rowsHoldTheirTextAndIconInALargeFont(QListWidget& list) {
    QFont large = list.font();
    large.setPointSize(24);
    list.setFont(large);
    return rowsHoldTheirTextAndIcon(list);
}
