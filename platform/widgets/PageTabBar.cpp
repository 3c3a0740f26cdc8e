#include "PageTabBar.h"

#include <QPainter>

namespace {

// The frame's distance from the tab's edges: inside the tab's border, outside its text.
constexpr int kFocusInset = 2;

// Marks the span of one input event on the bar.
class InputScope {
public:
    explicit InputScope(int& depth) : depth_(depth) { ++depth_; }
    ~InputScope() { --depth_; }
    InputScope(const InputScope&) = delete;
    InputScope& operator=(const InputScope&) = delete;

private:
    int& depth_;
};

} // namespace

PageTabBar::PageTabBar(QWidget* parent) : QTabBar(parent) {}

void PageTabBar::setFocusColor(const QColor& color) {
    focusColor_ = color;
    update();
}

void PageTabBar::paintEvent(QPaintEvent* event) {
    QTabBar::paintEvent(event);
    // As the desktop's own focus frames: shown once the keyboard moved the
    // focus, not for a click or the focus a window gives on opening.
    if (!hasFocus() || currentIndex() < 0 || !window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    QPainter p(this);
    p.setPen(focusColor_.isValid() ? focusColor_ : palette().color(QPalette::Highlight));
    p.setBrush(Qt::NoBrush);
    p.drawRect(tabRect(currentIndex())
                   .adjusted(kFocusInset, kFocusInset, -kFocusInset - 1, -kFocusInset - 1));
}

void PageTabBar::mousePressEvent(QMouseEvent* event) {
    InputScope scope(userInput_);
    QTabBar::mousePressEvent(event);
}

void PageTabBar::mouseReleaseEvent(QMouseEvent* event) {
    InputScope scope(userInput_);
    QTabBar::mouseReleaseEvent(event);
}

void PageTabBar::keyPressEvent(QKeyEvent* event) {
    InputScope scope(userInput_);
    QTabBar::keyPressEvent(event);
}

#if QT_CONFIG(wheelevent)
void PageTabBar::wheelEvent(QWheelEvent* event) {
    InputScope scope(userInput_);
    QTabBar::wheelEvent(event);
}
#endif
