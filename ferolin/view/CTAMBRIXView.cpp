/*
 * Paints a layout document's plate, scale, background graphic and objects, and turns mouse and key
 * input into edits of that document. Each object becomes a QPainterPath in layout units, which
 * layoutToPixels maps to unturned pixels; displayRotation is put on top for the turned view.
 * Drawing writes back into the document: each object's first screen box, text and bar code
 * extents, and DataMatrix sizes. The mouse handlers read those screen boxes after undoing the
 * rotation, so they rely on an earlier paint. The font question and the firstDrawn signal are
 * deferred with zero-delay timers so that painting never blocks.
 */
#include "ferolin/view/CTAMBRIXView.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRubberBand>
#include <QTimer>

#include "ferolin/app/CommandTable.h"
#include "ferolin/layout/CTAMBRIXDoc.h"
#include "ferolin/layout/DataMatrixOptions.h"
#include "ferolin/layout/VariableText.h"
#include "ferolin/layout/ViewEdits.h"
#include "ferolin/output/GraphicWriter.h"
#include "ferolin/output/TextVectoriser.h"
#include "ferolin/output/barcode/ObjectSymbol.h"
#include "ferolin/output/barcode/SymbolWriters.h"
#include "ferolin/output/plotfile/PlotFile.h"
#include "support/Codepage.h"

