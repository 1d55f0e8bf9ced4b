// Table placement (imageTableCreator) and the button grid (MyGridView).
#include <gtest/gtest.h>

#include <vector>

#include "app/globals.h"
#include "components/image_table_creator.h"
#include "components/my_grid_view.h"
#include "support/test_app.h"

using mmtest::TestApp;
namespace itc = mm::imageTableCreator;

namespace {
// The origin handed to the tables. positions() takes it off again, so the expected places read as
// offsets from the middle of the first row.
constexpr double X = 512;
constexpr double Y = -100;

struct Pos {
    double x, y;
};

std::vector<Pos> positions(const engine::Group& g) {
    std::vector<Pos> out;
    for (auto& c : g.children()) out.push_back({c->x - X, c->y - Y});
    return out;
}

void expectPositions(const std::vector<Pos>& got, const std::vector<Pos>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].x, want[i].x) << what << ": x of object " << i + 1;
        EXPECT_DOUBLE_EQ(got[i].y, want[i].y) << what << ": y of object " << i + 1;
    }
}

// All rectangles start at 7, 7, so one that new2 fails to place shows up as a wrong position.
std::shared_ptr<engine::Group> groupOfRects(int n) {
    auto g = engine::newGroup();
    for (int i = 0; i < n; ++i) engine::newRect(g.get(), 7, 7, 20, 20);
    return g;
}
}  // namespace

TEST(TableLayout, RowsAreCentredOnTheGivenX) {
    TestApp app;
    struct Case {
        const char* what;
        bool pictures;  // create (pictures) or new2 (existing children)
        int n, columns;
        double pitch;
        std::vector<Pos> want;  // relative to (X, Y)
    } cases[] = {
        {"card row of five", false, 5, 5, 200, {{-400, 0}, {-200, 0}, {0, 0}, {200, 0}, {400, 0}}},
        {"tray of four", false, 4, 4, 250, {{-375, 0}, {-125, 0}, {125, 0}, {375, 0}}},
        {"fewer than a row", false, 3, 4, 200, {{-200, 0}, {0, 0}, {200, 0}}},
        {"single picture", true, 1, 8, 150, {{0, 0}}},
        {"thirteen in eight columns",
         true,
         13,
         8,
         150,
         {{-525, 0},
          {-375, 0},
          {-225, 0},
          {-75, 0},
          {75, 0},
          {225, 0},
          {375, 0},
          {525, 0},
          // the short row takes its places in the order i mod 5: 4, 0, 1, 2, 3
          {300, 150},
          {-300, 150},
          {-150, 150},
          {0, 150},
          {150, 150}}},
        {"short last row of new2 keeps child order",
         false,
         6,
         4,
         100,
         {{-150, 0}, {-50, 0}, {50, 0}, {150, 0}, {-50, 100}, {50, 100}}},
    };
    // A row of k places starts at -(k - 1) * pitch / 2: eight at 150 start at -525, five at -300.
    // In the short row i counts from 1, so the ninth picture has 9 mod 5 = 4 and stands at -300 +
    // 4 * 150 = 300. new2 instead fills its short row from left to right.
    for (auto& c : cases) {
        std::shared_ptr<engine::Group> g;
        if (c.pictures) {
            // Without a group, create makes one and returns it.
            g = itc::create(nullptr, "images/heart.png", X, 30, 27, c.n, c.columns, c.pitch, c.pitch, Y);
        } else {
            g = groupOfRects(c.n);
            // new2 moves children that exist already and returns the group it was given, which g
            // goes on owning.
            EXPECT_EQ(&itc::new2(*g, c.n, X, c.columns, c.pitch, c.pitch, Y), g.get());
        }
        expectPositions(positions(*g), c.want, c.what);
    }
}

// A group passed in is filled and returned, not replaced, so the caller can go on using its own
// pointer.
TEST(TableLayout, PicturesAreMadeAtTheGivenSizeIntoTheGivenGroup) {
    TestApp app;
    auto grid = engine::newGroup();
    auto same = itc::create(grid, "images/heart.png", X, 33, 21, 3, 8, 150, 150, Y);
    EXPECT_EQ(same, grid);
    ASSERT_EQ(grid->numChildren(), 3);
    for (auto& c : grid->children()) {
        ASSERT_EQ(c->kind(), engine::Kind::Image);
        auto& img = static_cast<engine::Image&>(*c);
        EXPECT_EQ(img.file(), "images/heart.png");
        EXPECT_DOUBLE_EQ(img.width(), 33);
        EXPECT_DOUBLE_EQ(img.height(), 21);
    }
}

