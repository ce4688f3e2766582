#include "ferolin/view/RangeSpinBox.h"

#include <QDialog>
#include <QLineEdit>
#include <QToolTip>

namespace ferolin::view {

QString RangeSpinBox::takeRefusal() {
    QString taken = refusal_;
    refusal_.clear();
    return taken;
}

QValidator::State RangeSpinBox::validate(QString& text, int& pos) const {
    const QString digits = text.trimmed();
    if (digits.isEmpty() || (digits == "-" && minimum() < 0)) return QValidator::Intermediate;
    bool ok = false;
    const qlonglong value = digits.toLongLong(&ok);
    if (!ok) return QValidator::Invalid;
    if (value >= minimum() && value <= maximum()) return QSpinBox::validate(text, pos);
    // Beyond the range: kept while typing, refused when the field is left.
    return QValidator::Intermediate;
}

void RangeSpinBox::fixup(QString& input) const {
    bool ok = false;
    const qlonglong value = input.trimmed().toLongLong(&ok);
    if (!ok || (value >= minimum() && value <= maximum())) return;
    refusal_ = QString("%1 is outside the range %2..%3").arg(value).arg(minimum()).arg(maximum());
    auto* self = const_cast<RangeSpinBox*>(this);
    QToolTip::showText(self->mapToGlobal(QPoint(0, height())), refusal_, self);
}

QSpinBox* spin(int minimum, int maximum, int value) {
    auto* s = new RangeSpinBox;
    // The value is taken when the field is left, so a refused one falls back to the value before.
    s->setKeyboardTracking(false);
    s->setRange(minimum, maximum);
    s->setValue(value);
    return s;
}

void acceptUnlessRefused(QDialog& dialog) {
    for (RangeSpinBox* field : dialog.findChildren<RangeSpinBox*>()) {
        field->interpretText();  // the field being typed in still holds the focus
        if (!field->takeRefusal().isEmpty()) {
            field->setFocus();
            field->selectAll();
            return;
        }
    }
    dialog.accept();
}

}  // namespace ferolin::view
