#pragma once
// Draws the view copy of the working records (scaled to fit 1000 units): pen-down strokes in
// black, Y upwards as on the machine.
#include <QWidget>

#include "ferolin/output/plotfile/PlotRecord.h"

namespace plotconv::gui {

class PlotCanvas : public QWidget {
    Q_OBJECT
public:
    explicit PlotCanvas(QWidget* parent = nullptr);
    void setRecords(const ferolin::plot::PlotRecords& view);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ferolin::plot::PlotRecords view_;
};

}  // namespace plotconv::gui
