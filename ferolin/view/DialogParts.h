#pragma once
// Small pieces every dialog of the editor uses: the layout's Windows-1252 texts to and from Qt,
// and the OK / Cancel row.
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QString>
#include <string>

#include "ferolin/view/RangeSpinBox.h"
#include "support/Codepage.h"

namespace ferolin::view {

inline QString fromCp1252(const std::string& text) { return QString::fromStdString(cp1252ToUtf8(text)); }
inline std::string toCp1252(const QString& text) { return utf8ToCp1252(text.toStdString()); }

// OK and Cancel wired to the dialog's accept (refused while a field holds a value out of its
// range) and reject; `okText` renames OK ("START", "Send").
inline QDialogButtonBox* okCancel(QDialog* dialog, const QString& okText = {}) {
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    if (!okText.isEmpty()) buttons->button(QDialogButtonBox::Ok)->setText(okText);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] { acceptUnlessRefused(*dialog); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

}  // namespace ferolin::view
