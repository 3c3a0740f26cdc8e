/*
 * Draws every icon with QPainter in a 16 x 16 unit grid and renders it into pixmaps at several
 * sizes; helpers draw the folder, page and arrow shapes that several icons combine. Each call
 * draws its icon anew and nothing is cached.
 */
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>
#include <initializer_list>

namespace {

using Drawing = std::function<void(QPainter&)>;

// Colours shared by the icons; kInk serves outlines and neutral lines.
const QColor kFolderFill(0xF2, 0xC1, 0x4E);
const QColor kFolderEdge(0xA8, 0x78, 0x10);
const QColor kBlue(0x1E, 0x64, 0xB4);
const QColor kGreen(0x2E, 0x8B, 0x3E);
const QColor kRed(0xC8, 0x28, 0x28);
const QColor kInk(0x50, 0x50, 0x50);

// Renders `draw`, written for a 16 x 16 grid, at each of `sizes`.
QIcon render(const Drawing& draw, std::initializer_list<int> sizes = {16, 32}) {
    QIcon icon;
    for (int size : sizes) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The scale maps grid units to pixels: at size 32 every coordinate doubles, so a point at
        // 1.5 lands on pixel 3.
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        // Painting ends before the pixmap goes into the icon, so the icon receives the finished
        // image.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// A solid shape with no outline.
void fillShape(QPainter& p, std::initializer_list<QPointF> corners, const QColor& color) {
    QPainterPath shape;
    shape.addPolygon(QPolygonF(QList<QPointF>(corners)));
    shape.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(shape);
}

// The tab rises 2 units above body.top() over the left 40% of the width and slopes back down over
// 1.5 units; a body 13 wide gets a 5.2-unit tab.
void drawFolder(QPainter& p, const QRectF& body) {
    QPainterPath path;
    const qreal tabW = body.width() * 0.4;
    path.moveTo(body.left(), body.top());
    path.lineTo(body.left(), body.top() - 2);
    path.lineTo(body.left() + tabW, body.top() - 2);
    path.lineTo(body.left() + tabW + 1.5, body.top());
    path.lineTo(body.right(), body.top());
    path.lineTo(body.right(), body.bottom());
    path.lineTo(body.left(), body.bottom());
    path.closeSubpath();
    p.setPen(QPen(kFolderEdge, 1));
    p.setBrush(kFolderFill);
    p.drawPath(path);
    p.setPen(QPen(kFolderFill.lighter(125), 1));
    p.drawLine(QPointF(body.left() + 1, body.top() + 1.5),
               QPointF(body.right() - 1, body.top() + 1.5));
}

void drawPage(QPainter& p, const QRectF& r) {
    // The top-right corner is cut off by a fold 35% of the width; file() uses width 9, so the fold
    // is 3.15 units.
    const qreal fold = r.width() * 0.35;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(QPen(kInk, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    p.drawLine(QPointF(r.right() - fold, r.top()), QPointF(r.right() - fold, r.top() + fold));
    p.drawLine(QPointF(r.right() - fold, r.top() + fold), QPointF(r.right(), r.top() + fold));
    p.setPen(QPen(kBlue, 1));
    // Text lines every 2.5 units, from 2 below the fold to 1 above the bottom: for file() they
    // fall at 6.65, 9.15 and 11.65, since 14.15 is past 13.5.
    for (qreal y = r.top() + fold + 2; y < r.bottom() - 1; y += 2.5)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

void drawArrow(QPainter& p, QPointF from, QPointF to, const QColor& color, qreal head = 3.5) {
    p.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    // The line runs from the tip back towards the tail, so copies of it rotated 40 degrees either
    // way give the two sides of the head at `to`.
    const QLineF line(to, from);
    QLineF side1 = line;
    side1.setLength(head);
    side1.setAngle(line.angle() + 40);
    QLineF side2 = line;
    side2.setLength(head);
    side2.setAngle(line.angle() - 40);
    p.drawLine(side1);
    p.drawLine(side2);
}

} // namespace

QIcon Glyphs::folder() {
    return render([](QPainter& p) { drawFolder(p, QRectF(1.5, 4.5, 13, 9.5)); });
}

QIcon Glyphs::file() {
    return render([](QPainter& p) { drawPage(p, QRectF(3.5, 1.5, 9, 13)); });
}

QIcon Glyphs::refresh() {
    return render([](QPainter& p) {
        p.setPen(QPen(kGreen, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        const QRectF circle(3, 3, 10, 10);
        // Angles are in sixteenths of a degree: the arc starts at 100 degrees and sweeps 290
        // counter-clockwise to 30, leaving a gap at the upper right.
        p.drawArc(circle, 100 * 16, 290 * 16);
        // The arrowhead sits at the top where the arc starts, pointing into the gap.
        fillShape(p, {{8.5, 0.5}, {12, 3.2}, {8.5, 5.8}}, kGreen);
    });
}

QIcon Glyphs::sortIntoFolders() {
    return render([](QPainter& p) {
        drawFolder(p, QRectF(1.5, 8.5, 13, 6));
        // The arrow comes down from the top edge into the low folder.
        drawArrow(p, QPointF(8, 0.8), QPointF(8, 9.5), kBlue);
    });
}

QIcon Glyphs::exploreFolder() {
    return render([](QPainter& p) {
        drawFolder(p, QRectF(0.5, 4.5, 11, 8.5));
        p.setPen(QPen(kBlue, 1.6));
        p.setBrush(QColor(255, 255, 255, 200));
        // A lens with a half-transparent fill and a handle toward the lower right form a magnifier
        // over the folder.
        p.drawEllipse(QRectF(7.5, 6.5, 5.5, 5.5));
        p.setPen(QPen(kBlue, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12.4, 11.6), QPointF(15, 14.5));
    });
}

QIcon Glyphs::flattenTree() {
    return render([](QPainter& p) {
        drawFolder(p, QRectF(1.5, 2.5, 7, 4.5));
        p.setPen(QPen(kInk, 1));
        // Tree lines lead from the small folder to two file squares beside it.
        p.drawLine(QPointF(3.5, 7.5), QPointF(3.5, 13.5));
        p.drawLine(QPointF(3.5, 10.5), QPointF(6.5, 10.5));
        p.drawLine(QPointF(3.5, 13.5), QPointF(6.5, 13.5));
        p.setPen(Qt::NoPen);
        p.setBrush(kBlue);
        p.drawRect(QRectF(7, 9, 3, 3));
        p.drawRect(QRectF(7, 12, 3, 3));
        // The files climb back to the top folder.
        p.setPen(QPen(kRed, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{QPointF(11.5, 13.5), QPointF(14, 13.5), QPointF(14, 4.5)});
        drawArrow(p, QPointF(14, 4.5), QPointF(9.5, 4.5), kRed, 3);
    });
}

QIcon Glyphs::calendar() {
    return render([](QPainter& p) {
        p.setPen(QPen(kInk, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 2.5, 13, 12));
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawRect(QRectF(2, 3, 12, 3));
        p.setBrush(kInk);
        // Three rows of four day marks, 3 units apart across and 2.3 down.
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col)
                p.drawRect(QRectF(3 + col * 3, 7.5 + row * 2.3, 1.6, 1.4));
    });
}

QIcon Glyphs::letter() {
    return render([](QPainter& p) {
        p.setPen(QPen(kBlue, 1));
        p.setBrush(QColor(0xE4, 0xEE, 0xFA));
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
        p.setPen(QPen(kBlue, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // Letter A: two strokes meeting at the top, then the crossbar.
        QPainterPath a;
        a.moveTo(4.5, 12.5);
        a.lineTo(8, 3.5);
        a.lineTo(11.5, 12.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(a);
        p.drawLine(QPointF(5.8, 9.3), QPointF(10.2, 9.3));
    });
}

QIcon Glyphs::dropFolder() {
    return render([](QPainter& p) {
        drawFolder(p, QRectF(1.5, 9.5, 13, 5));
        // The arrow stops at y 8, just above the folder's outline, whose body starts at 9.5.
        drawArrow(p, QPointF(8, 0.8), QPointF(8, 8), kGreen);
    });
}

QIcon Glyphs::dropDownArrow() {
    return render([](QPainter& p) { fillShape(p, {{4, 6}, {12, 6}, {8, 10.5}}, kInk); });
}

QIcon Glyphs::windowIcon() {
    return render(
        [](QPainter& p) {
            // Drawn at five sizes, 16 to 64 pixels, for places that show the window icon large.
            drawFolder(p, QRectF(0.5, 5.5, 15, 10));
            p.setPen(Qt::NoPen);
            p.setBrush(kBlue);
            p.drawRoundedRect(QRectF(3, 8, 4.5, 5.5), 0.8, 0.8);
            p.setBrush(kRed);
            p.drawRoundedRect(QRectF(8.5, 8, 4.5, 5.5), 0.8, 0.8);
            p.setPen(QPen(Qt::white, 1.1));
            p.drawLine(QPointF(4, 10), QPointF(6.5, 10));
            p.drawLine(QPointF(4, 12), QPointF(6.5, 12));
            p.drawLine(QPointF(9.5, 10), QPointF(12, 10));
            p.drawLine(QPointF(9.5, 12), QPointF(12, 12));
        },
        {16, 24, 32, 48, 64});
}
