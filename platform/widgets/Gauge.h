#pragma once

#include <QColor>
#include <QWidget>

// A horizontal progress bar: `progress` between `minValue` and `maxValue`
// drawn as a filled share of the bar (foreColor on backColor) with the
// percentage written in it.
class Gauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int minValue READ minValue WRITE setMinValue)
    Q_PROPERTY(int maxValue READ maxValue WRITE setMaxValue)
    Q_PROPERTY(int progress READ progress WRITE setProgress)
    Q_PROPERTY(QColor foreColor READ foreColor WRITE setForeColor)
    Q_PROPERTY(QColor backColor READ backColor WRITE setBackColor)
public:
    explicit Gauge(QWidget* parent = nullptr);

    int minValue() const { return min_; }
    void setMinValue(int value);
    int maxValue() const { return max_; }
    void setMaxValue(int value);

    // Kept within [minValue, maxValue].
    int progress() const { return progress_; }
    void setProgress(int value);
    void addProgress(int step) { setProgress(progress_ + step); }

    // Whole percent done; 0 while the range is empty.
    int percentDone() const;
    // The text written in the bar, such as "42%".
    QString text() const;

    QColor foreColor() const { return fore_; }
    void setForeColor(const QColor& color);
    QColor backColor() const { return back_; }
    void setBackColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void changed();

    int min_ = 0;
    int max_ = 100;
    int progress_ = 0;
    QColor fore_ = Qt::darkGreen;
    QColor back_ = Qt::white;
};
