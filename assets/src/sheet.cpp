/*
 * Lays the catalog's pictures out on numbered contact sheets, each picture on a checkerboard with
 * its path and pixel size below. Planning comes first: one pass over the catalog gives every
 * picture a sheet, a row and a run of columns, and counts the rows each sheet uses. Only then are
 * the sheets painted and written, since a sheet's height depends on its final row count. Pictures
 * are either drawn afresh or read from an existing asset tree.
 */
#include "sheet.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "catalog.h"
#include "draw.h"
#include "png_encode.h"
#include "runner.h"

namespace assetgen {

namespace fs = std::filesystem;

namespace {

constexpr int kColumns = 8;
constexpr int kCellW = 220;
constexpr int kBox = 200;  // picture area height
constexpr int kLabelH = 38;
constexpr int kRowsPerSheet = 6;
constexpr int kMargin = 12;
// Keeps tiny pictures from being blown up to fill the cell: one of 40 by 40 is shown at 120 by
// 120, not 200 by 200.
constexpr double kMaxUpscale = 3.0;

// Pictures are grouped by what they are for, each group starting on a fresh sheet.
std::string groupOf(const std::string& path) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (path.rfind("images/numbers2/", 0) == 0) return "numbers";
    if (path.rfind("images/animals/", 0) == 0) return "animals";
    if (path.rfind("images/balloons/", 0) == 0 || path.rfind("images/confetis/", 0) == 0 ||
        path.rfind("images/smilies/", 0) == 0) {
        return "celebration";
    }
    return "scene";
}

// Makes transparent areas visible. The clip trims squares that overhang: in a box 208 wide the
// 21st column loses its last 2 pixels.
void checkerboard(cairo_t* cr, double x, double y, double w, double h) {
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    const int sq = 10;
    for (int j = 0; j * sq < h; ++j) {
        for (int i = 0; i * sq < w; ++i) {
            const double v = (i + j) % 2 ? 0.80 : 0.93;
            cairo_set_source_rgb(cr, v, v, v);
            cairo_rectangle(cr, x + i * sq, y + j * sq, sq, sq);
            cairo_fill(cr);
        }
    }
    cairo_restore(cr);
}

void label(cairo_t* cr, const std::string& text, double x, double y, double width, double px) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* fd = pango_font_description_from_string("DejaVu Sans");
    // An absolute size is in device units, so the text does not grow or shrink with the font
    // resolution.
    pango_font_description_set_absolute_size(fd, px * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    // Cutting at the start keeps the end of a long path, the file name, readable.
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_START);
    pango_layout_set_text(layout, text.c_str(), -1);
    cairo_move_to(cr, x, y);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.15);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

// Points at the catalog's entry instead of copying it, so the entry has to outlive the painting.
struct Placed {
    const PictureEntry* entry;
    int column, row, span;
};

Surface loadOrDraw(const PictureEntry& e, const std::optional<fs::path>& fromDir) {
    if (!fromDir) return renderPicture(e);
    const fs::path file = *fromDir / e.path;
    Surface s(cairo_image_surface_create_from_png(file.c_str()));
    // cairo returns a surface in an error state, not null, when a file can't be read.
    if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("cannot read " + file.string());
    }
    return s;
}

void writeSheet(const fs::path& file, const std::vector<Placed>& items, int rows,
                const std::optional<fs::path>& fromDir) {
    const int w = kMargin * 2 + kColumns * kCellW;
    const int h = kMargin * 2 + rows * (kBox + kLabelH);
    Canvas c(w, h);
    cairo_t* cr = c.cr();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    for (const Placed& p : items) {
        // The 6 here and the 12 taken off the width leave a 12 pixel gap between neighbours; a
        // single column gives a box 208 wide.
        const double x = kMargin + p.column * kCellW + 6, y = kMargin + p.row * (kBox + kLabelH);
        const double boxW = p.span * kCellW - 12;
        checkerboard(cr, x, y, boxW, kBox);
        Surface pic = loadOrDraw(*p.entry, fromDir);
        const double pw = surfaceWidth(pic.get()), ph = surfaceHeight(pic.get());
        // The tightest limit wins, so the whole picture fits its box with its proportions kept.
        const double scale = std::min({boxW / pw, kBox / ph, kMaxUpscale});
        cairo_save(cr);
        cairo_translate(cr, x + (boxW - pw * scale) / 2, y + (kBox - ph * scale) / 2);
        cairo_scale(cr, scale, scale);
        cairo_set_source_surface(cr, pic.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
        cairo_paint(cr);
        cairo_restore(cr);
        const std::string size =
            std::to_string(static_cast<int>(pw)) + "x" + std::to_string(static_cast<int>(ph));
        label(cr, p.entry->path, x, y + kBox + 2, boxW, 13);
        label(cr, size, x, y + kBox + 19, boxW, 12);
    }
    const std::vector<std::uint8_t> bytes = encodePng(c.finish().get());
    FILE* f = std::fopen(file.c_str(), "wb");
    // A short write counts as a failure too.
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        if (f) std::fclose(f);
        throw std::runtime_error("cannot write " + file.string());
    }
    std::fclose(f);
}

}  // namespace

std::vector<fs::path> drawSheets(const fs::path& file, const std::optional<fs::path>& fromDir) {
    // Flow layout: wide pictures span several columns, so that each shows at a useful size.
    std::vector<std::vector<Placed>> sheets(1);
    std::vector<int> rowsUsed(1, 0);
    int column = 0, row = 0;
    std::string group;
    for (const PictureEntry& e : pictureCatalog()) {
        // Columns needed to show the picture at full box height, rounded: 1600 by 900 gives 1.6,
        // so 2. Very wide pictures stop at the full row, and tall ones still get one column.
        const int span = std::clamp(static_cast<int>(std::lround(double(e.width) / e.height * kBox / kCellW)),
                                    1, kColumns);
        const std::string g = groupOf(e.path);
        // Compares only with the previous entry, so a group stays together only if its entries are
        // adjacent in the catalog.
        if (!group.empty() && g != group && !sheets.back().empty()) {
            sheets.emplace_back();
            rowsUsed.push_back(0);
            column = row = 0;
        }
        group = g;
        // Wrapping comes before the row check below, because it may step past the sheet's last
        // row.
        if (column + span > kColumns) {
            column = 0;
            ++row;
        }
        if (row >= kRowsPerSheet) {
            sheets.emplace_back();
            rowsUsed.push_back(0);
            column = row = 0;
        }
        sheets.back().push_back({&e, column, row, span});
        // Lets a partly filled sheet be cut to the rows it uses.
        rowsUsed.back() = row + 1;
        column += span;
    }
    std::vector<fs::path> written;
    // The extension is replaced: out/all.png becomes out/all-1.png, out/all-2.png and so on.
    const std::string stem = (file.parent_path() / file.stem()).string();
    // An empty catalog still gives one sheet, blank and just the two margins high.
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const fs::path out = stem + "-" + std::to_string(i + 1) + ".png";
        writeSheet(out, sheets[i], rowsUsed[i], fromDir);
        written.push_back(out);
    }
    return written;
}

}  // namespace assetgen
