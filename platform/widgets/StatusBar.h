#pragma once

#include <QFrame>
#include <QList>

class QLabel;

// A status bar of two text panels: the first as wide as its text, lowered and
// left-aligned; the second, as the last panel, taking the rest of the bar up to
// its right end, raised and right-aligned. Only when the bar is narrower than
// the first panel's text is that text cut; the bar never widens the window.
// The bar is as high as its text needs (a form may ask for more).
// A panel shows the last text written to it until the next write. Hints are
// not shown in it.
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
