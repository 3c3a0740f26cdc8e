#include "StatusBar.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {

QLabel* makePanel(QWidget* parent, QFrame::Shadow bevel, Qt::Alignment alignment) {
    auto* label = new QLabel(parent);
    label->setFrameStyle(QFrame::Panel | bevel);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    label->setIndent(2);
    label->setMinimumWidth(0);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

} // namespace

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
    // As high as its panels' text needs, so that a large font is not cut.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    QLabel* first = makePanel(this, QFrame::Sunken, Qt::AlignLeft);
    // As wide as its text and no wider; a label's least width would be its
    // whole text, which would widen the window for a long name.
    first->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    first->setMinimumWidth(1);
    QLabel* last = makePanel(this, QFrame::Raised, Qt::AlignRight);
    layout->addWidget(first);
    layout->addWidget(last, 1);
    panels_ = {first, last};
}

QString StatusBar::panelText(int index) const {
    const QLabel* label = panel(index);
    return label ? label->text() : QString();
}

void StatusBar::setPanelText(int index, const QString& text) {
    if (QLabel* label = panel(index))
        label->setText(text);
}

QLabel* StatusBar::panel(int index) const {
    return index >= 0 && index < panelCount() ? panels_.at(index) : nullptr;
}