TEST(TableLayout, FortyFiveAnimalsMakeSixCentredRows) {
    TestApp app;
    auto g = itc::create(nullptr, "images/heart.png", X, 30, 27, 45, 8, 150, 150, Y);
    ASSERT_EQ(g->numChildren(), 45);
    // Keyed by the exact y. Two pictures of a row that differed even by rounding would make an
    // extra row and fail the count of six, which is five rows of 8 and one of 5.
    std::map<double, std::vector<double>> rows;
    for (auto& c : g->children()) rows[c->y - Y].push_back(c->x - X);
    ASSERT_EQ(rows.size(), 6u);
    int r = 0;
    for (auto& [dy, xs] : rows) {
        EXPECT_DOUBLE_EQ(dy, 150.0 * r) << "row " << r + 1;
        EXPECT_EQ(xs.size(), r < 5 ? 8u : 5u) << "row " << r + 1;
        double sum = 0;
        for (double x : xs) sum += x;
        EXPECT_NEAR(sum, 0, 1e-9) << "row " << r + 1 << " is not centred";
        // create does not fill a short row from left to right, so the places are sorted before the
        // gaps are measured.
        std::sort(xs.begin(), xs.end());
        for (size_t i = 1; i < xs.size(); ++i) EXPECT_DOUBLE_EQ(xs[i] - xs[i - 1], 150);
        ++r;
    }
}

TEST(TableLayout, New2NeverReachesPastTheChildren) {
    TestApp app;
    auto g = groupOfRects(2);
    itc::new2(*g, 4, X, 4, 250, 250, Y);  // asks for four places, holds two
    // The row is centred for the four places asked for, not for the two children, so these take
    // the first two places and the right half stays empty. Passing the true number, as in "fewer
    // than a row" above, centres what is there.
    expectPositions(positions(*g), {{-375, 0}, {-125, 0}}, "two of four");
    auto empty = engine::newGroup();
    itc::new2(*empty, 0, X, 0, 250, 250, Y);  // no columns, no children: nothing to do
    EXPECT_EQ(empty->numChildren(), 0);
}

namespace {
// Makes records that differ only in size, with one scale for both axes.
std::vector<mm::ImageParam> records(const std::vector<std::pair<double, double>>& sizes, double scale = 1) {
    std::vector<mm::ImageParam> out;
    for (auto [w, h] : sizes) out.emplace_back("images/heart.png", w, h, scale, scale);
    return out;
}
}  // namespace

TEST(GridView, FourteenRecordsInTwelveColumnsWrapAfterTheTwelfth) {
    TestApp app;
    // Widths differ so that the cursor's step shows which element it was taken from.
    std::vector<std::pair<double, double>> sizes;
    for (int i = 1; i <= 14; ++i) sizes.push_back({20.0 + i, 10.0 + i});
    const double sx = -50, sy = 30, gx = 5, gy = 3, scale = 0.5;
    auto g = mm::MyGridView::create(nullptr, sx, sy, records(sizes, scale), 12, gx, gy);
    ASSERT_EQ(g->numChildren(), 14);
    double x = sx;
    for (int i = 0; i < 12; ++i) {
        auto& b = g->child(i);
        EXPECT_DOUBLE_EQ(b->x, x) << "button " << i + 1;
        EXPECT_DOUBLE_EQ(b->y, sy) << "button " << i + 1;
        // The step comes from the width of the button just placed, after scaling, plus the gap: 21
        // * 0.5 + 5 = 15.5 puts the second button at -34.5.
        x += sizes[size_t(i)].first * scale + gx;
    }
    // The twelfth record is 22 high, which gives 30 + 22 * 0.5 + 3 = 44.
    double secondRow = sy + sizes[11].second * scale + gy;  // the row's last element decides
    EXPECT_DOUBLE_EQ(g->child(12)->x, sx);
    EXPECT_DOUBLE_EQ(g->child(12)->y, secondRow);
    // The cursor goes back to sx and then steps by the thirteenth width: -50 + 33 * 0.5 + 5 =
    // -28.5.
    EXPECT_DOUBLE_EQ(g->child(13)->x, sx + sizes[12].first * scale + gx);
    EXPECT_DOUBLE_EQ(g->child(13)->y, secondRow);
}

