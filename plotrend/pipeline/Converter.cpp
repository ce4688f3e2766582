/*
 * Turns one layout of a loaded drawing into a device's output. convert picks the layout and builds
 * the palette in the colour mode, then render sets up the view, counts primitives in a pass with
 * no device to size the progress, and draws them in a second pass through PrimitiveSink, which
 * maps each point through ViewSetup to output coordinates. setUpView fits the chosen field (the
 * last saved view, the limits or the extents) to the page's aspect ratio and margins with one
 * scale on both axes. An optional stamp is added to the drawing as a block plus an insert in the
 * layout's block before drawing, and removeStamp takes it out again at the end of render and in
 * the destructor.
 */
#include "plotrend/db/DxfGroups.h"
#include "plotrend/pipeline/Converter.h"

#include "plotrend/api/Library.h"
#include "plotrend/api/PlotrendException.h"
#include "plotrend/db/Xref.h"
#include "support/AtomicFile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace plotrend::pipeline {

namespace {
// insertStamp adds nothing when a block of one of these names already exists, and adds the text
// style only when it is missing.
constexpr const char* kStampBlock = "stamp_892687643523875";
constexpr const char* kStampXrefBlock = "stamp_xref_348965948759872";
constexpr const char* kStampImageBlock = "stamp_image_9374984659843696";
constexpr const char* kStampTextStyle = "stamp_text_style_398450985630";

// Maps any count of turns to 0..3: -1 gives 3, 5 gives 1.
int quarter(int turns) { return ((turns % 4) + 4) % 4; }

// Rotation of a point by whole quarter turns clockwise (the page turns clockwise with the
// plot rotation, so the picture on it does too).
Point2 turn(double x, double y, int turns)
{
    switch (quarter(turns)) {
    // One clockwise quarter turn: (1, 0) becomes (0, -1).
    case 1: return {y, -x};
    case 2: return {-x, -y};
    case 3: return {-y, x};
    default: return {x, y};
    }
}

// The view a layout was last saved with: model space shows its "*ACTIVE" viewport, a paper
// layout its overall paper-space viewport; otherwise the limits.
void ownField(const db::Database& drawing, const db::Layout& layout, double& cx, double& cy, double& w, double& h)
{
    // Model space uses the header limits, a paper layout its own.
    const bool model = drawing.isModelLayout(layout);
    const db::Vec3 limMin = model ? drawing.header.limMin : layout.limMin;
    const db::Vec3 limMax = model ? drawing.header.limMax : layout.limMax;
    cx = (limMin.x + limMax.x) / 2;
    cy = (limMin.y + limMax.y) / 2;
    w = limMax.x - limMin.x;
    h = limMax.y - limMin.y;
    if (model) {
        for (const db::ViewportRecord& vp : drawing.viewports)
            if (db::upperCase(vp.name) == "*ACTIVE" && vp.viewHeight > 0) {
                cx = vp.viewCenter.x;
                cy = vp.viewCenter.y;
                h = vp.viewHeight;
                w = vp.viewHeight * vp.aspectRatio;
                break;
            }
    } else if (const db::Block* block = drawing.findBlock(layout.blockName)) {
        for (const db::Entity& e : block->entities)
            if (auto* vp = std::get_if<db::ViewportData>(&e.data); vp && vp->id == 1 && vp->height > 0) {
                cx = vp->center.x;
                cy = vp->center.y;
                w = vp->width;
                h = vp->height;
                break;
            }
    }
    // A zero, negative or NaN size falls back to a 1 by 1 field, keeping later divisions finite.
    if (!(w > 0) || !(h > 0))
        w = h = 1;
}

// Breaks the layout into device primitives; without a device it only counts them.
class PrimitiveSink final : public db::GeometrySink {
public:
    // Keeps references only: the drawing, view and plot style table must outlive the sink.
    PrimitiveSink(const db::Database& drawing, const ViewSetup& view, Device* device,
                  const std::optional<PlotStyleTable>& plotStyle)
        : drawing_(drawing), view_(view), device_(device), plotStyle_(plotStyle)
    {
    }

    // One per polyline and one per polygon ring, in both passes alike.
    long long count = 0;

