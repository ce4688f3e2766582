/*
 * Shows one check box for each of the first four entries of kOptimiseFlagTexts plus one for travel
 * reordering, preset from the given flags and switch. flags builds the bit set from zero using
 * only the boxes, so bits not covered by those four entries come back cleared.
 */
#include "plotconv/gui/OptimiseDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include "plotconv/core/Optimise.h"

namespace plotconv::gui {

OptimiseDialog::OptimiseDialog(unsigned flags, bool reorderTravel, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Optimieren"));
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < 4; ++i) {
        boxes_[i] = new QCheckBox(QString::fromUtf8(kOptimiseFlagTexts[i].text));
        // A box is ticked when any bit of its entry's flag is set in flags.
        boxes_[i]->setChecked(flags & kOptimiseFlagTexts[i].flag);
        layout->addWidget(boxes_[i]);
    }
    travel_ = new QCheckBox(QStringLiteral("Reihenfolge der Striche für kürzere PU-Wege ändern."));
    travel_->setChecked(reorderTravel);
    layout->addWidget(travel_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

unsigned OptimiseDialog::flags() const {
    unsigned flags = 0;
    for (int i = 0; i < 4; ++i)
        if (boxes_[i]->isChecked())
            flags |= kOptimiseFlagTexts[i].flag;
    return flags;
}

bool OptimiseDialog::reorderTravel() const {
    return travel_->isChecked();
}

}  // namespace plotconv::gui
