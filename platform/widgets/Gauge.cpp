/*
 * Keeps progress_ clamped to [min_, max_] and paints it as a filled bar with the percentage on
 * top; each change of range or value goes through changed(), which clamps, renews the accessible
 * name and repaints.
 */
#include "Gauge.h"

#include <QPainter>

#include <algorithm>

Gauge::Gauge(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    changed();
}

void Gauge::setMinValue(int value) {
    min_ = value;
    // Setting a minimum above the maximum lifts the maximum with it: min 150 on 0..100 gives
    // 150..150.
    max_ = std::max(max_, min_);
    changed();
}

void Gauge::setMaxValue(int value) {
    max_ = value;
    min_ = std::min(min_, max_);
    changed();
}

void Gauge::setProgress(int value) {
    progress_ = value;
    changed();
}

int Gauge::percentDone() const {
    if (max_ <= min_)
        return 0;
    // 64-bit arithmetic keeps a full int range from overflowing: 0..200 at 50 gives 50 * 100 / 200
    // = 25.
    const qint64 done = std::clamp(progress_, min_, max_) - qint64(min_);
    return int(done * 100 / (qint64(max_) - min_));
}

QString Gauge::text() const {
    return QString::number(percentDone()) + QLatin1Char('%');
}

void Gauge::setForeColor(const QColor& color) {
    fore_ = color;
    update();
}

void Gauge::setBackColor(const QColor& color) {
    back_ = color;
    update();
}

QSize Gauge::sizeHint() const {
    return {100, 21};
}

void Gauge::changed() {
    progress_ = std::clamp(progress_, min_, max_);
    setAccessibleName(text());
    update();
}

void Gauge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect frame = rect().adjusted(0, 0, -1, -1);
    const QRect inside = rect().adjusted(1, 1, -1, -1);
    p.fillRect(inside, back_);
    QRect filled = inside;
    // An inside width of 98 at 25% fills 24 pixels.
    filled.setWidth(inside.width() * percentDone() / 100);
    p.fillRect(filled, fore_);
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(frame);

    // The percentage reads black on the empty part and white on the filled one.
    const QString label = text();
    p.setClipRect(inside);
    p.setPen(Qt::black);
    p.drawText(inside, Qt::AlignCenter, label);
    // The second pass repaints the label only over the filled part.
    p.setClipRect(filled);
    p.setPen(Qt::white);
    p.drawText(inside, Qt::AlignCenter, label);
}