    void polyline(const db::Appearance& look, const std::vector<db::Vec3>& points, bool closed) override
    {
        if (device_) {
            toDevice(points);
            // A closed polyline gets its first point appended unless it already ends there.
            if (closed && points_.size() >= 2) {
                const Point2 first = points_.front(), last = points_.back();
                if (first.x != last.x || first.y != last.y)
                    points_.push_back(first);
            }
            device_->polyline(pen(look), points_);
        }
        step();
    }

    void polygon(const db::Appearance& look, const std::vector<std::vector<db::Vec3>>& rings) override
    {
        if (device_) {
            rings_.clear();
            for (const auto& ring : rings) {
                toDevice(ring);
                rings_.push_back(points_);
            }
            device_->area(pen(look), rings_);
        }
        // One step per ring, matching what the counting pass adds to count.
        for (std::size_t i = 0; i < rings.size(); ++i)
            step();
    }

private:
    void step()
    {
        ++count;
        // Progress and the abort poll run only in the drawing pass, once per primitive.
        if (device_) {
            api::ProgressTracker& progress = api::state().progress;
            ++progress.current;
            progress.compute();
            api::pollAbort();
        }
    }

    void toDevice(const std::vector<db::Vec3>& points)
    {
        points_.clear();
        points_.reserve(points.size());
        for (const db::Vec3& p : points)
            points_.push_back(view_.toDevice(p));
    }

    PenSource pen(const db::Appearance& look)
    {
        PenSource pen;
        pen.colorIndex = look.color;
        pen.trueColor = look.trueColor;
        pen.linetype = look.linetype;
        // A negative weight means none was given and becomes 25.
        pen.lineWeight = look.lineWeight >= 0 ? look.lineWeight : 25;  // the default line weight, 0.25 mm
        pen.background = look.background;
        if (plotStyle_) {
            // The plot style table is looked up by the pen's colour index.
            const PlotStyle& style = plotStyle_->byColor[static_cast<std::size_t>(pen.colorIndex)];
            // Without a weight in the style, the object weight in hundredths is converted: 25
            // becomes 0.25.
            pen.plotStyleWeight = style.lineWeight >= 0 ? style.lineWeight : pen.lineWeight / 100.0;
            pen.endStyle = style.endStyle;
        }
        return pen;
    }

    const db::Database& drawing_;
    const ViewSetup& view_;
    Device* device_;
    const std::optional<PlotStyleTable>& plotStyle_;
    std::vector<Point2> points_;
    std::vector<std::vector<Point2>> rings_;
};

db::SimplifyOptions simplifyOptions(const ViewSetup& view, db::TextRenderer* fonts)
{
    db::SimplifyOptions options;
    // chords within half a device unit of the curve
    options.chordTolerance = std::max(view.unitsPerPixel * 0.5, 1e-9);
    options.applyLinetypes = true;
    options.text = fonts;
    // a plot leaves out the layers switched off, frozen or not to be plotted
    options.skipOffLayers = true;
    options.skipNonPlotLayers = true;
    return options;
}

}  // namespace

// Each quarter turn moves each margin one side clockwise: (left 1, top 2, right 3, bottom 4)
// becomes (4, 1, 2, 3).
void rotateMargins(int& left, int& top, int& right, int& bottom, int quarterTurns)
{
    for (int i = 0; i < quarter(quarterTurns); ++i) {
        const int l = left, t = top, r = right, b = bottom;
        left = b;
        top = l;
        right = t;
        bottom = r;
    }
}

Point2 ViewSetup::toEye(db::Vec3 world) const { return turn(world.x, world.y, roll); }

Point2 ViewSetup::toDevice(db::Vec3 world) const
{
    const Point2 eye = toEye(world);
    // u and v run from 0 to 1 across the field; a point at the field's centre lands at the
    // rectangle's centre.
    const double u = (eye.x - (centerX - fieldWidth / 2)) / fieldWidth;
    const double v = (eye.y - (centerY - fieldHeight / 2)) / fieldHeight;
    return {rect.x0 + u * (rect.x1 - rect.x0), rect.y0 + v * (rect.y1 - rect.y0)};
}

