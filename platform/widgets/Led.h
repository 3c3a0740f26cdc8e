#pragma once

#include <QColor>
#include <QWidget>

class QTimer;

// A round lamp. `status` lit shows colorOn, unlit colorOff. While `active`
// it blinks, flipping its status every `interval` ms, except while its window
// is minimised. Clearing `active` stops the blinking and leaves the lamp in
// the colour it shows at that moment. A click on it emits clicked.
class Led : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool active READ active WRITE setActive)
    Q_PROPERTY(bool status READ status WRITE setStatus)
    Q_PROPERTY(int interval READ interval WRITE setInterval)
    Q_PROPERTY(QColor colorOn READ colorOn WRITE setColorOn)
    Q_PROPERTY(QColor colorOff READ colorOff WRITE setColorOff)
public:
    explicit Led(QWidget* parent = nullptr);

    bool active() const;
    void setActive(bool active);

    bool status() const { return status_; }
    void setStatus(bool lit);

    int interval() const;
    void setInterval(int ms);

    QColor colorOn() const { return on_; }
    void setColorOn(const QColor& color);
    QColor colorOff() const { return off_; }
    void setColorOff(const QColor& color);

    // The colour shown now.
    QColor color() const { return status_ ? on_ : off_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void blink();

    QTimer* timer_;
    bool status_ = true;
    bool pressed_ = false;
    QColor on_ = QColor(0x00, 0xFF, 0x00);
    QColor off_ = Qt::red;
};
