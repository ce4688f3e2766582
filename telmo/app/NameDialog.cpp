#include "telmo/app/NameDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "telmo/core/FileEntry.h"

namespace telmo::app {

NameDialog::NameDialog(const QString& name, QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Falscher Dateiname"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Der Dateiname der ausgewählten Datei ist zu lang !!")));
    auto* shown = new QLineEdit(name);
    shown->setReadOnly(true);
    layout->addWidget(shown);
    layout->addWidget(new QLabel(QStringLiteral("Bitte geben Sie einen kürzeren Dateiname ein.")));
    edit_ = new QLineEdit;
    edit_->setMaxLength(static_cast<int>(kMaxNameLength));
    layout->addWidget(edit_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString NameDialog::answer() const {
    return QString::fromStdString(nameFromAnswer(edit_->text().trimmed().toStdString()));
}

}  // namespace telmo::app