namespace ferolin::view {
namespace {

// Collects strokes in layout units and their bounding box.
class PathSink final : public StrokeSink {
public:
    void penUp() override { down_ = false; }
    void penDown() override { down_ = true; }
    // Strokes arrive in plot units, four to a layout unit: plot (400, 80) becomes layout (100,
    // 20).
    void moveTo(double plotX, double plotY) override {
        const QPointF p(plotX / 4.0, plotY / 4.0);
        // A box of zero size counts as null for QRectF::united, so the extremes are kept by hand.
        if (!hasPoint_) {
            minX_ = maxX_ = p.x();
            minY_ = maxY_ = p.y();
        } else {
            minX_ = std::min(minX_, p.x());
            maxX_ = std::max(maxX_, p.x());
            minY_ = std::min(minY_, p.y());
            maxY_ = std::max(maxY_, p.y());
        }
        // The first point always starts a subpath, even with the pen down, since lineTo needs a
        // current point; later points draw only while the pen is down.
        if (down_ && hasPoint_) path.lineTo(p);
        else path.moveTo(p);
        hasPoint_ = true;
    }
    QPainterPath path;
    // A null rectangle when no point came in; otherwise the extremes kept by moveTo.
    QRectF box() const { return hasPoint_ ? QRectF(QPointF(minX_, minY_), QPointF(maxX_, maxY_)) : QRectF(); }

private:
    bool down_ = false, hasPoint_ = false;
    double minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;
};

// Paint must never stop for a message box: problems of files are reported when marking.
class SilentNotifier final : public Notifier {
public:
    // Drops every message; the shared instance below is passed to plot writing and file reading
    // while painting.
    void message(int, const std::string&, MessageIcon, int) override {}
};
SilentNotifier silent;

// A DataMatrix code or bar code as it will be marked, in layout units: each dot as a disc of the
// module pitch (as a dot-peen pin leaves it), each square or bar filled. Empty when the object
// gets no symbol (it is then drawn as its frame). Keeps the object's size fields up to date:
// DataMatrix codes their size at 100 % (2 mm per module) and the current size, bar codes their
// length and height.
QPainterPath symbolPath(CTAMBRIXDoc& doc, int number) {
    LayoutObject& o = doc.object(number);
    // The callback gives the shown text of any object m, so a symbol's content is composed from
    // texts as the screen shows them.
    const barcode::ObjectSymbol s =
        barcode::objectSymbol(doc, number, [&](int m) { return shownText(doc.object(m)); });
    QPainterPath path;
    // An empty path tells drawObject to draw the crossed frame instead.
    if (s.symbol.refused()) return path;
    if (o.kind == kKindDataMatrix) {
        const DataMatrixOptions options = dataMatrixOptions(doc);
        // The barcode helpers work in plot units, four to a layout unit, so values are divided by
        // 4 here and multiplied back when passed in.
        const double pitch = barcode::dataMatrixPitch(o) / 4.0;
        // The origin is cut to a whole plot step: x = 12.37 gives 49.48, then 49, then 12.25.
        const double x0 = std::trunc(o.x * 4) / 4.0, y0 = std::trunc(o.y * 4) / 4.0;
        for (const barcode::ModuleCentre& m : barcode::dataMatrixModuleCentres(s.symbol.rows, x0 * 4, y0 * 4, pitch * 4, options)) {
            const QPointF centre(m.x / 4.0, m.y / 4.0);
            if (options.squares) {
                // The half side in plot units plus 2 for the tool, converted to layout units.
                const double half = (barcode::kModuleSquareHalfSide + 2) / 4.0;  // the square and the tool's width
                path.addRect(QRectF(centre - QPointF(half, half), centre + QPointF(half, half)));
            } else {
                path.addEllipse(centre, pitch / 2, pitch / 2);
            }
        }
        const auto rows = barcode::symbolRows(s.symbol.rows);
        // Columns come from the first row and rows from the row count; orientation 1 swaps them.
        int across = static_cast<int>(rows.front().size()), up = static_cast<int>(rows.size());
        if (options.orientation() == 1) std::swap(across, up);
        // 20 layout units per module: a 16 × 16 symbol gives a base size of 320 × 320, and
        // applySizeFactor is then called with the object's own factor.
        o.baseWidth = across * 20;
        o.baseHeight = up * 20;
        applySizeFactor(o, o.sizeFactor);
    } else {
        const barcode::BarWidthTable widths = barcode::barWidthTableFor(o.barcodeType, o.barcodeWidthFactor);
        for (const barcode::Bar& bar : barcode::barcodeBars(o, s.symbol.rows, widths))
            path.addRect(QRectF(bar.left * 10, bar.bottom * 10, bar.width * 10, bar.height * 10));
        const QRectF box = path.boundingRect();
        // The extent is measured along the bars' run: the box height for vertical codes, otherwise
        // its width.
        o.extentWidth = static_cast<std::int32_t>(std::lround(o.barcodeVertical ? box.height() : box.width()));
        o.charHeight = o.barcodeHeight * 10;
    }
    return path;
}

}  // namespace

std::string shownText(const LayoutObject& object) {
    switch (object.kind) {
        case kKindFixedText:
        case kKindImportedText: return object.text;
        case kKindTextFileLine: {
            // readFixedLine fills the text of its argument, so a copy is read because the object
            // is const. An empty line falls back to a label such as "parts.txt (3)".
            LayoutObject copy = object;
            readFixedLine(copy);
            if (!copy.text.empty()) return copy.text;
            return object.sourceDescription + " (" + std::to_string(object.lineFirst) + ")";
        }
        case kKindDateTime: return expandDateFormat(object.text);
        case kKindCounter: return counterText(object);
        case kKindYearCounter: {
            SequentialNumber number = readSequentialNumber();
            // Shows 0 when no sequential number can be read.
            return yearCounterText(number ? number.value : 0);
        }
        // Problems go to the silent notifier, so painting never opens a message box.
        case kKindContinuousText: return readTextFileLine(object.sourceFile, object.lineFirst, object.tableColumn, silent);
        case kKindShift: return currentShiftSymbol();
        default: return {};
    }
}

CTAMBRIXView::CTAMBRIXView(CTAMBRIXDoc& doc, QWidget* parent) : QWidget(parent), doc_(doc) {
    // Strong focus lets the view receive the arrow, Delete and keypad keys handled in
    // keyPressEvent.
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

QSizeF CTAMBRIXView::plateSize(const CTAMBRIXDoc& doc) { return {doc.plateWidth, doc.plateHeight}; }

QSize CTAMBRIXView::sizeHint() const {
    // The plate at zoom plus a margin on each side. A 1000 × 500 plate at zoom 0.5 gives 700 ×
    // 450, or 450 × 700 when the view is turned.
    QSizeF plate = plateSize(doc_) * doc_.zoom;
    const QSize size(static_cast<int>(plate.width()) + 2 * kMarginPixels,
                     static_cast<int>(plate.height()) + 2 * kMarginPixels);
    return doc_.rotateView ? size.transposed() : size;
}

QTransform CTAMBRIXView::displayRotation() const {
    if (!doc_.rotateView) return {};
    // Clockwise: (x, y) → (H − y, x) with H the unturned drawing's height.
    const double height = plateSize(doc_).height() * doc_.zoom + 2 * kMarginPixels;
    // The matrix maps (x, y) to (−y + H, x): with H = 450, the point (100, 50) goes to (400, 100).
    return QTransform(0, 1, -1, 0, height, 0);
}

QPoint CTAMBRIXView::unrotated(QPointF widgetPoint) const {
    // The inverse turn, rounded to whole pixels, gives the space in which screen boxes and the
    // band are kept.
    return displayRotation().inverted().map(widgetPoint).toPoint();
}

QPointF CTAMBRIXView::toScreen(double layoutX, double layoutY) const {
    const LayoutPoint p = layoutToScreen(doc_, layoutX, layoutY);
    return {p.x, p.y};
}

QPointF CTAMBRIXView::toLayout(QPointF pixel) const {
    const LayoutPoint p = screenToLayout(doc_, pixel.x(), pixel.y());
    return {p.x, p.y};
}

QTransform CTAMBRIXView::layoutToPixels() const {
    // Layout units to pixels: the plate's top-left corner at the margin, Y upwards.
    QTransform t;
    // pixel x = margin + (x − viewOriginX)·zoom and pixel y = margin + (plateHeight + viewOriginY
    // − y)·zoom. With plate height 500, zoom 1 and zero origins, layout (0, 0) lands at (100, 600)
    // and (0, 500) at (100, 100).
    t.translate(kMarginPixels - doc_.viewOriginX * doc_.zoom,
                kMarginPixels + (doc_.plateHeight + doc_.viewOriginY) * doc_.zoom);
    t.scale(doc_.zoom, -doc_.zoom);
    return t;
}

void CTAMBRIXView::askForStandardFont() {
    // Without a chooseFont callback the path stays empty and only the message is given. fontAsked_
    // stays set either way, so the question is not repeated.
    const QString path =
        chooseFont ? chooseFont(QString::fromStdString(messageText(kMsgChooseStandardFont)), "Font(*.sgf)") : QString();
    if (path.isEmpty() || !fontCache().open(path.toStdString())) {
        doc_.notifier().message(kMsgCannotOpenFont);
        return;
    }
    chosenFont_ = path.toStdString();
    update();
}

QPen CTAMBRIXView::penFor(int number) const {
    const LayoutObject& o = doc_.object(number);
    // Later checks override earlier ones: a selected or current object is always green, and a
    // protected stop point is grey rather than red.
    QPen pen(Qt::black, 1);
    if (o.doNotMark) pen.setColor(QColor(100, 100, 104));
    if (o.kind >= 11 && o.kind <= 99) pen.setColor(QColor(0, 0, 128));
    if (o.kind == kKindStopPoint) pen.setColor(QColor(255, 0, 0));
    if (o.protection != kUnprotected) pen.setColor(QColor(160, 160, 164));
    if (o.selected || number == doc_.currentObject) pen.setColor(QColor(0, 128, 0));
    return pen;
}

void CTAMBRIXView::drawObject(QPainter& painter, int number) {
    LayoutObject& o = doc_.object(number);
    PathSink sink;
    // The font is looked up in order: the object's own font, then the standard font the user
    // chose, then a question to the user.
    if (isTextLike(o.kind)) {
        const std::string text = shownText(o);
        if (text.empty()) return;
        auto font = openObjectFont(o, fontCache());
        if (!font && !chosenFont_.empty()) font = fontCache().open(chosenFont_);
        if (!font) {
            // No dialog inside a paint: the question comes right after the drawing.
            if (!fontAsked_) {
                fontAsked_ = true;
                // A zero-delay timer runs the dialog once control is back in the event loop, after
                // this paint has finished.
                QTimer::singleShot(0, this, &CTAMBRIXView::askForStandardFont);
            }
            return;
        }
        if (o.direction == kDirectionCircular) traceCircularText(*font, o, text, sink);
        else traceText(*font, o, text, doc_.mirrorWriting != 0, sink);
    } else if (o.kind == kKindGraphic) {
        std::string plot;
        // The graphic is written to plot text in memory and its PU, PD and PA records are replayed
        // into the sink; other records are ignored.
        if (!output::writeGraphicToPlotFile(o, plot, false, silent)) return;
        for (const plot::PlotRecord& r : plot::readPlotText(plot).records) {
            if (r.tag == plot::PlotTag::PU) sink.penUp();
            else if (r.tag == plot::PlotTag::PD) sink.penDown();
            else if (r.tag == plot::PlotTag::PA) sink.moveTo(r.x, r.y);
        }
    } else if (o.kind == kKindDataMatrix || o.kind == kKindBarcode) {
        // The symbol is filled with the pen's colour and returns early, since it bypasses the
        // stroke sink.
        QPainterPath symbol = symbolPath(doc_, number);
        if (symbol.isEmpty()) {
            // No symbol (a text the type refuses, nothing to compose): its frame, crossed out, so
            // that it can still be found, selected and edited.
            const double size = std::max(50.0, o.charHeight);
            symbol.addRect(QRectF(o.x, o.y, size, size));
            symbol.moveTo(o.x, o.y);
            symbol.lineTo(o.x + size, o.y + size);
        }
        const QTransform toPixels = layoutToPixels();
        const QPen pen = penFor(number);
        painter.setPen(pen);
        painter.setBrush(pen.color());
        painter.drawPath(toPixels.map(symbol));
        painter.setBrush(Qt::NoBrush);
        // The box in unturned pixels, widened by 2 on each side, becomes the hit box used for
        // clicks, drags and the tracker frame.
        const QRect box = toPixels.mapRect(symbol.boundingRect()).toAlignedRect().adjusted(-2, -2, 2, 2);
        o.screenBoxes[0] = {box.left(), box.top(), box.right(), box.bottom()};
        return;
    } else if (o.kind == kKindStopPoint) {
        // The sink takes plot units, hence ×4. charHeight 60 gives arms of 30 either side of the
        // point, and anything below 20 gives arms of 10.
        const double half = std::max(10.0, o.charHeight / 2);
        sink.moveTo((o.x - half) * 4, o.y * 4);
        sink.penDown();
        sink.moveTo((o.x + half) * 4, o.y * 4);
        sink.penUp();
        sink.moveTo(o.x * 4, (o.y - half) * 4);
        sink.penDown();
        sink.moveTo(o.x * 4, (o.y + half) * 4);
    } else {
        // Other kinds draw nothing and keep the screen box they had.
        return;
    }

    const QTransform toPixels = layoutToPixels();
    painter.setPen(penFor(number));
    painter.drawPath(toPixels.map(sink.path));

    const QRect box = toPixels.mapRect(sink.box()).toAlignedRect().adjusted(-2, -2, 2, 2);
    o.screenBoxes[0] = {box.left(), box.top(), box.right(), box.bottom()};
    // The width is measured along the writing direction: the box height for vertical texts,
    // otherwise its width. Circular texts keep their stored extent.
    if (isTextLike(o.kind) && o.direction != kDirectionCircular)
        o.extentWidth = static_cast<std::int32_t>(std::lround(
            (o.direction == kDirectionVerticalBottomUp || o.direction == kDirectionVerticalTopDown) ? sink.box().height()
                                                                                                   : sink.box().width()));
}

void CTAMBRIXView::drawBackgroundGraphic(QPainter& painter) {
    // The background is drawn like a graphic object of its own, in a dotted blue pen.
    LayoutObject background;
    background.kind = kKindGraphic;
    background.graphicFile = doc_.backgroundGraphicFile;
    background.x = background.centreX = doc_.backgroundX;
    background.y = background.centreY = doc_.backgroundY;
    background.direction = doc_.backgroundDirection;
    background.sizeFactor = doc_.backgroundSizeFactor;
    std::string plot;
    if (!output::writeGraphicToPlotFile(background, plot, false, silent)) return;
    PathSink sink;
    for (const plot::PlotRecord& r : plot::readPlotText(plot).records) {
        if (r.tag == plot::PlotTag::PU) sink.penUp();
        else if (r.tag == plot::PlotTag::PD) sink.penDown();
        else if (r.tag == plot::PlotTag::PA) sink.moveTo(r.x, r.y);
    }
    painter.setPen(QPen(QColor(0, 0, 164), 1, Qt::DotLine));
    painter.drawPath(layoutToPixels().map(sink.path));
}

void CTAMBRIXView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLayout(painter);
    // paintLayout restores the painter, so the turn is applied again here for the drag frame,
    // which is kept in unturned pixels.
    painter.setTransform(displayRotation(), true);
    if (dragged_ && !dragFrame_.isNull()) {
        painter.setPen(QPen(QColor(0, 128, 0), 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(dragFrame_);
    }
    if (!drawnOnce_) {
        drawnOnce_ = true;
        // After the paint, so the operator sees the layout while the machine is looked for.
        QTimer::singleShot(0, this, [this] { emit firstDrawn(); });
    }
}

void CTAMBRIXView::paintLayout(QPainter& painter) {
    painter.save();
    painter.setTransform(displayRotation(), true);
    paintUnturned(painter);
    painter.restore();
}

void CTAMBRIXView::paintUnturned(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    // Both document flags are cleared on every paint.
    doc_.loaded = doc_.savedOnce = false;
    const double zoom = doc_.zoom;
    const QSizeF plate = plateSize(doc_);
    const QRectF plateRect(kMarginPixels, kMarginPixels, plate.width() * zoom, plate.height() * zoom);
    painter.fillRect(plateRect, QColor(192, 192, 192));

    // Scale figures every 10 mm along the top and left edges.
    QFont scaleFont = font();
    scaleFont.setPixelSize(20);
    scaleFont.setWeight(QFont::Normal);
    painter.setFont(scaleFont);
    painter.setPen(Qt::black);
    // At zoom 0.4, 10 mm would be only 40 pixels apart, too close for labels 20 pixels high, so
    // the step becomes 50 mm.
    const int stepMm = zoom < 0.5 ? 50 : 10;
    // The loop bound is in layout units: mm·10 per figure.
    for (int mm = 0; mm * 10 <= plate.width(); mm += stepMm) {
        double x = kMarginPixels + mm * 10 * zoom;
        painter.drawLine(QPointF(x, kMarginPixels - 6), QPointF(x, kMarginPixels));
        painter.drawText(QPointF(x - 10, kMarginPixels - 10), QString::asprintf("%.0f", double(mm)));
    }
    for (int mm = 0; mm * 10 <= plate.height(); mm += stepMm) {
        // The figures count up from the plate's bottom edge, matching Y upwards.
        double y = kMarginPixels + (plate.height() - mm * 10) * zoom;
        painter.drawLine(QPointF(kMarginPixels - 6, y), QPointF(kMarginPixels, y));
        painter.drawText(QRectF(0, y - 12, kMarginPixels - 10, 24), Qt::AlignRight | Qt::AlignVCenter,
                         QString::asprintf("%.0f", double(mm)));
    }

    if (doc_.showBackgroundGraphic && doc_.backgroundPresent && !doc_.backgroundGraphicFile.empty())
        drawBackgroundGraphic(painter);
    // Objects are drawn in number order, so later ones lie on top. Drawing the current object
    // again puts it in front and refreshes its screen box last.
    for (int n = 1; n <= doc_.objectCount; ++n) drawObject(painter, n);
    if (doc_.currentObjectInForeground && doc_.current()) drawObject(painter, doc_.currentObject);

    // The tracker frame uses the screen box that was just stored during this paint.
    if (const LayoutObject* current = doc_.current()) {
        const ScreenBox& b = current->screenBoxes[0];
        // The tracker frame sits on whole pixels: crisp, not smoothed into the plate's grey.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)));
        painter.setRenderHint(QPainter::Antialiasing, true);
    }

    if (doc_.showSequence) {
        QFont numberFont = font();
        numberFont.setPixelSize(20);
        numberFont.setWeight(QFont::ExtraBold);
        painter.setFont(numberFont);
        // Each label's box is filled blue with its bottom-left corner at the object's origin, as
        // toScreen maps it.
        for (int n = 1; n <= doc_.objectCount; ++n) {
            const LayoutObject& o = doc_.object(n);
            const QPointF at = toScreen(o.x, o.y);
            const QString label = QString::asprintf("%u", static_cast<unsigned>(n));
            QRectF r = painter.fontMetrics().boundingRect(label).toRectF();
            r.moveBottomLeft(at);
            painter.fillRect(r, QColor(0, 0, 255));
            painter.setPen(QPen(QColor(255, 0, 0), 2));
            painter.drawText(r, Qt::AlignCenter, label);
        }
    }
}

void CTAMBRIXView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The rotation is undone so the point compares with screen boxes, which are kept in unturned
    // pixels.
    const QPoint p = unrotated(event->position());
    pressedAt_ = p;
    dragFrame_ = {};
    // Hit test in inscription order: the first object whose hit box holds the point.
    if (const int n = hitTest(doc_, p.x(), p.y())) {
        doc_.currentObject = n;
        doc_.selectOnlyCurrent();
        // A nonzero dragged_ marks a drag in progress; the frame starts as the object's hit box.
        dragged_ = n;
        const ScreenBox& b = doc_.object(n).screenBoxes[0];
        dragFrame_ = QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom));
        doc_.selectionChanged();
        emit statusChanged();
        return;
    }
    dragged_ = 0;
    banding_ = true;
    // The band is created on first use as a child of the view and reused afterwards.
    if (!band_) band_ = new QRubberBand(QRubberBand::Rectangle, this);
    // The band is a real child widget, so its geometry goes back through the rotation into widget
    // coordinates.
    band_->setGeometry(displayRotation().mapRect(QRect(p, QSize())));
    band_->show();
}

