#pragma once
// plotconv's document: the source records of the open file, the settings of the view and of the
// optimisation, and the working records rebuilt from them whenever one changes.
#include <QObject>
#include <QString>

#include "plotconv/core/Rebuild.h"
#include "plotconv/core/SourceFile.h"

namespace plotconv::gui {

class CDXFDoc : public QObject {
    Q_OBJECT
public:
    explicit CDXFDoc(QObject* parent = nullptr) : QObject(parent) {}

    // "&Neu": no source, no working records.
    void clear();
    // A plot file or the result of a drawing conversion becomes the source; rebuilds.
    void setSource(PlotRecords records, const QString& path);

    const ViewSettings& settings() const { return settings_; }
    void setSettings(const ViewSettings& settings);  // rebuilds
    ConversionSettings& conversion() { return conversion_; }

    const QString& path() const { return path_; }
    bool hasSource() const { return !source_.empty(); }
    const PlotRecords& source() const { return source_; }
    const Rebuilt& rebuilt() const { return rebuilt_; }

    // Rebuilds the working records with the scale factor of the settings. False (nothing rebuilt,
    // the reason in `error`) when the scale factor is unusable.
    bool rebuild(QString& error);

signals:
    void changed();
    void rebuildFailed(const QString& error);

private:
    void rebuildAndNotify();

    PlotRecords source_;
    QString path_;
    ViewSettings settings_;
    ConversionSettings conversion_;
    Rebuilt rebuilt_;
};

}  // namespace plotconv::gui
