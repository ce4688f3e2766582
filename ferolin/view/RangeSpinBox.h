#pragma once
// Whole-number fields that refuse a value typed beyond their range and say so, instead of cutting
// the typed digits (200 in a field of 1..100 would otherwise become 20 without a word).
#include <QSpinBox>

class QDialog;

namespace ferolin::view {

class RangeSpinBox : public QSpinBox {
    Q_OBJECT
public:
    using QSpinBox::QSpinBox;
    // "200 is outside the range 1..100" for the last value refused, until the dialog took note.
    QString refusal() const { return refusal_; }
    QString takeRefusal();

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    // Called when the field is left with a value it cannot take: the field keeps its value and
    // the refusal is shown beside it.
    void fixup(QString& input) const override;

private:
    mutable QString refusal_;
};

// A field of the range with the value.
QSpinBox* spin(int minimum, int maximum, int value);

// OK of a dialog: closes it unless a field has just refused a value; that field then takes the
// focus, so the operator corrects it first.
void acceptUnlessRefused(QDialog& dialog);

}  // namespace ferolin::view
