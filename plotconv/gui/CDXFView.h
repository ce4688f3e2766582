#pragma once
// The form view (dialog 130): the view settings on the left, re-applied on every change, the
// extents of the working records below them, and the drawing on the right.
#include <QWidget>

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;

namespace plotconv::gui {

class CDXFDoc;
class PlotCanvas;

class CDXFView : public QWidget {
    Q_OBJECT
public:
    explicit CDXFView(CDXFDoc& doc, QWidget* parent = nullptr);

private:
    void settingsChanged();
    void showDocument();

    CDXFDoc& doc_;
    QCheckBox* origin_;        // 1000
    QCheckBox* resize_;        // 1001
    QRadioButton* byFactor_;   // 1002
    QRadioButton* bySize_;     // 1003
    QDoubleSpinBox* factorX_;  // 1004
    QDoubleSpinBox* factorY_;  // 1005
    QDoubleSpinBox* height_;   // 1006
    QDoubleSpinBox* width_;    // 1007
    QCheckBox* rotate_;        // 1008
    QDoubleSpinBox* angle_;    // 1009
    QCheckBox* minimum_;       // 1018
    QDoubleSpinBox* length_;   // 1019
    QLineEdit* extents_[6];    // 1011 to 1016
    PlotCanvas* canvas_;
};

}  // namespace plotconv::gui