void CTAMBRIXView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = unrotated(event->position());
    if (dragged_) {
        const ScreenBox& b = doc_.object(dragged_).screenBoxes[0];
        // The frame follows the cursor by its offset from the press, while the object itself stays
        // put until release.
        dragFrame_ = QRect(QPoint(b.left, b.top), QPoint(b.right, b.bottom)).translated(p - pressedAt_);
        update();
    } else if (banding_) {
        // band_ exists here, since banding_ is only set after it was created in the press handler.
        band_->setGeometry(displayRotation().mapRect(QRect(pressedAt_, p).normalized()));
    }
}

void CTAMBRIXView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const QPoint p = unrotated(event->position());
    if (dragged_) {
        const int n = dragged_;
        dragged_ = 0;
        dragFrame_ = {};
        const QPoint moved = p - pressedAt_;
        // Whole pixels to layout units; Y grows upwards on the plate.
        if (!moved.isNull()) dragObject(doc_, n, moved.x() / doc_.zoom, -moved.y() / doc_.zoom);
        update();
        emit statusChanged();
    } else if (banding_) {
        banding_ = false;
        band_->hide();
        const QRect r = QRect(pressedAt_, p).normalized();
        // The band is passed in unturned pixels, the same space as the screen boxes it is tested
        // against.
        selectInBand(doc_, {r.left(), r.top(), r.right(), r.bottom()});
        emit statusChanged();
    }
}

