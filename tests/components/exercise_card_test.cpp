// Exercise cards: their children and fields, their layout, their moves and their end.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/constants.h"
#include "app/globals.h"
#include "component_test_util.h"
#include "components/exercise_creator.h"
#include "components/number_text.h"
#include "modes/addition/addition.h"
#include "modes/division/division.h"
#include "modes/multiplication/multiplication.h"
#include "modes/subtraction/subtraction.h"
#include "support/test_app.h"

using mmtest::TestApp;

namespace {
using mm::ExerciseCard;
namespace EC = mm::ExerciseCreator;

// One child of a card as the tests expect it. An empty id or value is not a wildcard: the
// optionals are compared as they are, so the child must then carry none.
struct Expected {
    std::string shows;  // picture file or text
    std::optional<int> id, value;
    double scale;  // images only
};

// The kind is checked before each cast, because the cast itself checks nothing. An object of
// another kind gives a text that matches no expected picture or number, so the comparison fails.
std::string shown(const engine::DisplayObject& o) {
    if (o.kind() == engine::Kind::Image) return static_cast<const engine::Image&>(o).file();
    if (o.kind() == engine::Kind::Text) return static_cast<const engine::Text&>(o).text();
    return "?kind";
}

void expectChildren(const ExerciseCard& card, const std::vector<Expected>& want, const std::string& what) {
    ASSERT_EQ(card.children().size(), want.size()) << what;
    const double first = -200.0 * double(want.size() - 1) / 2;
    for (size_t i = 0; i < want.size(); ++i) {
        const auto& c = *card.children()[i];
        EXPECT_EQ(shown(c), want[i].shows) << what << " child " << i + 1;
        EXPECT_EQ(c.fields.id, want[i].id) << what << " child " << i + 1;
        EXPECT_EQ(c.fields.value, want[i].value) << what << " child " << i + 1;
        EXPECT_DOUBLE_EQ(c.x, mm::centerX + first + 200.0 * double(i)) << what << " child " << i + 1;
        EXPECT_DOUBLE_EQ(c.y, -100) << what << " child " << i + 1;
        if (c.kind() == engine::Kind::Image) {
            EXPECT_DOUBLE_EQ(c.xScale, want[i].scale) << what << " child " << i + 1;
            EXPECT_DOUBLE_EQ(c.yScale, want[i].scale) << what << " child " << i + 1;
        } else {
            // Written in the number pictures' look: a ring around a light fill.
            auto& t = static_cast<const engine::Text&>(c);
            EXPECT_FALSE(t.embossed());
            EXPECT_EQ(t.font(), engine::FontKind::Bold);
            EXPECT_DOUBLE_EQ(t.size(), 150);
            EXPECT_GT(t.outlineWidth(), 0);
            // Two-digit numbers side by side give up a little for their rings to stay apart.
            EXPECT_GT(c.xScale, 0.9);
            EXPECT_LE(c.xScale, 1);
            EXPECT_DOUBLE_EQ(c.xScale, c.yScale);
        }
    }
    EXPECT_DOUBLE_EQ(card.group()->x, 0) << what;
    EXPECT_DOUBLE_EQ(card.group()->y, 0) << what;
}

const std::string N = "images/numbers2/";
}  // namespace

TEST(ExerciseCard, OperationCardsShowTheExerciseWithTheAnswerInTheLastChild) {
    TestApp app;
    auto card = EC::create({3, 4, 7}, mm::ADDITION);
    expectChildren(*card,
                   {{N + "3.png", 1, 3, 0.65},
                    {N + "addition.png", 2, std::nullopt, 0.5},
                    {N + "4.png", 3, 4, 0.65},
                    {N + "equal.png", 4, std::nullopt, 0.65},
                    {N + "questionmark.png", 5, 7, 0.65}},
                   "new 3 + 4");
    EXPECT_EQ(card->answerSlot(), card->children().back());
    EXPECT_EQ(card->getSize(), 100);

    // The slot keeps its dashed drop box in text too.
    auto text = EC::newText({12, 4, 3}, mm::DIVISION);
    expectChildren(*text,
                   {{"12", 1, 12, 1},
                    {"\xC3\xB7", 2, std::nullopt, 1},
                    {"4", 3, 4, 1},
                    {"=", 4, std::nullopt, 1},
                    {N + "questionmark.png", 5, 3, 0.65}},
                   "newText 12 / 4");
    // Not white on the sky: a light fill inside a dark ring.
    for (auto& c : text->children()) {
        if (c->kind() != engine::Kind::Text) continue;
        auto& t = static_cast<engine::Text&>(*c);
        EXPECT_LT(std::min({t.fill.r, t.fill.g, t.fill.b}), 1.0) << t.text();
        EXPECT_LT(t.outlineColor().r + t.outlineColor().g + t.outlineColor().b, 0.5) << t.text();
    }
    EXPECT_EQ(text->answerSlot(), text->children().back());
    EXPECT_EQ(text->getSize(), 150);
}

