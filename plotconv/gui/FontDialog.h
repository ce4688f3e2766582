#pragma once
// Dialog 147 "Schriftart auswählen": the installed font families (1025) and the sample text
// "Halvard" in the chosen one ("Beispiel Text").
#include <QDialog>

class QLabel;
class QListWidget;

namespace plotconv::gui {

class FontDialog : public QDialog {
    Q_OBJECT
public:
    explicit FontDialog(QWidget* parent = nullptr);
    QString family() const;

private:
    void showSample();
    QListWidget* families_;
    QLabel* sample_;
};

}  // namespace plotconv::gui
