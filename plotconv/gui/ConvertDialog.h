#pragma once
// Dialog 148 "Datei konvertieren": where plotrend finds fonts and references, the output size in
// pixels, "Konvertieren" (the conversion on a worker thread), the status list and the progress bar.
#include <QDialog>
#include <memory>

#include "plotconv/core/SourceFile.h"

class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;

namespace plotconv::gui {

class ConvertDialog : public QDialog {
    Q_OBJECT
public:
    ConvertDialog(const QString& drawing, const ConversionSettings& settings,
                  QWidget* parent = nullptr);
    ~ConvertDialog() override;

    ConversionSettings settings() const;
    // The converted records after "Konvertieren" has ended well.
    bool converted() const { return result_.ok; }
    const SourceResult& result() const { return result_; }
    // Runs the conversion and waits for it (for pictures of the program without a user).
    void convertAndWait();

private:
    void browseFolder(QLineEdit* into);
    void browseFont();
    void convert();
    void poll();

    QString drawing_;
    QLineEdit* fonts_;        // 1028
    QLineEdit* defaultFont_;  // 1029
    QLineEdit* xrefs_;        // 1030
    QSpinBox* pixelsX_;       // 1034
    QSpinBox* pixelsY_;       // 1035
    QPushButton* convert_;    // 1036
    QListWidget* status_;     // 1037
    QProgressBar* progress_;  // 1038
    QPushButton* ok_;
    QTimer* timer_;
    std::unique_ptr<DrawingOpen> running_;
    SourceResult result_;
};

}  // namespace plotconv::gui