TEST(GridView, ButtonsCarryTheirRecordAndNumber) {
    TestApp app;
    auto g = engine::newGroup();
    // The two scales of the first record differ, so a mix-up of x and y would show. The second
    // record leaves them at their defaults.
    std::vector<mm::ImageParam> recs{{"images/heart.png", 40, 20, 0.5, 0.25}, {"images/heart2.png", 60, 30}};
    auto same = mm::MyGridView::create(g, 0, 0, recs, 5, 0, 0, {}, false);
    EXPECT_EQ(same, g);
    ASSERT_EQ(g->numChildren(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(g->child(i)->kind(), engine::Kind::Button);
        auto& b = static_cast<engine::Button&>(*g->child(i));
        const auto& r = recs[size_t(i)];
        EXPECT_EQ(b.fields.id, i + 1);
        EXPECT_EQ(b.options().defaultFile, r.filename);
        EXPECT_TRUE(b.options().overFile.empty());
        // Width and height are the record's own. The scale is kept apart in xScale and yScale and
        // not multiplied in.
        EXPECT_DOUBLE_EQ(b.width(), r.width);
        EXPECT_DOUBLE_EQ(b.height(), r.height);
        EXPECT_DOUBLE_EQ(b.xScale, r.xScale);
        EXPECT_DOUBLE_EQ(b.yScale, r.yScale);
        EXPECT_FALSE(b.isVisible);
    }
    // Without a visibility the buttons keep the default: shown.
    auto shown = mm::MyGridView::create(nullptr, 0, 0, recs, 5, 0, 0);
    EXPECT_TRUE(shown->child(0)->isVisible);
}

TEST(GridView, AnchorDecidesWhetherTheCursorIsTheCentreOrTheLeftEdge) {
    TestApp app;
    auto& stage = app.rt().stage();
    // Unequal widths: with anchor 0 the gap is exactly gx whatever the widths.
    auto recs = records({{100, 40}, {50, 40}, {80, 40}}, 0.5);
    struct Case {
        double anchor;
        std::vector<double> lefts;  // stage x of each button's left edge
    } cases[] = {
        {0.0, {0, 60, 95}},      // 50 wide + 10, 25 wide + 10
        {0.5, {-25, 47.5, 75}},  // centres at 0, 60, 95
    };
    for (auto& c : cases) {
        // The anchor does not change the cursor, which stands at 0, 60 and 95 in both cases. With
        // 0.5 each button reaches half its width to the left of it: 0 - 25, 60 - 12.5 and 95 - 20.
        auto g = mm::MyGridView::create(nullptr, 0, 0, recs, 5, 10, 0, {}, std::nullopt, c.anchor);
        stage.insert(g);
        for (size_t i = 0; i < c.lefts.size(); ++i) {
            auto b = g->child(int(i))->stageBounds();
            EXPECT_NEAR(b.xMin, c.lefts[i], 1e-9) << "anchor " << c.anchor << " button " << i + 1;
            EXPECT_NEAR(b.width(), recs[i].width * 0.5, 1e-9);
        }
        // Takes the grid off the stage before the next case puts its own in the same place.
        g->removeSelf();
    }
}

TEST(GridView, ReleaseRunsTheActionOnlyWhenOneWasGiven) {
    TestApp app;
    auto& stage = app.rt().stage();
    auto recs = records({{100, 100}, {100, 100}});
    std::vector<int> released;
    auto withAction = mm::MyGridView::create(nullptr, 200, 600, recs, 5, 20, 0, [&](engine::TouchEvent& e) {
        // A release without a target or an id is recorded as -1, so it would fail the comparison
        // and not pass unnoticed.
        released.push_back(e.target ? e.target->fields.id.value_or(-1) : -1);
    });
    auto without = mm::MyGridView::create(nullptr, 200, 400, recs, 5, 20, 0);
    stage.insert(withAction);
    stage.insert(without);
    auto before = app.state();
    // The buttons are 100 wide with a gap of 20, which puts the second centre at 200 + 120 = 320.
    app.tap(320, 600);  // the second button of the first grid
    EXPECT_EQ(released, std::vector<int>{2});
    // The second grid's buttons do get the touches: pressed while held, released after.
    for (int i = 0; i < 2; ++i) {
        const double x = 200 + 120 * i;
        auto& button = static_cast<engine::Button&>(*without->child(i));
        app.cmd("touch began " + std::to_string(x) + " 400");
        // Shows that the touch reaches the button. Without this, a grid that ignored touches
        // altogether would pass the checks below too.
        EXPECT_TRUE(button.pressed()) << "button " << i + 1;
        app.cmd("touch ended " + std::to_string(x) + " 400");
        EXPECT_FALSE(button.pressed()) << "button " << i + 1;
    }
    app.tap(200, 400);
    app.tap(320, 400);
    // Still the single entry from the first grid: the releases on the second grid ran no action of
    // the first.
    EXPECT_EQ(released, std::vector<int>{2});
    auto after = app.state();
    EXPECT_EQ(after["scene"], before["scene"]);
    EXPECT_TRUE(app.sounds().empty());
    EXPECT_FALSE(static_cast<engine::Button&>(*without->child(0)).pressed());
}
