/*
 * Holds the open file's source records, path and view settings, and rebuilds the working records
 * whenever source or settings change, emitting rebuildFailed first when the scale factor is
 * unusable and changed in every case.
 */
#include "plotconv/gui/CDXFDoc.h"

#include "plotconv/core/ScaleFactor.h"

namespace plotconv::gui {

void CDXFDoc::clear() {
    source_.clear();
    path_.clear();
    rebuilt_ = {};
    emit changed();
}

void CDXFDoc::setSource(PlotRecords records, const QString& path) {
    source_ = std::move(records);
    path_ = path;
    rebuildAndNotify();
}

void CDXFDoc::setSettings(const ViewSettings& settings) {
    settings_ = settings;
    rebuildAndNotify();
}

bool CDXFDoc::rebuild(QString& error) {
    try {
        rebuilt_ = plotconv::rebuild(source_, settings_, readScaleFactor());
        return true;
    } catch (const ScaleFactorError& e) {
        error = QStringLiteral("ScaleFactorError: ") + QString::fromUtf8(e.what());
        return false;
    }
}

void CDXFDoc::rebuildAndNotify() {
    QString error;
    // On failure rebuilt_ keeps its last value, so changed still lets views redraw from it.
    if (!rebuild(error))
        emit rebuildFailed(error);
    emit changed();
}

}  // namespace plotconv::gui
