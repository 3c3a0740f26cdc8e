#pragma once

#include <QFrame>
#include <QList>

class QLabel;

// A status bar of two text panels: the first 200 px wide, lowered and
// left-aligned; the second, as the last panel, reaching the bar's right end,
// raised and right-aligned. A panel shows the last text written to it until
// the next write. Hints are not shown in it.
class StatusBar : public QFrame {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    int panelCount() const { return int(panels_.size()); }
    QString panelText(int index) const;
    void setPanelText(int index, const QString& text);

    // The label that draws panel `index` (its width, bevel and alignment).
    QLabel* panel(int index) const;

    // A free integer for the program's own use; starts at 0.
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

private:
    QList<QLabel*> panels_;
    int tag_ = 0;
};
