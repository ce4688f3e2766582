#include "ferolin/output/PlotPreview.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <memory>

#include "support/AtomicFile.h"

namespace ferolin {
namespace {

// "x,y" with optional blanks; false when the numbers are missing or not numbers.
bool readPair(std::string_view args, double& x, double& y) {
    auto skipBlanks = [&](std::string_view& s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
            s.remove_prefix(1);
    };
    auto number = [&](std::string_view& s, double& value) {
        skipBlanks(s);
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
        // Plot coordinates are 32-bit integers; anything beyond is no coordinate.
        if (ec != std::errc() || !(std::fabs(value) <= 2147483647.0))
            return false;
        s.remove_prefix(static_cast<std::size_t>(end - s.data()));
        skipBlanks(s);
        return true;
    };
    if (!number(args, x))
        return false;
    if (args.empty() || args.front() != ',')
        return false;
    args.remove_prefix(1);
    return number(args, y);
}

struct Bounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    bool any = false;
    void add(const PlotPoint& p) {
        if (!any) {
            minX = maxX = p.x, minY = maxY = p.y, any = true;
            return;
        }
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
};

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

void draw(cairo_t* cr, const PlotDrawing& drawing, const PreviewOptions& options, double scale,
          double lineWidth) {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    auto path = [&](const std::vector<PlotPoint>& points) {
        cairo_move_to(cr, points.front().x, points.front().y);
        for (const PlotPoint& p : points) cairo_line_to(cr, p.x, p.y);
    };
    if (options.travel) {
        cairo_set_source_rgb(cr, 0.55, 0.72, 1.0);
        cairo_set_line_width(cr, lineWidth * 0.5 / scale);
        const double dash = 4 * lineWidth / scale;
        cairo_set_dash(cr, &dash, 1, 0);
        for (const auto& t : drawing.travel)
            if (t.size() > 1)
                path(t), cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
    }
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, options.strokesWithPen ? std::max(options.penDiameter, lineWidth / scale) : lineWidth / scale);
    for (const auto& s : drawing.strokes) {
        if (s.size() == 1) {  // a dot: the pen went down and up in one place, as big as the pen
            const double radius = std::max(options.penDiameter / 2, 1.2 * lineWidth / scale);
            cairo_new_sub_path(cr);
            cairo_arc(cr, s[0].x, s[0].y, radius, 0, 2 * M_PI);
            cairo_fill(cr);
        } else if (!s.empty()) {
            path(s);
            cairo_stroke(cr);
        }
    }
    cairo_set_source_rgb(cr, 0.85, 0.1, 0.1);
    const double arm = 4 * lineWidth / scale;
    for (const PlotPoint& p : drawing.stopPoints) {
        cairo_move_to(cr, p.x - arm, p.y - arm), cairo_line_to(cr, p.x + arm, p.y + arm);
        cairo_move_to(cr, p.x - arm, p.y + arm), cairo_line_to(cr, p.x + arm, p.y - arm);
        cairo_stroke(cr);
    }
}

}  // namespace

PlotDrawing readPlotDrawing(std::string_view plot) {
    PlotDrawing drawing;
    PlotPoint at;
    bool known = false, penDown = false;
    bool strokeOpen = false;  // the pen went down here and the stroke takes further points
    auto moveTo = [&](PlotPoint to) {
        if (penDown) {
            if (!strokeOpen) {
                drawing.strokes.push_back({});
                if (known)
                    drawing.strokes.back().push_back(at);
                strokeOpen = true;
            }
            drawing.strokes.back().push_back(to);
        } else if (known) {
            drawing.travel.push_back({at, to});
        }
        at = to;
        known = true;
    };
    while (!plot.empty()) {
        auto end = plot.find(';');
        std::string_view command = plot.substr(0, end);
        plot = end == std::string_view::npos ? std::string_view() : plot.substr(end + 1);
        while (!command.empty() && std::isspace(static_cast<unsigned char>(command.front())))
            command.remove_prefix(1);
        if (command.size() < 2)
            continue;
        std::string tag{static_cast<char>(std::toupper(static_cast<unsigned char>(command[0]))),
                        static_cast<char>(std::toupper(static_cast<unsigned char>(command[1])))};
        std::string_view args = command.substr(2);
        double x = 0, y = 0;
        if (tag == "PU") {
            penDown = false;
            strokeOpen = false;
        } else if (tag == "PD") {
            if (!penDown) {
                penDown = true;
                // A dot until the pen moves; drawn as a stroke of one point.
                if (known) {
                    drawing.strokes.push_back({at});
                    strokeOpen = true;
                }
            }
        } else if (tag == "PA" && readPair(args, x, y)) {
            moveTo({x, y});
        } else if (tag == "PR" && readPair(args, x, y)) {
            moveTo({at.x + x, at.y + y});
        } else if (tag == "PW" && readPair(args, x, y)) {
            drawing.stopPoints.push_back({x, y});
        }
    }
    return drawing;
}