TEST(ExerciseCard, EachOperationShowsItsSign) {
    TestApp app;
    struct Case {
        std::string op, text;
    } cases[] = {{mm::ADDITION, "+"},
                 {mm::SUBTRACTION, "-"},
                 {mm::MULTIPLICATION, "\xC3\x97"},
                 {mm::DIVISION, "\xC3\xB7"}};
    for (auto& c : cases) {
        EXPECT_EQ(shown(*EC::create({6, 2, 0}, c.op)->children()[1]), N + c.op + ".png");
        EXPECT_EQ(shown(*EC::newText({6, 2, 0}, c.op)->children()[1]), c.text);
    }
}

TEST(ExerciseCard, MissingNumberCardsHideTheNumberAtTheGivenPosition) {
    TestApp app;
    std::vector<int> seq{15, 16, 17, 18};
    for (int pos = 1; pos <= 4; ++pos) {
        std::vector<Expected> images, texts;
        for (int i = 1; i <= 4; ++i) {
            bool hidden = i == pos;
            int v = seq[size_t(i - 1)];
            images.push_back(
                {hidden ? N + "questionmark.png" : N + std::to_string(v) + ".png", std::nullopt, v, 0.65});
            texts.push_back(
                {hidden ? N + "questionmark.png" : std::to_string(v), std::nullopt, v, hidden ? 0.65 : 1});
        }
        auto card = EC::createMissingNumbers(seq, pos);
        expectChildren(*card, images, "images, position " + std::to_string(pos));
        EXPECT_EQ(card->answerSlot(), card->children()[size_t(pos - 1)]);
        auto text = EC::createMissingNumbersText(seq, pos);
        expectChildren(*text, texts, "text, position " + std::to_string(pos));
        EXPECT_EQ(text->answerSlot(), text->children()[size_t(pos - 1)]);
    }
}

TEST(ExerciseCard, CardsComeDownOneAfterTheOtherAndRunTheirActionsOnArrival) {
    TestApp app;
    auto& rt = app.rt();
    auto first = EC::create({3, 4, 7}, mm::ADDITION);
    auto second = EC::newText({5, 2, 3}, mm::SUBTRACTION);
    rt.stage().insert(first->group());
    rt.stage().insert(second->group());
    double start = rt.now();
    // -1 marks an action that has not run. Should the second card never arrive, its time stays -1
    // and the check against 1000 fails.
    double firstAt = -1, secondAt = -1;
    first->moveDown([&] { firstAt = rt.now() - start; });
    second->moveDown2([&] { secondAt = rt.now() - start; });
    mmtest::runUntil(
        rt, [&] { return secondAt >= 0; }, 2000);
    const double frame = engine::Runtime::FRAME_MS;
    // Actions run on frames, so an arrival can be off by up to one frame. The first move takes
    // 500; the second card arrives 500 later, because moveDown2 waits before it moves.
    EXPECT_NEAR(firstAt, 500, frame);
    EXPECT_NEAR(secondAt, 1000, frame);
    EXPECT_DOUBLE_EQ(first->group()->y, mm::screenHeight / 2.6);
    EXPECT_DOUBLE_EQ(second->group()->y, mm::screenHeight / 1.6);
    // On the screen the rows stand at the card's place minus 100.
    EXPECT_NEAR(first->children()[0]->stagePosition().y, 768 / 2.6 - 100, 1e-9);
    // 768 / 1.6 is 480 for the group, and the row's own -100 makes it 380.
    EXPECT_NEAR(second->children()[4]->stagePosition().y, 380, 1e-9);

    first->moveUp();
    second->moveUpWithDelay(300);
    // One frame past 500 is enough for the move without a delay. The further 300 below makes up
    // for the second card's delay.
    rt.advance(500 + frame);
    EXPECT_DOUBLE_EQ(first->group()->y, -100);
    EXPECT_GT(second->group()->y, 0);  // still waiting for its delay to end
    rt.advance(300);
    EXPECT_DOUBLE_EQ(second->group()->y, -100);
    // The group's -100 and the row's -100 add up to -200, above the top of the screen.
    EXPECT_NEAR(second->children()[0]->stagePosition().y, -200, 1e-9);
}

