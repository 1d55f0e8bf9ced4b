// Identifiers and limits shared by the whole game. Each mode's identifier is its own, in
// its folder under modes/.
#pragma once
#include <string>

namespace mm {

inline const std::string EQUAL = "equal";
inline const std::string QUESTION_MARK = "questionmark";
inline const std::string GROUP_EXO_1 = "G1";
inline const std::string GROUP_EXO_2 = "G2";
inline constexpr int MAX_IMAGE_VALUE = 99;

}  // namespace mm