ViewSetup Converter::setUpView(const db::Database& drawing, const db::Layout& layout, db::TextRenderer* fonts,
                               PLOTREND_PARAMS& p, bool yDown)
{
    ViewSetup view;
    const bool model = drawing.isModelLayout(layout);
    // a paper layout is plotted with its own rotation
    view.roll = quarter(p.rotation + (model ? 0 : layout.plot.rotation));
    double cx = 0, cy = 0, fw = 1, fh = 1;
    ownField(drawing, layout, cx, cy, fw, fh);
    {
        // The field's centre is turned with the picture, and an odd turn swaps its width and
        // height.
        const Point2 c = turn(cx, cy, view.roll);
        cx = c.x;
        cy = c.y;
        if (quarter(view.roll) % 2 == 1)
            std::swap(fw, fh);
    }
    // The extents' four corners are turned and boxed, with 1% added on each axis; an empty box
    // keeps the field.
    auto zoomToExtents = [&] {
        const db::Box box = db::layoutExtents(drawing, layout, fonts);
        if (box.empty())
            return;  // nothing to zoom to: the view keeps its own field
        db::Box eye;
        for (double x : {box.min.x, box.max.x})
            for (double y : {box.min.y, box.max.y}) {
                const Point2 e = turn(x, y, view.roll);
                eye.add(db::Vec3{e.x, e.y, 0});
            }
        cx = (eye.min.x + eye.max.x) / 2;
        cy = (eye.min.y + eye.max.y) / 2;
        fw = eye.width() * 1.01;
        fh = eye.height() * 1.01;
        view.zoomed = true;
    };
    try {
        // Limits with zero width or height fall back to the extents; ZOOM_LASTSAVED keeps the
        // layout's own field, and every other mode zooms to the extents.
        if (p.zoommode == ZOOM_LIMITS) {
            const db::Vec3 lo = model ? drawing.header.limMin : layout.limMin;
            const db::Vec3 hi = model ? drawing.header.limMax : layout.limMax;
            if (hi.x - lo.x != 0 && hi.y - lo.y != 0) {
                const Point2 a = turn(lo.x, lo.y, view.roll), b = turn(hi.x, hi.y, view.roll);
                cx = (a.x + b.x) / 2;
                cy = (a.y + b.y) / 2;
                fw = std::fabs(b.x - a.x);
                fh = std::fabs(b.y - a.y);
                view.zoomed = true;
            } else {
                zoomToExtents();
            }
        } else if (p.zoommode != ZOOM_LASTSAVED) {
            zoomToExtents();
        }
    } catch (const std::exception&) {
        // a view that cannot be set up stays as it was
    }
    if (p.autoFitOrientation) {
        // Swaps the page's width and height when the printable area and the field differ in
        // orientation.
        const double printable = double(p.width - p.marginLeft - p.marginRight) - double(p.height - p.marginTop - p.marginBottom);
        const double field = fw - fh;
        if ((printable > 0 && field < 0) || (printable < 0 && field > 0))
            std::swap(p.width, p.height);
    }
    // The field takes the page's aspect ratio; the margins widen it around the drawing.
    // A degenerate field (a drawing that is one straight line) keeps a tiny extent so that the
    // arithmetic stays finite.
    fw = std::max(fw, 1e-9);
    fh = std::max(fh, 1e-9);
    const double pw = std::max(p.width, 1), ph = std::max(p.height, 1);
    bool widthKept = true;
    // E.g. a 200 by 100 page and a 10 by 10 field: 2 > 1 widens the field to 20 by 10, and the
    // height sets the scale.
    if (pw / ph > fw / fh) {
        fw = fh * pw / ph;
        widthKept = false;
    }
    if (ph / pw > fh / fw)
        fh = fw * ph / pw;
    const double printableWidth = std::max(pw - p.marginLeft - p.marginRight, 1.0);
    const double printableHeight = std::max(ph - p.marginTop - p.marginBottom, 1.0);
    // Drawing units per page unit, taken from the axis the aspect ratio left untouched.
    const double scale = widthKept ? fw / printableWidth : fh / printableHeight;
    int left = std::max(p.marginLeft, 0), top = std::max(p.marginTop, 0);
    int right = std::max(p.marginRight, 0), bottom = std::max(p.marginBottom, 0);
    // Margins are turned with the page rotation alone, not with a layout's own rotation.
    rotateMargins(left, top, right, bottom, p.rotation);
    fw += (left + right) * scale;
    fh += (top + bottom) * scale;
    // A right margin larger than the left moves the centre right, so the drawing shifts left on
    // the page.
    cx += (right - left) * scale / 2;
    cy += (top - bottom) * scale / 2;
    // One scale on both axes, so that nothing is distorted; the page is centred on the field.
    const double uniform = std::max(fw / pw, fh / ph);
    view.centerX = cx;
    view.centerY = cy;
    view.fieldWidth = uniform * pw;
    view.fieldHeight = uniform * ph;
    view.unitsPerPixel = uniform;
    view.pageWidth = p.width;
    view.pageHeight = p.height;
    view.marginLeft = left;
    view.marginTop = top;
    view.marginRight = right;
    view.marginBottom = bottom;
    // With yDown, y0 is the page height and y1 is 0, flipping the vertical axis.
    view.rect = yDown ? OutputRect{0, double(p.height), double(p.width), 0}
                      : OutputRect{0, 0, double(p.width), double(p.height)};
    return view;
}

