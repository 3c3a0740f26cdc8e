#include "PageControl.h"

#include "PageTabBar.h"

PageControl::PageControl(QWidget* parent) : QTabWidget(parent), bar_(new PageTabBar(this)) {
    setTabBar(bar_);
    connect(this, &QTabWidget::currentChanged, this, &PageControl::pageChanged);
}

void PageControl::keyPressEvent(QKeyEvent* event) {
    // Ctrl+Tab and its kin switch pages from anywhere inside the control.
    ++userInput_;
    QTabWidget::keyPressEvent(event);
    --userInput_;
}

void PageControl::pageChanged() {
    if (userInput_ > 0 || bar_->inUserInput())
        Q_EMIT change();
}
