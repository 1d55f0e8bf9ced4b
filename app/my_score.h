// The level score: hearts earned and units solved without a mistake in the level being
// played. Shared by every mode, never stored, zero at every start of the app.
#pragma once

namespace mm {

struct MyScore {
    int levelMaxScore = 10;
    int levelCurrentScore = 0;
    int levelCurrentHeart = 0;
    void resetScore() {
        levelCurrentScore = 0;
        levelCurrentHeart = 0;
    }
};

extern MyScore myScore;

}  // namespace mm
