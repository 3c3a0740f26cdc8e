#pragma once

#include <QTabBar>

// A tab bar that tells whether the tab now being selected is the user's
// choice (a click, a key, the wheel on the bar) rather than a change made by
// code.
class PageTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit PageTabBar(QWidget* parent = nullptr);

    bool inUserInput() const { return userInput_ > 0; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
#if QT_CONFIG(wheelevent)
    void wheelEvent(QWheelEvent* event) override;
#endif

private:
    int userInput_ = 0;
};