TEST(ExerciseCard, TheLastMoveDecidesWhereTheCardEnds) {
    TestApp app;
    auto& rt = app.rt();
    auto card = EC::create({1, 1, 2}, mm::ADDITION);
    rt.stage().insert(card->group());
    bool arrivedDown = false;
    // moveDown2 is used because of its delay: at 200 the descent is pending but has not begun, so
    // moveUp has to call off a move that is still waiting.
    card->moveDown2([&] { arrivedDown = true; });
    rt.advance(200);
    card->moveUp();  // the scene changed its mind while the card waited for its delay
    // 1500 reaches well past 1000, when the descent would have arrived. Had it survived moveUp, it
    // would have pulled the card down again and run its action by now.
    rt.advance(1500);
    EXPECT_DOUBLE_EQ(card->group()->y, -100);
    EXPECT_FALSE(arrivedDown);
}

TEST(ExerciseCard, ShakeEndsWhereItStartedEvenWhenRepeated) {
    TestApp app;
    auto& rt = app.rt();
    auto card = EC::createMissingNumbersText({2, 4, 6, 8}, 3);
    rt.stage().insert(card->group());
    // A start other than 0 shows whether the shake returns to where the card was or just sets x to
    // 0.
    card->group()->x = 7;
    card->moveDown();
    // The shake starts while the card is still coming down. It works on x and the descent on y,
    // and neither may stop the other.
    card->moveOnWrongAnswer();
    double furthest = 7;
    mmtest::runUntil(
        rt,
        [&] {
            // The condition never becomes true, so the run lasts the full 200 and this serves to
            // sample x on the way.
            furthest = std::max(furthest, card->group()->x);
            return false;
        },
        200);
    // The start of 7 plus a shake of 10 gives the upper limit of 17. The lower limit is only 12
    // because a frame need not fall on the widest point.
    EXPECT_GT(furthest, 12);  // it did move, by up to 10
    EXPECT_LE(furthest, 17);
    // The repeat comes while x is displaced. If it took that x as its start, the card would end up
    // off its place, so the x from before the first shake has to be kept.
    card->moveOnWrongAnswer();  // a second wrong answer during the shake
    rt.advance(60);
    card->moveOnWrongAnswer();
    rt.advance(1000);
    EXPECT_DOUBLE_EQ(card->group()->x, 7);
    EXPECT_DOUBLE_EQ(card->group()->y, mm::screenHeight / 2.6);  // the shake leaves y alone
}