void CTAMBRIXView::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = unrotated(event->position());
    // Clearing any drag here means the release after a double click does not move the object.
    dragged_ = 0;
    // Every object under the point is edited in turn, as "Modify" would.
    for (int n = 1; n <= doc_.objectCount; ++n) {
        const ScreenBox& b = doc_.object(n).screenBoxes[0];
        // The bounds test is inclusive, and a Modify request is sent for each object under the
        // point, in number order.
        if (p.x() < b.left || p.x() > b.right || p.y() < b.top || p.y() > b.bottom) continue;
        doc_.currentObject = n;
        doc_.object(n).selected = 1;
        emit commandRequested(app::ID_MODIFY);
    }
}

void CTAMBRIXView::keyPressEvent(QKeyEvent* event) {
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
        // Delete is not handled here; it is passed on as a command.
        case Qt::Key_Delete: emit commandRequested(app::ID_DELETE); return;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const ArrowKey key = event->key() == Qt::Key_Left    ? ArrowKey::Left
                                 : event->key() == Qt::Key_Right ? ArrowKey::Right
                                 : event->key() == Qt::Key_Up    ? ArrowKey::Up
                                                                 : ArrowKey::Down;
            moveSelectionByKey(doc_, key);
            update();
            emit statusChanged();
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (doc_.hasObjects()) {
                doc_.selectOnlyCurrent();
                update();
                emit statusChanged();
            }
            return;
        case Qt::Key_Plus:
        case Qt::Key_Minus:
            // Only the keypad's plus and minus cycle through objects, and only without Ctrl; other
            // plus and minus keys go to QWidget.
            if (keypad && !control && doc_.hasObjects()) {
                if (event->key() == Qt::Key_Plus) doc_.selectNext();
                else doc_.selectPrevious();
                update();
                emit statusChanged();
                return;
            }
            break;
        default: break;
    }
    // Keys not handled above go to QWidget, so they still reach the parent.
    QWidget::keyPressEvent(event);
}

}  // namespace ferolin::view
