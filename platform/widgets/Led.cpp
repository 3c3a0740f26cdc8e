/*
 * Paints a shaded round lamp in the colour of its status and, while its timer runs, flips that
 * status on each tick; active is the timer's running state itself. A left press then a left
 * release inside the widget emits clicked.
 */
#include "Led.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QTimer>

#include <algorithm>

Led::Led(QWidget* parent) : QWidget(parent), timer_(new QTimer(this)) {
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, &Led::blink);
}

bool Led::active() const {
    return timer_->isActive();
}

void Led::setActive(bool active) {
    if (active)
        timer_->start();
    else
        timer_->stop();
}

void Led::setStatus(bool lit) {
    status_ = lit;
    update();
}

int Led::interval() const {
    return timer_->interval();
}

void Led::setInterval(int ms) {
    timer_->setInterval(ms);
}

void Led::setColorOn(const QColor& color) {
    on_ = color;
    update();
}

void Led::setColorOff(const QColor& color) {
    off_ = color;
    update();
}

QSize Led::sizeHint() const {
    return {33, 33};
}

void Led::blink() {
    // Ticks while the window is minimised are skipped, so the status holds and nothing repaints.
    if (window()->isMinimized())
        return;
    setStatus(!status_);
}

void Led::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // 4 pixels of margin each side: a 33 x 33 widget gets a 25-pixel lamp, and below 8 pixels the
    // lamp is empty.
    const int side = std::max(0, std::min(width(), height()) - 8);
    const QRectF lamp(QPointF((width() - side) / 2.0, (height() - side) / 2.0), QSizeF(side, side));
    QRadialGradient shine(lamp.center() - QPointF(side / 6.0, side / 6.0), side / 1.6);
    const QColor c = color();
    shine.setColorAt(0, c.lighter(170));
    shine.setColorAt(0.6, c);
    shine.setColorAt(1, c.darker(150));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1));
    p.setBrush(shine);
    p.drawEllipse(lamp);
}

void Led::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void Led::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the widget, or after a press of another button, emits nothing.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        Q_EMIT clicked();
}
