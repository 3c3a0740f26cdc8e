#pragma once

#include "StyleManager.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QString>

// A desktop set to a dark theme, as a dark GTK theme hands it to Qt: a dark
// palette for the whole application and for the classes a desktop theme
// gives palettes of its own. Then the program's style is applied, as at
// start-up. While it lives, the application's font is drawn without
// antialiasing, so that a picture of a text holds the text's exact colour
// (see TextContrast.h). All is put back when it goes.
class DarkDesktop {
public:
    DarkDesktop() : font_(QApplication::font()) {
        const QPalette dark = palette();
        QApplication::setPalette(dark);
        for (const char* className : {"QAbstractItemView", "QLineEdit", "QAbstractButton"})
            QApplication::setPalette(dark, className);
        QFont sharp = font_;
        sharp.setStyleStrategy(QFont::NoAntialias);
        QApplication::setFont(sharp);
        styled_ = StyleManager::trySetStyle(QStringLiteral("Metropolis UI Blue"), false);
    }
    ~DarkDesktop() {
        qApp->setStyleSheet(QString());
        QApplication::setPalette(QPalette());
        QApplication::setFont(font_);
    }
    DarkDesktop(const DarkDesktop&) = delete;
    DarkDesktop& operator=(const DarkDesktop&) = delete;

    bool styled() const { return styled_; }

    // Light text on dark surfaces, the colours of a common dark theme.
    static QPalette palette() {
        const QColor text(0xEE, 0xEE, 0xEC);
        const QColor window(0x35, 0x35, 0x35);
        const QColor muted(0x91, 0x91, 0x90);
        QPalette dark;
        dark.setColor(QPalette::Window, window);
        dark.setColor(QPalette::WindowText, text);
        dark.setColor(QPalette::Base, QColor(0x2D, 0x2D, 0x2D));
        dark.setColor(QPalette::AlternateBase, window);
        dark.setColor(QPalette::Text, text);
        dark.setColor(QPalette::PlaceholderText, muted);
        dark.setColor(QPalette::Button, window);
        dark.setColor(QPalette::ButtonText, text);
        dark.setColor(QPalette::BrightText, Qt::white);
        dark.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4A));
        dark.setColor(QPalette::Midlight, QColor(0x40, 0x40, 0x40));
        dark.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
        dark.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
        dark.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
        dark.setColor(QPalette::Highlight, QColor(0x15, 0x53, 0x9E));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::ToolTipBase, QColor(0x1A, 0x1A, 0x1A));
        dark.setColor(QPalette::ToolTipText, text);
        for (const QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            dark.setColor(QPalette::Disabled, role, muted);
        return dark;
    }

private:
    QFont font_;
    bool styled_ = false;
};
