#pragma once

#include "CaptionPanel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// How the texts of a window read on their backgrounds, measured on a picture
// of the window as the accessibility guidelines count it (the WCAG 2 contrast
// ratio, from 1:1 to 21:1).
//
// Read with the application's font drawn without antialiasing (DarkDesktop
// does so), every pixel of a glyph has the text's exact colour: in the area
// where a text is drawn, the background is the commonest colour and the text
// the commonest of the colours that stand out from it. Pictures (icons) are
// taken away before the picture is made, so that only text and background
// remain in each area.
namespace contrast {

inline double luminance(const QColor& colour) {
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

inline double ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct Reading {
    QString what;
    QColor text;
    QColor background;
    double ratio = 1.0;
};

// The text read in `area` of `shot`. A colour stands out from the background
// from 1.5:1 up, above the shades of a gradient; when none does, the text is
// the colour closest to standing out (the text that cannot be told from its
// background).
inline Reading read(const QImage& shot, const QRect& area, const QString& what) {
    Reading reading;
    reading.what = what;
    const QRect inside = area.intersected(shot.rect());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[shot.pixel(x, y) | 0xFF000000u];
    }
    if (counts.isEmpty())
        return reading;
    const auto commonest =
        std::max_element(counts.constKeyValueBegin(), counts.constKeyValueEnd(),
                         [](const auto& a, const auto& b) { return a.second < b.second; });
    reading.background = QColor::fromRgb((*commonest).first);
    reading.text = reading.background;
    int textCount = 0;
    for (auto it = counts.constKeyValueBegin(); it != counts.constKeyValueEnd(); ++it) {
        const QColor colour = QColor::fromRgb((*it).first);
        const double r = ratio(colour, reading.background);
        const bool standsOut = r >= 1.5;
        const bool textStandsOut = reading.ratio >= 1.5;
        if ((standsOut && (!textStandsOut || (*it).second > textCount)) ||
            (!standsOut && !textStandsOut && r > reading.ratio)) {
            reading.text = colour;
            reading.ratio = r;
            textCount = (*it).second;
        }
    }
    return reading;
}

// Takes the pictures out of every button, list and drop-down list of `window`
// and the keyboard focus off it (with its frame), so that each text area holds
// only the text and its background.
inline void leaveOnlyTexts(QWidget* window) {
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>())
        button->setIcon(QIcon());
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>()) {
        // A list's own rows lose their icons; a picture shrunk to nothing
        // cannot be drawn selected.
        if (auto* list = qobject_cast<QListWidget*>(view)) {
            for (int row = 0; row < list->count(); ++row)
                list->item(row)->setIcon(QIcon());
        } else {
            view->setIconSize(QSize(0, 0));
        }
    }
    for (QComboBox* combo : window->findChildren<QComboBox*>())
        combo->setIconSize(QSize(0, 0));
    if (QWidget* focus = QApplication::focusWidget(); focus && window->isAncestorOf(focus))
        focus->clearFocus();
    QApplication::processEvents();
}

namespace detail {

inline bool shown(const QWidget* widget, const QWidget* window) {
    return widget->isVisibleTo(window);
}

inline QString nameOf(const QWidget* widget, const QString& text) {
    const QString name =
        widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
    return name + QStringLiteral(" \"") + text + QLatin1Char('"');
}

inline void addViewTexts(QList<Reading>& readings, const QImage& shot, QWidget* window,
                         QAbstractItemView* view) {
    const QAbstractItemModel* model = view->model();
    if (!model || !shown(view, window))
        return;
    const QRect port = view->viewport()->rect();
    if (auto* header = qobject_cast<QHeaderView*>(view)) {
        for (int section = 0; section < header->count(); ++section) {
            const QString text =
                model->headerData(section, header->orientation(), Qt::DisplayRole).toString();
            if (text.isEmpty() || header->isSectionHidden(section))
                continue;
            const QRect cell = header->orientation() == Qt::Horizontal
                                   ? QRect(header->sectionViewportPosition(section), 0,
                                           header->sectionSize(section), port.height())
                                   : QRect(0, header->sectionViewportPosition(section),
                                           port.width(), header->sectionSize(section));
            const QRect area = cell.intersected(port).adjusted(3, 2, -3, -2);
            readings.append(read(shot, area.translated(header->viewport()->mapTo(window, QPoint())),
                                 nameOf(view, text)));
        }
        return;
    }
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
        for (int column = 0; column < model->columnCount(view->rootIndex()); ++column) {
            const QModelIndex index = model->index(row, column, view->rootIndex());
            const QString text = index.data(Qt::DisplayRole).toString();
            const QRect area = view->visualRect(index).intersected(port).adjusted(1, 1, -1, -1);
            if (text.isEmpty() || area.width() < 4 || area.height() < 4)
                continue;
            readings.append(read(shot, area.translated(view->viewport()->mapTo(window, QPoint())),
                                 nameOf(view, text)));
        }
    }
}

} // namespace detail