TEST(ExerciseCard, DestroyRemovesTheCardAtOnceAndNothingOfItFiresLater) {
    TestApp app;
    auto& rt = app.rt();
    // Both counts are taken before the first card exists, so that whatever the cards leave behind
    // shows up as a difference at the end.
    auto baseline = mmtest::running(rt);
    long liveBefore = engine::DisplayObject::liveCount();
    // One card from each of the four creators, since all of them must clean up in the same way.
    std::vector<std::shared_ptr<ExerciseCard>> cards{
        EC::create({3, 4, 7}, mm::ADDITION), EC::newText({30, 40, 70}, mm::ADDITION),
        EC::createMissingNumbers({1, 2, 3, 4}, 4), EC::createMissingNumbersText({1, 2, 3, 4}, 2)};
    int completions = 0;
    for (auto& c : cards) {
        rt.stage().insert(c->group());
        c->moveDown([&] { ++completions; });
        c->moveOnWrongAnswer();
    }
    // Destroyed by a timer that fires in the very frame the moves end.
    rt.timers().performWithDelay(500, [&](engine::TimerEvent&) {
        for (auto& c : cards) c->destroy();
    });
    rt.advance(600);
    // The moves last 500 and the timer fires after 500. No completions means that destroy came
    // first and silenced the moves that were about to end.
    EXPECT_EQ(completions, 0);
    for (auto& c : cards) {
        EXPECT_TRUE(c->group()->removed());
        EXPECT_EQ(c->group()->parent(), nullptr);
        EXPECT_EQ(rt.stage().indexOf(c->group().get()), -1);
        c->moveUp();  // moves of a destroyed card do nothing
    }
    // A move started by mistake above would outlast this single frame and so raise the count
    // compared below.
    rt.frame();
    EXPECT_EQ(mmtest::running(rt), baseline);
    // Drops the test's own references. Any object still alive after this is held by something
    // else, and the live count would stay above liveBefore.
    cards.clear();
    EXPECT_EQ(engine::DisplayObject::liveCount(), liveBefore);
}

TEST(ExerciseCard, ACardDroppedWithoutDestroyLeavesNothingThatFires) {
    TestApp app;
    auto& rt = app.rt();
    auto baseline = mmtest::running(rt);
    int completions = 0;
    auto card = EC::create({2, 2, 4}, mm::MULTIPLICATION);
    // Kept apart from the card, so that the group can still be examined after the card is gone.
    auto group = card->group();
    rt.stage().insert(group);
    card->moveDown([&] { ++completions; });
    card->moveOnWrongAnswer();
    rt.advance(100);
    // Lets go of the card 100 into a move of 500, with the descent and the shake both running. Its
    // end alone must stop them, without a call to destroy.
    card.reset();
    rt.advance(1000);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(mmtest::running(rt), baseline);
    EXPECT_FALSE(group->removed());  // the card itself stays with the view that holds it
}

