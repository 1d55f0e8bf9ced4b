// Every picture of the game, one function per family. Each returns a surface at the
// picture's natural size; the catalog decides where it goes.
#pragma once

#include <cstdint>
#include <vector>

#include "canvas.h"
#include "draw.h"

namespace assetgen {

enum class Mode { Counting, MissingNumber, Addition, Subtraction, Multiplication, Division };
enum class Sign { Plus, Minus, Times, Divide, Equal };
enum class Tint { Yellow, Green, Red };

// Scene furniture and the menu.
Surface drawBackground();
Surface drawSun();
// The program's icon, a square of `size` pixels (the same picture at every size), and
// the same drawn as an SVG document of 256 by 256 for the icon theme's scalable size.
Surface drawIcon(int size);
std::vector<std::uint8_t> drawIconSvg();
Surface drawTitle();
// Shown by the browser build while a phone is held upright: turn it on its side.
Surface drawTurnMe();
Surface drawMusicSwitch(bool on);
Surface drawModeButton(Mode mode, bool pressed);
// The mode's name in `lang` ("en" and the codes of po/LINGUAS), made smaller to fit its picture.
Surface drawModeLabel(Mode mode, const std::string& lang);

// Buttons and the level chooser.
Surface drawBackButton(bool pressed);
Surface drawNextButton(bool pressed);
Surface drawRoundButton(Tint tint);
Surface drawLevelTile();
Surface drawLock();
Surface drawStar();
Surface drawEmptyStar();
Surface drawPageArrow(bool next);

// Exercise cards.
Surface drawNumber(int n);
Surface drawSign(Sign sign);
Surface drawQuestionMark();

// Feedback and celebration.
Surface drawHeart(bool earned);
Surface drawBalloon(int index);   // 1..8
Surface drawConfetti(int index);  // 1..6
Surface drawSmiley(int index);    // 1..22
Surface drawCorrect();
Surface drawWrong();

// Shared between families: the glyph of an operation sign, centred on (cx, cy), fitting a
// square of the given size.
void paintSign(cairo_t* cr, Sign sign, double cx, double cy, double size, double outline,
               bool onCard = false);
// The colour that belongs to a mode (its menu button, its sign on the cards).
Rgb modeColor(Mode mode);

}  // namespace assetgen
