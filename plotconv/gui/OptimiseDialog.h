#pragma once
// Dialog 146 "Optimieren": one check box per optimisation pass, and the travel reordering.
#include <QDialog>

class QCheckBox;

namespace plotconv::gui {

class OptimiseDialog : public QDialog {
    Q_OBJECT
public:
    OptimiseDialog(unsigned flags, bool reorderTravel, QWidget* parent = nullptr);
    unsigned flags() const;
    bool reorderTravel() const;

private:
    QCheckBox* boxes_[4];
    QCheckBox* travel_;
};

}  // namespace plotconv::gui