TEST(ExerciseCard, ANumberThatWouldCrossTheScreensEdgeShrinksJustEnoughAndTheRestKeepsItsSize) {
    // A three-digit number in text at the row's ends reaches past a 4:3 screen: "114" at
    // size 150 is about 270 wide, at x 112 (the first operand) and 912 (the slot).
    struct Case {
        int w, h;
        bool crosses;  // 16:9 shows 170 more units each side
    } cases[] = {{1024, 768, true}, {1920, 1080, false}, {800, 600, true}};
    auto widthOf = [](const engine::DisplayObject& o) { return o.stageBounds().width(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        TestApp app(mmtest::screenOf(c.w, c.h));
        auto card = EC::newText({114, 14, 100}, mm::SUBTRACTION);
        const auto& kids = card->children();
        engine::Bounds first = kids[0]->stageBounds();
        EXPECT_GE(first.xMin, mm::screenLeft - 1e-9);
        if (c.crosses) {
            EXPECT_NEAR(first.xMin, mm::screenLeft, 1e-6) << "just enough: it touches the edge";
            EXPECT_LT(kids[0]->xScale, 1);
            EXPECT_DOUBLE_EQ(kids[0]->xScale, kids[0]->yScale) << "in proportion";
        } else {
            EXPECT_DOUBLE_EQ(kids[0]->xScale, 1);
        }
        EXPECT_DOUBLE_EQ(kids[0]->x, mm::centerX - 400) << "in its place";
        for (size_t i = 1; i < kids.size(); ++i)
            EXPECT_DOUBLE_EQ(kids[i]->xScale, kids[i]->kind() == engine::Kind::Image ? 0.65 : 1)
                << "child " << i + 1;

        // The answer put into the slot's place, at the right end.
        auto placed = mm::newNumberText(nullptr, "114", 0, 0, 150);
        double natural = widthOf(*placed);
        card->putInSlot(placed);
        EXPECT_EQ(placed->parent(), card->group().get());
        EXPECT_EQ(card->group()->children().back(), placed) << "in front of the card";
        EXPECT_DOUBLE_EQ(placed->x, mm::centerX + 400);
        engine::Bounds b = placed->stageBounds();
        EXPECT_LE(b.xMax, mm::screenRight + 1e-9);
        if (c.crosses) {
            EXPECT_NEAR(b.xMax, mm::screenRight, 1e-6);
            EXPECT_LT(widthOf(*placed), natural);
        } else {
            // Off the edge's way: only its ring beside the "=" takes a little room.
            EXPECT_LE(widthOf(*placed), natural);
            EXPECT_GT(widthOf(*placed), 0.9 * natural);
        }

        // What fits stays as it is: two digits at the ends, pictures, a run of two-digit
        // numbers, and a three-digit operand beside its narrow sign.
        auto small = mm::newNumberText(nullptr, "47", 0, 0, 150);
        auto twoDigits = EC::newText({98, 14, 84}, mm::SUBTRACTION);
        twoDigits->putInSlot(small);
        EXPECT_DOUBLE_EQ(small->xScale, 1);
        EXPECT_DOUBLE_EQ(twoDigits->children()[0]->xScale, 1);
        auto pictures = EC::create({67, 20, 47}, mm::SUBTRACTION);
        for (auto& k : pictures->children())
            EXPECT_DOUBLE_EQ(k->xScale, k == pictures->children()[1] ? 0.5 : 0.65);
        // A run of two-digit numbers in their rings: all alike, barely smaller.
        auto twoDigitRun = EC::createMissingNumbersText({95, 96, 97, 98}, 2);
        for (auto& k : twoDigitRun->children()) {
            if (k->kind() == engine::Kind::Image) continue;  // the slot
            EXPECT_DOUBLE_EQ(k->xScale, twoDigitRun->children()[0]->xScale);
            EXPECT_GT(k->xScale, 0.9);
        }
        auto wideDivisor = EC::newText({150, 150, 1}, mm::DIVISION);
        EXPECT_GT(wideDivisor->children()[2]->xScale, 0.9)
            << "150 between the narrow signs, its ring beside them";
    }
}

TEST(ExerciseCard, ThreeDigitNeighboursShareTheRoomInsteadOfRunningIntoEachOther) {
    // "145146147148": at size 150 a three-digit number is wider than the row's pitch of 200.
    for (auto [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TestApp app(mmtest::screenOf(w, h));
        auto run = EC::createMissingNumbersText({145, 146, 147, 148}, 2);
        const auto& kids = run->children();
        auto placed = mm::newNumberText(nullptr, "146", 0, 0, 150);
        run->putInSlot(placed);
        std::vector<engine::Bounds> row;
        for (size_t i = 0; i < 4; ++i) {
            const auto& k = i == 1 ? placed : kids[i];
            EXPECT_LT(k->xScale, 1) << "number " << i + 1;
            EXPECT_DOUBLE_EQ(k->xScale, k->yScale);
            EXPECT_DOUBLE_EQ(k->x, mm::centerX - 300 + 200.0 * double(i)) << "in its place";
            row.push_back(k->stageBounds());
        }
        for (size_t i = 1; i < 4; ++i) {
            // Just enough: 16 apart, the gap centred on the half-way mark between them.
            double halfWay = mm::centerX - 200 + 200.0 * double(i - 1);
            EXPECT_NEAR(row[i - 1].xMax, halfWay - 8, 1e-6) << "numbers " << i << " and " << i + 1;
            EXPECT_NEAR(row[i].xMin, halfWay + 8, 1e-6) << "numbers " << i << " and " << i + 1;
        }
        EXPECT_DOUBLE_EQ(kids[0]->xScale, placed->xScale) << "the filled-in number as big as the rest";
    }
}

TEST(ExerciseCard, PutInSlotDoesNothingOnceTheSlotIsGone) {
    TestApp app;
    auto card = EC::newText({4, 2, 2}, mm::DIVISION);
    card->answerSlot()->removeSelf();
    auto number = mm::newNumberText(nullptr, "2", 0, 0, 150);
    card->putInSlot(number);
    EXPECT_EQ(number->parent(), nullptr);
    EXPECT_EQ(card->children().size(), 4u);
}
