/*
 * Keeps a copy of the view records and paints them inside a light grey square whose side is the
 * smaller widget dimension minus 20 pixels. Only PA moves made while the pen is down become line
 * segments.
 */
#include "plotconv/gui/PlotCanvas.h"

#include <QPainter>
#include <QPainterPath>

namespace plotconv::gui {

PlotCanvas::PlotCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 320);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void PlotCanvas::setRecords(const ferolin::plot::PlotRecords& view) {
    view_ = view;
    update();
}

void PlotCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double margin = 10;
    // A 500×400 widget gives side 380 and scale 0.38, so x 1000 lands at 390 pixels; the max keeps
    // side at least 1 for tiny widgets.
    const double side = std::max(1.0, std::min(width(), height()) - 2 * margin);
    const double scale = side / 1000.0;
    painter.setPen(QPen(QColor(220, 220, 220), 1));
    painter.drawRect(QRectF(margin, margin, side, side));
    // the view copy is 0..1000 in both directions; Y grows upwards on the machine
    auto toScreen = [&](const ferolin::plot::PlotRecord& r) {
        return QPointF(margin + r.x * scale, margin + side - r.y * scale);
    };
    QPainterPath path;
    bool down = false, haveCurrent = false;
    QPointF current;
    for (const ferolin::plot::PlotRecord& r : view_) {
        if (r.tag == ferolin::plot::PlotTag::PD)
            down = true;
        else if (r.tag == ferolin::plot::PlotTag::PU)
            down = false;
        else if (r.tag == ferolin::plot::PlotTag::PA) {
            const QPointF p = toScreen(r);
            // The first PA only sets current. PU and PD leave current alone, so the next pen-down
            // line starts from the last PA.
            if (down && haveCurrent) {
                path.moveTo(current);
                path.lineTo(p);
            }
            current = p, haveCurrent = true;
        }
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawPath(path);
}

}  // namespace plotconv::gui