bool writePlotPreview(const PlotDrawing& drawing, const std::filesystem::path& out,
                      const PreviewOptions& options, std::string& error) {
    std::string extension = out.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const bool svg = extension == ".svg";
    if (!svg && extension != ".png") {
        error = "the picture must be a .png or .svg file: " + out.string();
        return false;
    }
    Bounds bounds;
    const double dotRadius = std::max(options.penDiameter / 2, 0.0);
    for (const auto& s : drawing.strokes)
        for (const PlotPoint& p : s) {
            bounds.add(p);
            if (s.size() == 1) {  // a dot reaches out by its radius
                bounds.add({p.x - dotRadius, p.y - dotRadius});
                bounds.add({p.x + dotRadius, p.y + dotRadius});
            }
        }
    for (const PlotPoint& p : drawing.stopPoints) bounds.add(p);
    if (options.travel)
        for (const auto& t : drawing.travel)
            for (const PlotPoint& p : t) bounds.add(p);
    if (!bounds.any)
        bounds.add({0, 0});
    if (options.margin > 0) {
        bounds.add({bounds.minX - options.margin, bounds.minY - options.margin});
        bounds.add({bounds.maxX + options.margin, bounds.maxY + options.margin});
    }

    const double longSide = std::clamp(options.longSide, 64, 20000);
    const double margin = 24;
    const double spanX = std::max(bounds.maxX - bounds.minX, 1.0);
    const double spanY = std::max(bounds.maxY - bounds.minY, 1.0);
    const double scale = (longSide - 2 * margin) / std::max(spanX, spanY);
    const int width = static_cast<int>(std::ceil(spanX * scale + 2 * margin));
    const int height = static_cast<int>(std::ceil(spanY * scale + 2 * margin));
    const double lineWidth = std::max(1.5, longSide / 600);

    std::string bytes;
    cairo_surface_t* surface =
        svg ? cairo_svg_surface_create_for_stream(appendToString, &bytes, width, height)
            : cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surfaceOwner(
        surface, cairo_surface_destroy);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        error =
            std::string("cannot draw: ") + cairo_status_to_string(cairo_surface_status(surface));
        return false;
    }
    {
        std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface), cairo_destroy);
        // Plot units to pixels, Y upwards.
        cairo_translate(cr.get(), margin - bounds.minX * scale,
                        height - margin + bounds.minY * scale);
        cairo_scale(cr.get(), scale, -scale);
        draw(cr.get(), drawing, options, scale, lineWidth);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
            error = std::string("cannot draw: ") + cairo_status_to_string(cairo_status(cr.get()));
            return false;
        }
    }
    cairo_status_t status = CAIRO_STATUS_SUCCESS;
    if (svg) {
        cairo_surface_finish(surface);
        status = cairo_surface_status(surface);
    } else {
        status = cairo_surface_write_to_png_stream(surface, appendToString, &bytes);
    }
    if (status != CAIRO_STATUS_SUCCESS) {
        error = std::string("cannot encode the picture: ") + cairo_status_to_string(status);
        return false;
    }
    if (auto written = writeFileAtomically(out, bytes); !written) {
        error = written.error;
        return false;
    }
    return true;
}

}  // namespace ferolin
