// The level score: hearts earned and units solved without a mistake in the level being
// played. Never stored, zero at every start of the app.
//
// The score belongs to the level it was earned in: a play scene claims it on entry with
// enterLevel(), and a score earned in another mode or level starts again from 0 there. Back
// in the same level (the back key, then the same tile; or the next visit), it goes on.
#pragma once
#include <string>

namespace mm {

struct MyScore {
    int levelMaxScore = 10;
    int levelCurrentScore = 0;
    int levelCurrentHeart = 0;
    // Where the score was earned: a mode identifier and a level; no mode while it is 0 and
    // belongs to no level yet.
    std::string mode;
    int level = 0;

    void resetScore() {
        levelCurrentScore = 0;
        levelCurrentHeart = 0;
        mode.clear();
        level = 0;
    }
    // A play scene of `mode` at `level` is entered: a score of any other level is dropped,
    // one that belongs to no level yet is taken over.
    void enterLevel(const std::string& playMode, int playLevel) {
        if (!mode.empty() && (mode != playMode || level != playLevel)) resetScore();
        mode = playMode;
        level = playLevel;
    }
};

extern MyScore myScore;

}  // namespace mm
