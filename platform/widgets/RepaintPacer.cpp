/*
 * Throttles the window's UpdateRequest events. When the interval has passed, the filter lets a
 * request through; otherwise it swallows it and arms a one-shot timer for the rest of the
 * interval. release then sends the held request itself, flagged by releasing_ so that the filter
 * lets it pass.
 */
#include "RepaintPacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

RepaintPacer::RepaintPacer(QWidget* window, int intervalMs)
    : window_(window), interval_(intervalMs) {
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &RepaintPacer::release);
    window_->installEventFilter(this);
}

RepaintPacer::~RepaintPacer() {
    window_->removeEventFilter(this);
    // The window's repaint manager waits for the request it sent: hand it back.
    if (held_)
        QCoreApplication::postEvent(window_, new QEvent(QEvent::UpdateRequest),
                                    Qt::LowEventPriority);
}

bool RepaintPacer::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_ || event->type() != QEvent::UpdateRequest || releasing_)
        return false;
    // With 40 ms, a request 10 ms after a paint is held with a 30 ms timer; further requests
    // meanwhile are dropped without rearming the timer.
    if (!sincePaint_.isValid() || sincePaint_.elapsed() >= interval_) {
        sincePaint_.restart();
        return false;
    }
    if (!held_) {
        held_ = true;
        timer_.start(int(interval_ - sincePaint_.elapsed()));
    }
    return true;
}

void RepaintPacer::release() {
    if (!held_)
        return;
    held_ = false;
    sincePaint_.restart();
    QEvent request(QEvent::UpdateRequest);
    releasing_ = true;
    QCoreApplication::sendEvent(window_, &request);
    releasing_ = false;
}
