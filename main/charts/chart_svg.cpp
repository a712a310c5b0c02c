// Charts drawn through a graphics scene onto an SVG generator.
#include "main/charts/chart_svg.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPainter>
#include <QSvgGenerator>
#include <regex>

namespace kx {

std::string ChartSvg(QChart* chart, QSize size, const QString& title) {
    QGraphicsScene scene;
    scene.addItem(chart);  // the scene owns the chart from here
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    // The layout settles when the scene's events are handled; a chart laid out only once
    // places its axes' labels before their sizes are known.
    for (int i = 0; i < 3; ++i) {
        chart->layout()->activate();
        QCoreApplication::processEvents();
    }
    QBuffer buffer;
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(title);
    {
        QPainter painter(&generator);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
    }
    return InlineSvg(buffer.data().toStdString());
}

std::string InlineSvg(const std::string& document) {
    const std::size_t start = document.find("<svg");
    if (start == std::string::npos) return {};
    static const std::regex namespaces(R"RE(\s+xmlns(:\w+)?="[^"]*")RE");
    return std::regex_replace(document.substr(start), namespaces, "");
}

}  // namespace kx
