/*
 * Draws a frame with a caption strip along its left or top edge and keeps children out of it by
 * reserving the strip as a contents margin. Setters store their value and repaint. Changes to the
 * position or the font also recompute that margin, because the strip's thickness follows the
 * caption font's height. paintEvent draws the frame, fills captionRect, then places the icon and
 * the caption, turning the painter for a left strip.
 */
#include "CaptionPanel.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

constexpr int kIconSize = 16;
constexpr int kPadding = 3;

// The active caption colour of the desktop this program was first drawn for.
const QColor kActiveCaption(0x99, 0xB4, 0xD1);

} // namespace

// The margins are set at once, so a layout installed before the first paint already leaves the
// strip free.
CaptionPanel::CaptionPanel(QWidget* parent) : QFrame(parent), captionColor_(kActiveCaption) {
    updateMargins();
}

void CaptionPanel::setCaption(const QString& caption) {
    caption_ = caption;
    setAccessibleName(caption);
    update();
}

void CaptionPanel::setCaptionPosition(Position position) {
    position_ = position;
    updateMargins();
    update();
}

void CaptionPanel::setIcon(const QIcon& icon) {
    icon_ = icon;
    update();
}

void CaptionPanel::setCaptionColor(const QColor& color) {
    captionColor_ = color;
    update();
}

void CaptionPanel::setCaptionTextColor(const QColor& color) {
    captionTextColor_ = color;
    update();
}

QFont CaptionPanel::captionFont() const {
    QFont f = font();
    f.setPointSize(10);
    f.setBold(true);
    return f;
}

// The taller of the caption font's line and the icon, plus padding on both sides: a 13 px font
// gives max(13, 16) + 6 = 22 px.
int CaptionPanel::stripThickness() const {
    return std::max(QFontMetrics(captionFont()).height(), kIconSize) + 2 * kPadding;
}

QRect CaptionPanel::captionRect() const {
    // contentsRect excludes the margins that hold the strip; adding them back gives the whole area
    // inside the frame, where the strip begins.
    const QRect inside = QFrame::contentsRect().marginsAdded(contentsMargins());
    if (position_ == Left)
        return {inside.left(), inside.top(), stripThickness(), inside.height()};
    return {inside.left(), inside.top(), inside.width(), stripThickness()};
}

void CaptionPanel::updateMargins() {
    if (position_ == Left)
        setContentsMargins(stripThickness(), 0, 0, 0);
    else
        setContentsMargins(0, stripThickness(), 0, 0);
}

void CaptionPanel::changeEvent(QEvent* event) {
    // A new font changes the caption font's height, and so the strip's thickness.
    if (event->type() == QEvent::FontChange)
        updateMargins();
    QFrame::changeEvent(event);
}

void CaptionPanel::paintEvent(QPaintEvent* event) {
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect strip = captionRect();
    p.fillRect(strip, captionColor_);
    p.setFont(captionFont());
    p.setPen(captionTextColor_);

    if (position_ == Top) {
        const QRect iconRect(strip.left() + kPadding, strip.center().y() - kIconSize / 2 + 1,
                             kIconSize, kIconSize);
        icon_.paint(&p, iconRect);
        // The text starts after padding, icon and padding (3 + 16 + 3 = 22 px in) and stops 3 px
        // short of the strip's end.
        const QRect textRect = strip.adjusted(kPadding + kIconSize + kPadding, 0, -kPadding, 0);
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, caption_);
        return;
    }

    // Left strip: the icon at its foot, the caption read from the bottom up.
    const QRect iconRect(strip.center().x() - kIconSize / 2 + 1,
                         strip.bottom() - kPadding - kIconSize + 1, kIconSize, kIconSize);
    icon_.paint(&p, iconRect);
    p.save();
    // The origin goes to the strip's left edge, just above the icon and its padding. After the
    // turn, x runs up the strip and y runs across it.
    p.translate(strip.left(), strip.bottom() - kPadding - kIconSize - kPadding);
    p.rotate(-90);
    // The length is the room above the icon less one padding at the top; the height is the strip's
    // width.
    const QRect textRect(0, 0, strip.height() - 3 * kPadding - kIconSize, strip.width());
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, caption_);
    p.restore();
}
