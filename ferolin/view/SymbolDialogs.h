#pragma once
// The dialogs of DataMatrix codes and bar codes: the code's data (18000), the layout's DataMatrix
// options (18100) and the bar code (18900). Each writes back only on OK.
#include <QDialog>

#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/layout/LayoutObject.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace ferolin {
class Notifier;
}

namespace ferolin::view {

// 18000 "Data for converting in DataMatrixCode": the fixed text, or the code made of objects.
class DataMatrixDialog : public QDialog {
    Q_OBJECT
public:
    DataMatrixDialog(const LayoutObject& object, QWidget* parent = nullptr);
    void apply(LayoutObject& object) const;

private:
    QRadioButton *fromText_, *fromObjects_;
    QLineEdit* text_;
};

// 18100 "Options DataMatrixCode". "vertical DataMatrixCode" and "Rotate 180 degree" clear each
// other when ticked.
class DataMatrixOptionsDialog : public QDialog {
    Q_OBJECT
public:
    DataMatrixOptionsDialog(const DataMatrixOptions& options, QWidget* parent = nullptr);
    DataMatrixOptions options() const;

    QCheckBox *squares, *rectangular, *vertical, *rotate180, *bidirectional, *interruptedFinder;
};

// 18900 "bar code": text, module width, line factor, width factor (the print ratios the type
// offers), height, type, orientation. The bar and gap widths of the chosen ratio are shown and
// refilled when the type or the width factor changes. OK with a text the type refuses: message
// 5054 and the dialog stays.
class BarcodeDialog : public QDialog {
    Q_OBJECT
public:
    BarcodeDialog(const LayoutObject& object, Notifier& notifier, QWidget* parent = nullptr);
    void apply(LayoutObject& object) const;
    void accept() override;

    QLineEdit* text;
    QCheckBox* fromObjects;
    QDoubleSpinBox *moduleWidth, *lineFactor, *height;
    QComboBox *widthFactor, *type;
    QCheckBox* vertical;
    QLabel *widthTable, *ratioHint;

private:
    unsigned chosenType() const;
    void refillRatios(unsigned keepChoice);
    void showWidthTable();
    Notifier& notifier_;
};

}  // namespace ferolin::view
