#pragma once
// Dialog 131 "Falscher Dateiname": the name of a chosen file is longer than 13 characters; the user
// gives a shorter one (an empty answer becomes "Unbekannt") or cancels adding.
#include <QDialog>

class QLineEdit;

namespace telmo::app {

class NameDialog : public QDialog {
    Q_OBJECT
public:
    NameDialog(const QString& name, QWidget* parent = nullptr);
    QString answer() const;  // at most 13 characters, "Unbekannt" when empty

private:
    QLineEdit* edit_;
};

}  // namespace telmo::app
