// A chart drawn as SVG for an HTML page: QSvgGenerator's document without its XML
// prolog, its document type and its namespace declarations, which an HTML page's own
// <svg> element needs none of (and whose web addresses a page meant to be read offline
// should not carry).
#pragma once

#include <QChart>
#include <QSize>
#include <string>

namespace kx {

// The chart at `size` pixels, with its title for the SVG's own <title>. Takes the chart
// over. Needs a QApplication.
std::string ChartSvg(QChart* chart, QSize size, const QString& title);

// The <svg> element of an SVG document as an HTML page inlines it: from "<svg" to the
// end, without xmlns attributes. Empty when the document has no <svg> element.
std::string InlineSvg(const std::string& document);

}  // namespace kx