Converter::Converter(db::Database& drawing, db::TextRenderer* fonts, std::string outputPath,
                     const PLOTREND_PARAMS& params, int layout)
    : drawing_(drawing), fonts_(fonts), output_(std::move(outputPath)), params_(params), layout_(layout)
{
    // An output path longer than 263 characters is rejected before anything is written.
    if (output_.size() > 263)
        throw PlotrendException(ERR_UNABLE_WRITE_TO_OUTPUT, output_);
}

Converter::~Converter() { removeStamp(); }

void Converter::setImageTags(const std::string (&tags)[4])
{
    for (int i = 0; i < 4; ++i)
        imageTags_[i] = tags[i];
}

void Converter::setStamp(const PLOTREND_STAMP& stamp)
{
    stamp_ = stamp;
    const char* texts[] = {stamp.m_pchText, stamp.m_pchTextFont, stamp.m_pchDxfdwgFile, stamp.m_pchImageFile};
    for (int i = 0; i < 4; ++i)
        stampStrings_[i] = texts[i] ? texts[i] : "";
}

const db::Layout& Converter::chooseLayout()
{
    // Any index below LAYOUT_CURRENT_ is rejected outright.
    if (layout_ < LAYOUT_CURRENT_)
        throw PlotrendException(ERR_CONVERSION_FAILED, "trying to convert not existing layout");
    const db::Layout* layout = api::layoutAt(layout_);
    if (!layout) {
        if (layout_ == LAYOUT_CURRENT_)
            throw db::DatabaseError("the drawing has no current layout");
        throw db::DatabaseError("layout index out of range");
    }
    // A paper layout ignores the caller's rotation; setUpView uses the layout's own.
    if (!drawing_.isModelLayout(*layout))
        params_.rotation = ROTATION_0;
    return *layout;
}

void Converter::convert()
{
    const db::Layout* chosen = nullptr;
    try {
        chosen = &chooseLayout();
    } catch (...) {
        // no output of an older conversion may pass for this one's
        std::error_code ignored;
        // Removes any file at the output path before rethrowing.
        std::filesystem::remove(output_, ignored);
        throw;
    }
    const db::Layout& layout = *chosen;
    std::unique_ptr<Device> device = createDevice();
    try {
        // palette and background, in the colour mode
        Rgb background{params_.bgcolor.r, params_.bgcolor.g, params_.bgcolor.b};
        Palette palette = standardPalette(background);
        // Greyscale turns the background and every palette entry into their grey.
        if (params_.colormode == COLORMODE_GRAYSCALE) {
            const auto g = static_cast<std::uint8_t>(greyOf(background));
            background = {g, g, g};
            for (Rgb& entry : palette) {
                const auto e = static_cast<std::uint8_t>(greyOf(entry));
                entry = {e, e, e};
            }
        }
        device->setPalette(palette, background);
        render(*device, layout);
        device->finish();
    } catch (...) {
        // Removes the part file and any existing output before rethrowing.
        device->discard();
        throw;
    }
    // A status left by the conversion removes the output even though finish already renamed it
    // into place.
    if (api::state().status != 0) {
        std::error_code ignored;
        std::filesystem::remove(output_, ignored);
        throw PlotrendException(api::state().status == ERR_ABORT ? ERR_ABORT : ERR_CONVERSION_FAILED);
    }
    api::ProgressTracker& progress = api::state().progress;
    // Advances to the next page and wraps: with 3 pages 0, 1, 2, then 0; a count of 0 counts as 1,
    // keeping the index at 0.
    progress.pageIndex = progress.pageIndex + 1 < std::max(progress.pageCount, 1) ? progress.pageIndex + 1 : 0;
}

