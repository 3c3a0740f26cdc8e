#pragma once

#include <QColor>
#include <QTabBar>

// A tab bar that tells whether the tab now being selected is the user's
// choice (a click, a key, the wheel on the bar) rather than a change made by
// code.
//
// While the bar has the keyboard focus, brought by a key (Tab), its current
// tab shows a frame just inside its edges, clear of the text, in the focus
// colour: the style sheet's (qproperty-focusColor), or the palette's highlight
// while none is set.
class PageTabBar : public QTabBar {
    Q_OBJECT
    Q_PROPERTY(QColor focusColor READ focusColor WRITE setFocusColor)
public:
    explicit PageTabBar(QWidget* parent = nullptr);

    bool inUserInput() const { return userInput_ > 0; }

    QColor focusColor() const { return focusColor_; }
    void setFocusColor(const QColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override;
#endif

private:
    int userInput_ = 0;
    QColor focusColor_;
};
