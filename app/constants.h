// Identifiers and limits shared by the whole game.
#pragma once
#include <string>

namespace mm {

inline const std::string ADDITION = "addition";
inline const std::string SUBTRACTION = "subtraction";
inline const std::string MULTIPLICATION = "multiplication";
inline const std::string DIVISION = "division";
inline const std::string COUNTING = "counting";
inline const std::string MISSING_NUMBER = "missing_number";
inline const std::string COMPARISON = "comparison";
inline const std::string EQUAL = "equal";
inline const std::string QUESTION_MARK = "questionmark";
inline const std::string GROUP_EXO_1 = "G1";
inline const std::string GROUP_EXO_2 = "G2";
inline constexpr int MAX_IMAGE_VALUE = 99;

}  // namespace mm