void Converter::render(Device& device, const db::Layout& layout)
{
    api::ProgressTracker& progress = api::state().progress;
    progress.begin(PHASE_DIRECT_VECTORIZATION);
    // A status left from an abort in this drawing ends the conversion before any drawing.
    if (api::state().status == ERR_ABORT)
        throw PlotrendException(ERR_ABORT);

    view_ = setUpView(drawing_, layout, fonts_, params_, yDown());
    const db::Block* block = drawing_.findBlock(layout.blockName);

    // the counting pass: the same primitives, no output
    const std::optional<PlotStyleTable> none;
    {
        PrimitiveSink counter(drawing_, view_, nullptr, none);
        if (block)
            db::Simplifier(drawing_, counter, simplifyOptions(view_, fonts_)).block(*block, {});
        // The count is capped at the largest int.
        progress.total = static_cast<int>(std::min<long long>(counter.count, 0x7fffffff));
        progress.current = 0;
    }

    // line weights are shown only when a width mode asks for them
    drawing_.header.lwDisplay = params_.color2widthMode >= 1 && params_.color2widthMode <= 3 ? 1 : 0;

    device.setProperties(params_);
    device.setOutputRect(view_.rect);
    device.begin();

    insertStamp(layout);
    // A plot style table is read only in width mode 3 with a non-empty path; a path that does not
    // exist leaves plotStyle_ as it was.
    if (params_.color2widthMode == 3 && params_.plotStyleFilePath && *params_.plotStyleFilePath) {
        const std::string path = params_.plotStyleFilePath;
        std::error_code ec;
        if (std::filesystem::exists(path, ec)) {
            std::string bytes;
            if (!ferolin::readWholeFile(path, bytes))
                throw PlotrendException(ERR_UNABLE_TO_OPEN_INPUT_FILE, path);
            try {
                plotStyle_ = parsePlotStyleTable(bytes);
            } catch (const std::runtime_error& e) {
                // A parse failure becomes ERR_INTERNAL naming the file.
                throw PlotrendException(ERR_INTERNAL, path, e.what());
            }
        }
    }
    // Looked up again after insertStamp, which may have added to drawing_.blocks.
    block = drawing_.findBlock(layout.blockName);
    PrimitiveSink sink(drawing_, view_, &device, plotStyle_);
    db::SimplifyOptions options = simplifyOptions(view_, fonts_);
    // Wipeouts cover what lies under them only on devices that paint a background.
    options.wipeoutsCover = device.paintsBackground();
    if (block)
        db::Simplifier(drawing_, sink, options).block(*block, {});
    // Takes the stamp out on success; after a throw the destructor does it.
    removeStamp();
}

// ---- the stamp ----------------------------------------------------------------------------------

