#pragma once
// The layout window's view: the machine's plate at a 100-pixel margin, scaled by the document's
// zoom (one layout unit, 0.1 mm, is `zoom` pixels; Y grows upwards), with every object drawn as it
// will be marked: texts through their stroke fonts, graphics from their plot files, stop points.
// Drawing also keeps each object's first screen box (the hit box) and its width up to date.
// The mouse selects (click, rubber band), drags and edits (double click); the keys move, select
// and delete. What these do to the document is in layout/ViewEdits.h.
#include <QPointer>
#include <QWidget>
#include <filesystem>
#include <functional>

class QRubberBand;

namespace ferolin {
class CTAMBRIXDoc;
struct LayoutObject;
}

namespace ferolin::view {

// The text an object shows on screen (Windows-1252), by its kind; empty for objects without text.
std::string shownText(const LayoutObject& object);

class CTAMBRIXView : public QWidget {
    Q_OBJECT
public:
    explicit CTAMBRIXView(CTAMBRIXDoc& doc, QWidget* parent = nullptr);

    CTAMBRIXDoc& document() { return doc_; }
    QSize sizeHint() const override;
    // The whole plate at the current zoom: the scroll area scrolls rather than squeezes it.
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The plate's size in layout units (tenths of a millimetre).
    static QSizeF plateSize(const CTAMBRIXDoc& doc);
    // Layout units to view pixels and back (the scroll position is the scroll area's business).
    QPointF toScreen(double layoutX, double layoutY) const;
    QPointF toLayout(QPointF pixel) const;

    static constexpr int kMarginPixels = 100;

    // Asks for a file to open (caption, filter); empty when cancelled. When drawing finds no font
    // for a text, the view asks through it for the standard font (message 5026) once, after the
    // drawing; a cancel or a file that is no font gives 5016. Without it the view only says 5016.
    std::function<QString(const QString& caption, const QString& filter)> chooseFont;
    // The standard font the user chose when none was found; the view draws with it from then on.
    const std::filesystem::path& chosenStandardFont() const { return chosenFont_; }

    // Draws the whole layout (plate, background graphic, objects, frame, numbers) with `painter`,
    // as the window shows it; printing and the benchmark use it too.
    void paintLayout(QPainter& painter);

signals:
    // A key or a double click that the view turns into a command (Del → Delete, → Modify).
    void commandRequested(int commandId);
    // The document's objects or selection changed through the mouse or the keys.
    void statusChanged();
    // Once, after the view was drawn for the first time (the frame then looks for the controller).
    void firstDrawn();

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void paintUnturned(QPainter& painter);
    void drawObject(QPainter& painter, int number);
    void drawBackgroundGraphic(QPainter& painter);
    QPen penFor(int number) const;
    QTransform layoutToPixels() const;
    // "Rotate view": a quarter turn of the whole drawing; the mouse is turned back through it.
    QTransform displayRotation() const;
    QPoint unrotated(QPointF widgetPoint) const;
    void askForStandardFont();

    CTAMBRIXDoc& doc_;
    // A drag in progress: the object, where the button went down, the moved frame.
    int dragged_ = 0;
    QPoint pressedAt_;
    QRect dragFrame_;
    QRubberBand* band_ = nullptr;
    bool banding_ = false;
    bool drawnOnce_ = false;
    bool fontAsked_ = false;  // asked once per view: a cancel is not asked again at every repaint
    std::filesystem::path chosenFont_;
};

}  // namespace ferolin::view