// Every text that `window` shows: labels, button and box captions, fields,
// drop-down lists, group box titles, tabs, progress bars' percentages, caption
// strips, list rows and column headers. Call leaveOnlyTexts first.
inline QList<Reading> readAll(QWidget* window) {
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QList<Reading> readings;
    const auto add = [&](QWidget* widget, const QRect& area, const QString& text) {
        if (!text.isEmpty() && detail::shown(widget, window) && !area.isEmpty())
            readings.append(read(shot, area.translated(widget->mapTo(window, QPoint())),
                                 detail::nameOf(widget, text)));
    };
    for (QLabel* label : window->findChildren<QLabel*>())
        add(label, label->contentsRect(), label->text());
    for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        add(box, box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box),
            box->text());
    }
    for (QPushButton* button : window->findChildren<QPushButton*>())
        add(button, button->rect().adjusted(3, 3, -3, -3), button->text());
    for (QLineEdit* edit : window->findChildren<QLineEdit*>()) {
        QRect area = edit->rect().adjusted(3, 3, -3, -3);
        for (QWidget* child : edit->findChildren<QWidget*>()) {
            if (child->isVisible())
                area.setRight(std::min(area.right(), child->x() - 1));
        }
        add(edit, area, edit->text().isEmpty() ? edit->placeholderText() : edit->text());
    }
    for (QComboBox* combo : window->findChildren<QComboBox*>()) {
        if (combo->isEditable())
            continue;
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.currentText = combo->currentText();
        option.frame = combo->hasFrame();
        option.subControls = QStyle::SC_All;
        add(combo,
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                           QStyle::SC_ComboBoxEditField, combo),
            combo->currentText());
    }
    for (QGroupBox* group : window->findChildren<QGroupBox*>()) {
        QStyleOptionGroupBox option;
        option.initFrom(group);
        option.text = group->title();
        option.lineWidth = 1;
        option.textAlignment = group->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        add(group,
            group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                           group),
            group->title());
    }
    for (QTabBar* bar : window->findChildren<QTabBar*>()) {
        for (int tab = 0; tab < bar->count(); ++tab)
            add(bar, bar->tabRect(tab).adjusted(3, 3, -3, -3), bar->tabText(tab));
    }
    for (QProgressBar* bar : window->findChildren<QProgressBar*>()) {
        // The percentage, written in the middle of the bar.
        if (bar->isTextVisible())
            add(bar,
                QStyle::alignedRect(bar->layoutDirection(), Qt::AlignCenter,
                                    bar->fontMetrics().size(Qt::TextSingleLine, bar->text()),
                                    bar->rect()),
                bar->text());
    }
    for (CaptionPanel* panel : window->findChildren<CaptionPanel*>()) {
        // The caption, without the icon at the strip's start.
        const int icon = 24;
        const QRect strip = panel->captionRect();
        add(panel,
            panel->captionPosition() == CaptionPanel::Top ? strip.adjusted(icon, 0, 0, 0)
                                                          : strip.adjusted(0, 0, 0, -icon),
            panel->caption());
    }
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        detail::addViewTexts(readings, shot, window, view);
    return readings;
}

// Passes when every reading reaches `least`:1, naming those that do not.
inline ::testing::AssertionResult allReach(const QList<Reading>& readings, double least) {
    QStringList faint;
    for (const Reading& r : readings) {
        if (r.ratio < least)
            faint << QStringLiteral("%1: %2 on %3, %4:1")
                         .arg(r.what, r.text.name(), r.background.name())
                         .arg(r.ratio, 0, 'f', 2);
    }
    if (faint.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << faint.size() << " of " << readings.size() << " texts under " << least << ":1\n"
           << faint.join(QLatin1Char('\n')).toStdString();
}

} // namespace contrast
