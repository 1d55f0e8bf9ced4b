/*
 * Holds the ordered list of animals and paints their colour glyphs with a dark rim. A glyph is
 * rendered once at the font's bitmap size into a small padded surface, and that surface is then
 * scaled into place, first as many faint offset silhouettes for the rim and finally as the picture
 * itself. A glyph that is missing or does not join into one image raises an exception, so no
 * broken picture is drawn. The position in the list is the picture's number, which ties the order
 * to the file names.
 */
#include "emoji.h"

#include <pango/pangocairo.h>

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "draw.h"

namespace assetgen {

namespace {

// The font has a single bitmap strike: at this size its glyphs are drawn 1:1, and every
// other size is a scaling of that bitmap we do ourselves, with a good filter.
constexpr double kNativeSize = 109;

}  // namespace

// Entry 0 is picture 1, so inserting or moving an entry renumbers the pictures after it. The
// catalog loops up to the size of this list, so an added entry also adds a file. The list is built
// on the first call and lives until the program ends, which keeps returned references valid.
const std::vector<Animal>& animals() {
    // Face glyphs where the font has them: they read best when small. One glyph per species.
    static const std::vector<Animal> list = {
        {"dog", "\U0001F436"},
        {"cat", "\U0001F431"},
        {"mouse", "\U0001F42D"},
        {"hamster", "\U0001F439"},
        {"rabbit", "\U0001F430"},
        {"fox", "\U0001F98A"},
        {"bear", "\U0001F43B"},
        {"panda", "\U0001F43C"},
        {"koala", "\U0001F428"},
        {"tiger", "\U0001F42F"},
        {"lion", "\U0001F981"},
        {"cow", "\U0001F42E"},
        {"pig", "\U0001F437"},
        {"frog", "\U0001F438"},
        {"monkey", "\U0001F435"},
        {"chicken", "\U0001F414"},
        {"penguin", "\U0001F427"},
        {"bird", "\U0001F426"},
        {"chick", "\U0001F424"},
        {"duck", "\U0001F986"},
        {"eagle", "\U0001F985"},
        {"owl", "\U0001F989"},
        {"wolf", "\U0001F43A"},
        {"boar", "\U0001F417"},
        {"horse", "\U0001F434"},
        {"unicorn", "\U0001F984"},
        {"bee", "\U0001F41D"},
        {"caterpillar", "\U0001F41B"},
        {"butterfly", "\U0001F98B"},
        {"snail", "\U0001F40C"},
        {"ladybird", "\U0001F41E"},
        {"ant", "\U0001F41C"},
        {"turtle", "\U0001F422"},
        {"snake", "\U0001F40D"},
        {"lizard", "\U0001F98E"},
        {"t-rex", "\U0001F996"},
        {"long-neck dinosaur", "\U0001F995"},
        {"octopus", "\U0001F419"},
        {"squid", "\U0001F991"},
        {"shrimp", "\U0001F990"},
        {"lobster", "\U0001F99E"},
        {"crab", "\U0001F980"},
        {"blowfish", "\U0001F421"},
        {"tropical fish", "\U0001F420"},
        {"fish", "\U0001F41F"},
        {"dolphin", "\U0001F42C"},
        {"whale", "\U0001F433"},
        {"shark", "\U0001F988"},
        {"crocodile", "\U0001F40A"},
        {"leopard", "\U0001F406"},
        {"zebra", "\U0001F993"},
        {"gorilla", "\U0001F98D"},
        {"orangutan", "\U0001F9A7"},
        {"elephant", "\U0001F418"},
        {"mammoth", "\U0001F9A3"},
        {"hippo", "\U0001F99B"},
        {"rhino", "\U0001F98F"},
        {"camel", "\U0001F42A"},
        {"bactrian camel", "\U0001F42B"},
        {"giraffe", "\U0001F992"},
        {"kangaroo", "\U0001F998"},
        {"bison", "\U0001F9AC"},
        {"water buffalo", "\U0001F403"},
        {"ox", "\U0001F402"},
        {"ram", "\U0001F40F"},
        {"sheep", "\U0001F411"},
        {"llama", "\U0001F999"},
        {"goat", "\U0001F410"},
        {"deer", "\U0001F98C"},
        {"poodle", "\U0001F429"},
        {"rat", "\U0001F400"},
        {"chipmunk", "\U0001F43F\uFE0F"},
        {"beaver", "\U0001F9AB"},
        {"hedgehog", "\U0001F994"},
        {"bat", "\U0001F987"},
        {"polar bear", "\U0001F43B\u200D\u2744\uFE0F"},
        {"sloth", "\U0001F9A5"},
        {"otter", "\U0001F9A6"},
        {"skunk", "\U0001F9A8"},
        {"badger", "\U0001F9A1"},
        {"turkey", "\U0001F983"},
        {"rooster", "\U0001F413"},
        {"dove", "\U0001F54A\uFE0F"},
        {"swan", "\U0001F9A2"},
        {"dodo", "\U0001F9A4"},
        {"flamingo", "\U0001F9A9"},
        {"peacock", "\U0001F99A"},
        {"parrot", "\U0001F99C"},
        {"seal", "\U0001F9AD"},
        {"dragon", "\U0001F409"},
        {"cricket", "\U0001F997"},
        {"beetle", "\U0001FAB2"},
        {"worm", "\U0001FAB1"},
        {"moose", "\U0001FACE"},
        {"donkey", "\U0001FACF"},
        {"goose", "\U0001FABF"},
        {"jellyfish", "\U0001FABC"},
        {"blackbird", "\U0001F426\u200D\u2B1B"},
        {"raccoon", "\U0001F99D"},
        {"black cat", "\U0001F408\u200D\u2B1B"},
    };
    return list;
}

// Size applies to the longer side of the ink, and the rim reaches beyond it by up to rim units on
// each side. Drawing happens inside save and restore pairs, so the caller's transform and source
// are unchanged afterwards. Throws std::runtime_error when the glyph cannot be used.
void paintEmoji(cairo_t* cr, const std::string& glyph, double cx, double cy, double size, double rim) {
    // Render once at the strike's own size into a scratch surface trimmed to the ink.
    Canvas probe(1, 1);
    PangoLayout* layout = pango_cairo_create_layout(probe.cr());
    PangoFontDescription* fd = pango_font_description_from_string("Noto Color Emoji");
    pango_font_description_set_absolute_size(fd, kNativeSize * PANGO_SCALE);
    pango_layout_set_font_description(layout, fd);
    pango_font_description_free(fd);
    pango_layout_set_text(layout, glyph.c_str(), -1);
    PangoRectangle ink, logical;
    // Whole pixel extents are needed because they set the size of the scratch canvas below.
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    const int unknown = pango_layout_get_unknown_glyphs_count(layout);
    // A sequence the font cannot join shows up as two glyphs side by side.
    if (unknown != 0 || ink.width <= 0 || ink.height <= 0 || ink.width > ink.height * 1.4) {
        // The layout is a plain reference-counted pointer, so it has to be released by hand before
        // the throw. The width test above refuses, for example, ink of 200 by 110, since 110 * 1.4
        // is 154.
        g_object_unref(layout);
        throw std::runtime_error("the emoji font has no single glyph for an animal (" + glyph + ")");
    }
    // Clear pixels around the ink let the scaling filter fade the edges out instead of cutting
    // them off.
    const int pad = 2;
    Canvas glyphCanvas(ink.width + 2 * pad, ink.height + 2 * pad);
    // Shifts the layout so that the ink's top left corner lands at (pad, pad), wherever the ink
    // starts within the layout.
    cairo_move_to(glyphCanvas.cr(), pad - ink.x, pad - ink.y);
    pango_cairo_show_layout(glyphCanvas.cr(), layout);
    g_object_unref(layout);
    Surface bitmap = glyphCanvas.finish();

    const double w = ink.width + 2 * pad, h = ink.height + 2 * pad;
    // The padding is left out of the scale, so the ink itself fills the size: ink of 100 by 71
    // fitted to 142 is scaled by 1.42 to about 142 by 101.
    const double scale = size / std::max(ink.width, ink.height);
    // Cairo applies these to the bitmap in reverse: its centre moves to the origin, it is scaled,
    // then moved to its place. The offset is thus in the caller's units, not scaled with the
    // glyph. Each call adds to the current transform, so it needs its own save and restore. Equal
    // padding on all sides makes the bitmap's centre the ink's centre.
    auto place = [&](double dx, double dy) {
        cairo_translate(cr, cx + dx, cy + dy);
        cairo_scale(cr, scale, scale);
        cairo_translate(cr, -w / 2, -h / 2);
    };
    if (rim > 0) {
        // A dilated silhouette behind the glyph: the soft dark outline of the house style.
        const int steps = 16;
        // Two rings, at half and at full rim distance, fill the band between glyph and outer edge:
        // a rim of 4 stamps at radii 2 and 4, every 22.5 degrees.
        for (int ring : {1, 2}) {
            for (int i = 0; i < steps; ++i) {
                const double a = i * 2 * std::numbers::pi / steps;
                const double r = rim * ring / 2.0;
                cairo_save(cr);
                place(std::cos(a) * r, std::sin(a) * r);
                // A single stamp is faint, and overlapping ones build up: two give 1 - 0.65 *
                // 0.65, about 0.58. The rim is therefore dense near the glyph and soft outside.
                setColor(cr, palette::outline, 0.35);
                // Uses only the bitmap's alpha, so the silhouette takes the outline colour and not
                // the glyph's own colours.
                cairo_mask_surface(cr, bitmap.get(), 0, 0);
                cairo_restore(cr);
            }
        }
    }
    cairo_save(cr);
    place(0, 0);
    cairo_set_source_surface(cr, bitmap.get(), 0, 0);
    // The filter belongs to the source pattern, which the line above has just created, so it
    // cannot be set earlier.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_paint(cr);
    cairo_restore(cr);
}

Surface drawAnimal(int index) {
    // Index 0 or one past the end makes at() throw std::out_of_range, as -1 turns into a huge
    // size_t.
    const Animal& a = animals().at(static_cast<size_t>(index - 1));
    Canvas c(160, 160);
    // The ink's 142 pixels plus a rim of 4 on both sides make 150, which leaves 5 clear pixels at
    // each edge of the canvas.
    paintEmoji(c.cr(), a.glyph, 80, 80, 142, 4);
    return c.finish();
}

}  // namespace assetgen