void Converter::insertStamp(const db::Layout& layout)
{
    if (stamp_.m_nEnableStamp == STAMP_ENABLE_NONE)
        return;
    db::Block* target = drawing_.findBlock(layout.blockName);
    if (!target)
        return;
    const db::Box extents = db::layoutExtents(drawing_, layout, fonts_);
    db::Block stampBlock;
    db::Entity content;
    content.layer = "0";
    switch (stamp_.m_nType) {
    case STAMP_TYPE_TEXT: {
        // An empty text leaves the drawing without a stamp.
        if (stampStrings_[0].empty())
            return;
        db::TextStyle style;
        style.name = kStampTextStyle;
        style.fontFile = stampStrings_[1].empty() ? "Arial" : stampStrings_[1];
        // stampStyle_ is set only when the style is added here, so removeStamp erases only a style
        // it added.
        if (!drawing_.findTextStyle(style.name)) {
            drawing_.textStyles.push_back(style);
            stampStyle_ = style.name;
        }
        db::TextData text;
        text.height = 10;
        static constexpr double kTurns[4] = {0, 90, 270, 180};
        // Index 0..3 picks 0, 90, 270 or 180 degrees; other values are clamped into 0..3 first.
        text.rotation = kTurns[std::clamp(stamp_.m_nTextRotation, 0, 3)];
        text.style = kStampTextStyle;
        text.value = stampStrings_[0];
        content.kind = db::EntityKind::Text;
        content.typeName = "TEXT";
        // the caller's colour has red in its low byte
        const auto c = static_cast<std::uint32_t>(stamp_.m_nTextColor);
        // Swaps the red and blue bytes: 0x0000FF becomes 0xFF0000.
        content.trueColor = static_cast<std::int32_t>(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF));
        content.data = text;
        stampBlock.name = kStampBlock;
        stampBlock.entities.push_back(content);
        break;
    }
    case STAMP_TYPE_DXFDWG:
        if (stampStrings_[2].empty())
            return;
        stampBlock.name = kStampXrefBlock;
        stampBlock.flags = 4;
        stampBlock.xrefPath = stampStrings_[2];
        break;
    case STAMP_TYPE_IMAGE: {
        if (stampStrings_[3].empty())
            return;
        db::ImageData image;
        image.fileName = stampStrings_[3];
        // 100 by 100 pixels of 0.1 units each make a 10 by 10 image.
        image.pixelsU = image.pixelsV = 100;
        image.uVector = {0.1, 0, 0};
        image.vVector = {0, 0.1, 0};
        content.kind = db::EntityKind::Image;
        content.typeName = "IMAGE";
        content.data = image;
        stampBlock.name = kStampImageBlock;
        stampBlock.entities.push_back(content);
        break;
    }
    default:
        return;
    }
    // A block of the same name already in the drawing leaves everything unchanged, stampBlock_
    // included.
    if (drawing_.findBlock(stampBlock.name))
        return;
    const std::string blockName = stampBlock.name;
    // Blocks are keyed by upper-case name, as removeStamp's erase expects.
    drawing_.blocks[db::upperCase(blockName)] = std::move(stampBlock);
    stampBlock_ = blockName;
    if (stamp_.m_nType == STAMP_TYPE_DXFDWG) {
        db::ReadOptions options;
        // Resolving external references is what loads the stamp drawing into its block.
        db::resolveXrefs(drawing_, api::state().host, options);
    }
    // placed at the chosen corner (or the centre) of the drawing, moved by the caller's offsets
    db::Vec3 at{0, 0, 0};
    if (!extents.empty()) {
        // Corner positions choose the x and y edges of the extents; empty extents keep the origin.
        const bool right = stamp_.m_nPosition == STAMP_POSITION_TOPRIGHT || stamp_.m_nPosition == STAMP_POSITION_BOTTOMRIGHT;
        const bool top = stamp_.m_nPosition == STAMP_POSITION_TOPLEFT || stamp_.m_nPosition == STAMP_POSITION_TOPRIGHT;
        at.x = right ? extents.max.x : extents.min.x;
        at.y = top ? extents.max.y : extents.min.y;
        // The centre overrides the corner chosen above.
        if (stamp_.m_nPosition == STAMP_POSITION_CENTER)
            at = {(extents.min.x + extents.max.x) / 2, (extents.min.y + extents.max.y) / 2, 0};
    }
    at.x += stamp_.m_nHorzPos;
    at.y += stamp_.m_nVertPos;
    db::Entity insert;
    insert.kind = db::EntityKind::Insert;
    insert.typeName = "INSERT";
    insert.layer = "0";
    db::InsertData data;
    data.blockName = blockName;
    data.insertion = at;
    insert.data = data;
    // Appended last, as removeStamp relies on when it pops the final insert.
    target->entities.push_back(insert);
    stampLayoutBlock_ = layout.blockName;
}

void Converter::removeStamp()
{
    // Nothing was inserted, or it has already been removed.
    if (stampBlock_.empty())
        return;
    if (db::Block* target = drawing_.findBlock(stampLayoutBlock_))
        if (!target->entities.empty() && target->entities.back().kind == db::EntityKind::Insert)
            target->entities.pop_back();
    drawing_.blocks.erase(db::upperCase(stampBlock_));
    if (!stampStyle_.empty())
        std::erase_if(drawing_.textStyles, [&](const db::TextStyle& s) { return s.name == stampStyle_; });
    stampBlock_.clear();
    stampStyle_.clear();
}

}  // namespace plotrend::pipeline
