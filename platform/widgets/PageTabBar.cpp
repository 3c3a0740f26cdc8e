#include "PageTabBar.h"

namespace {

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
