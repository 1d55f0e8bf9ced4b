// The flow shared by the two tap-to-answer scenes (counting and comparison): one exercise a
// visit, answered by tapping one of four numbers.
//
//   takeTap()        a tap counts only while taps are on; it turns them off
//   shown()          the visit's show "did": the history's time for the visit runs from here
//   answerCorrect()  the correct image (not for the tenth heart) and, once it has faded, the
//                    scene's own follow-up; then awardHeart, the visit's entry in the exercise
//                    history and a praise sound. Taps stay off.
//   answerWrong()    the exercise loses its point of level score and the tapped value is kept
//                    for the history; the answer's group shakes, the wrong image shows, the
//                    wrong sound plays, and taps are on again
//   releaseNext()    only the first release of the visit's next buttons counts: the click,
//                    and the change to the twin scene 500 ms later
//
// The scene keeps its own layout and says what moves; the flow keeps the visit's state.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/common.h"
#include "engine/anim/timers.h"
#include "engine/anim/tweens.h"
#include "engine/audio/audio.h"
#include "engine/display/display.h"
#include "engine/platform/guard.h"
#include "modes/level_completion.h"
#include "modes/play_frame.h"

namespace mm {

// What every tap mode's ModeInfo shares: a wrong tap costs the unit its point of level
// score, the chooser returns 5 s after the last heart, and one exercise makes a unit. The
// mode adds the rest, its smiley's scale among it.
ModeInfo tapModeInfo();

class TapFlow {
  public:
    static constexpr double SHAKE_DX = 10;
    static constexpr double SHAKE_MS = 120;
    static constexpr int SHAKE_TIMES = 3;
    static constexpr double RETURN_DELAY_MS = 5000;  // from the last heart to the chooser

    struct Parts {
        std::shared_ptr<engine::Group> overlay;  // where the feedback images go
        CompletionScene* completion = nullptr;   // holds hadMistake for awardHeart
        CorrectSounds* correctSounds = nullptr;
        engine::SoundHandle wrongSound;
        // A new feedback image takes the place of one still fading (comparison); otherwise
        // each stays until its own fade ends (counting).
        bool replaceFeedback = false;
        engine::Guard guard;  // the scene's
        // The visit's entry in the exercise history: the mode identifier, the level and the
        // count shown (the right answer). No mode, no entry.
        std::string mode;
        int level = 1;
        int count = 0;
    };

    TapFlow() = default;
    void setParts(Parts parts) { parts_ = std::move(parts); }

    bool tapsEnabled() const { return tapsEnabled_; }
    bool hadMistake() const { return parts_.completion && parts_.completion->hadMistake; }
    bool nextPressed() const { return nextPressed_; }
    // The feedback image shown last, while it is on screen.
    engine::ObjPtr feedbackImage() const { return feedback_.lock(); }

    // At the visit's show "did": the history's time for the visit is counted from here.
    void shown();
    // False (and nothing changes) while taps are off; otherwise turns them off.
    bool takeTap();
    // `afterFeedback` runs when the correct image has faded, and only then: not at all for
    // the tenth heart, nor once the scene has gone.
    UnitOutcome answerCorrect(std::function<void()> afterFeedback);
    void answerWrong(const engine::ObjPtr& shaken, int tapped);
    // True for the first release of the visit, which schedules the change to `twin`.
    bool releaseNext(const std::string& twin);

    // A next-exercise button sliding in from the left (slidingButton, in the overlay).
    engine::ObjPtr makeSlidingButton(const std::string& file, const std::string& pressedFile, double y,
                                     double scale, double toX, const std::string& name,
                                     std::function<void()> onRelease);

  private:
    engine::ObjPtr showFeedback(const std::string& file, std::function<void()> onFaded);
    void shake(const engine::ObjPtr& obj);

    Parts parts_;
    bool tapsEnabled_ = true;
    bool nextPressed_ = false;
    double shownAt_ = 0;
    std::vector<int> wrongTaps_;  // the visit's, in the order tapped
    engine::Handle<> feedback_;
    // The shake runs from the object's resting x: a shake during a shake starts over from
    // there instead of drifting the object sideways tap by tap.
    engine::Handle<> shaken_;
    engine::TweenHandle shake_;
    double shakeRestX_ = 0;
};

}  // namespace mm
