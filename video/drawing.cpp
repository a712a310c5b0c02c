// Figures, lines, curves and arcs with the shapes of the drawing layer the tests were
// made for: boxes given by two corners, arcs, pies and chords given by their bounding
// box and two radial points, drawn counter-clockwise from the first to the second.
#include "video/drawing.h"

#include <QPainterPath>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kxscope {
namespace {

constexpr int table[10] = {100, 150, 300, 350, 480, 500, 360, 200, 100, 30};
constexpr int table2[10] = {30, 400, 100, 80, 200, 200, 100, 470, 60, 320};

// The box between two corners, whichever way round they are given.
QRect Box(int x1, int y1, int x2, int y2) {
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)),
                 QPoint(std::max(x1, x2), std::max(y1, y2)));
}

// The angle (1/16 degree, counter-clockwise from three o'clock) of a radial point.
int RadialAngle(const QRect& box, QPoint point) {
    const double dx = point.x() - (box.left() + box.width() / 2.0);
    const double dy = (box.top() + box.height() / 2.0) - point.y();
    if (dx == 0 && dy == 0) return 0;
    double degrees = std::atan2(dy, dx) * 180.0 / M_PI;
    return static_cast<int>(std::lround(degrees * 16.0));
}

// Start and span of the curve from the first radial point to the second; equal points
// give the whole ellipse.
std::pair<int, int> ArcAngles(const QRect& box, QPoint from, QPoint to) {
    int start = RadialAngle(box, from);
    int end = RadialAngle(box, to);
    int span = ((end - start) % 5760 + 5760) % 5760;
    if (span == 0) span = 5760;
    return {start, span};
}

// Cubic Bézier segments through `points` starting at `start`: each segment takes three
// points; points left over at the end (fewer than three) are not drawn.
QPoint BezierFrom(QPainter& painter, QPoint start, const std::vector<QPoint>& points,
                  std::size_t first) {
    QPainterPath path(start);
    QPoint current = start;
    for (std::size_t k = first; k + 2 < points.size(); k += 3) {
        path.cubicTo(points[k], points[k + 1], points[k + 2]);
        current = points[k + 2];
    }
    painter.drawPath(path);
    return current;
}

int V(int n) {
    return table[(n % 2) * 5 + n % 5];
}
int W(int n) {
    return table2[(n % 2) * 5 + n % 5];
}

}  // namespace

void DrawFigureGroup(QPainter& painter, int cx, int cy, RandomSources& random) {
    const int x1 = random.Draw15() % cx;
    const int x2 = random.Draw15() % cx;
    const int y1 = random.Draw15() % cy;
    const int y2 = random.Draw15() % cy;
    const int red = random.Draw15() % 256;
    const int green = random.Draw15() % 256;
    const int blue = random.Draw15() % 256;
    const QBrush old_brush = painter.brush();
    painter.setPen(QPen(Qt::black, 0));
    painter.setBrush(QColor(red, green, blue));
    // The two x values are the box's left and top, the two y values its right and bottom.
    const int left = std::min(x1, x2), top = std::max(x1, x2);
    const int right = std::min(y1, y2), bottom = std::max(y1, y2);
    const QRect box = Box(left, top, right, bottom);
    painter.drawRect(box);
    painter.drawEllipse(box);
    const int first = random.Draw31() % cx;
    const int second = random.Draw31() % cx;
    const int third = random.Draw31() % cy;
    const int fourth = random.Draw31() % cy;
    auto [start, span] = ArcAngles(box, QPoint(fourth, third), QPoint(second, first));
    painter.drawPie(box, start, span);
    painter.setBrush(old_brush);
}

QPen PatternPen(RandomSources& random) {
    const int red = random.Draw31() % 255;
    const int green = random.Draw31() % 255;
    const int blue = random.Draw31() % 255;
    QPen pen(QBrush(QColor(red, green, blue)), 5, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    return pen;
}

int DrawPattern(QPainter& painter, int i, int P, RandomSources& random) {
    QPoint current(0, 0);  // a fresh drawing context's current position
    switch (i) {
        case 0:
            for (int c = 0; c <= 4; ++c) {
                std::vector<QPoint> points;
                for (int j = 0; j < 50; ++j)
                    points.emplace_back(7 * j + (c - 5) * P, 4 * j + (c + 1) * P);
                BezierFrom(painter, points[0], points, 1);
                current = BezierFrom(painter, current, points, 0);
                ++P;
            }
            return P;
        case 1: {
            for (int off = 0; off <= 20; off += 4) {
                painter.drawLine(QPoint(random.Draw31() % 10, 768 - 3 * P),
                                 QPoint(P + 610, 2 * off * (off + 1) + P));
                painter.drawLine(QPoint(P, random.Draw31() % 768),
                                 QPoint(P + 4 * off + 300, P + 470));
                painter.drawLine(QPoint(974 - P, 3 * P + 200),
                                 QPoint(P + 50, (off + 1) * (off + 10) + P));
            }
            const int r1 = random.Draw31();
            const int r2 = random.Draw31();
            current = QPoint(r2 % 200 + 300, r1 % 200 + 200);
            const int T = table[P % 5];
            const QPolygon eight({QPoint(3 * P + 375, 3 * P + 350), QPoint(T + 400, P + 300),
                                  QPoint(P + 350, T + 325), QPoint(P + 300, 3 * P + 300),
                                  QPoint(T + 325, P + 350), QPoint(3 * P + 300, 3 * P + 400),
                                  QPoint(3 * P + 350, T + 375), QPoint(3 * P + 400, 3 * P + 400)});
            QPolygon from_current = eight;
            from_current.prepend(current);
            painter.drawPolyline(from_current);
            painter.drawPolygon(eight);
            return P + 17;
        }
        case 2: {
            const QRect square = Box(512 - P, 384 - P, 512 + P, 384 + P);
            painter.drawRect(square);
            painter.drawRect(square);
            return P + 2;
        }
        case 3: {
            const QRect arc1 = Box(V(P), V(P), 12 * P + 10, 8 * P + 20);
            auto [s1, n1] = ArcAngles(arc1, QPoint(200, 200), QPoint(200, 200));
            painter.drawArc(arc1, s1, n1);
            QPolygon points;
            for (int j = 0; j < 48; ++j)
                points << QPoint(V(j) + 15 * j - 3 * P, W(j) + 10 * j + 4 * P);
            painter.drawPolyline(points);
            for (int k = 0; k < 3; ++k) painter.drawPolygon(points.mid(16 * k, 16));
            const QRect arc2 = Box(V(P) + 10 * P, V(P) + 8 * P, 5 * P + 100, P + 200);
            auto [s2, n2] = ArcAngles(arc2, QPoint(300, 400), QPoint(400, 100));
            painter.drawArc(arc2, s2, n2);
            const QRect pie = Box(V(P) + 10 * P, V(P) + 21 * P, 4 * P + 350, 20 * P);
            auto [s3, n3] = ArcAngles(pie, QPoint(155, 500), QPoint(220, 145));
            painter.drawPie(pie, s3, n3);
            const QRect chord = Box(V(P) + 10 * P, 3 * P + 25, 400, P + 50);
            auto [s4, n4] = ArcAngles(chord, QPoint(260, 150), QPoint(330, 410));
            painter.drawChord(chord, s4, n4);
            return P + 5;
        }
        default:
            return P;
    }
}

}  // namespace kxscope
