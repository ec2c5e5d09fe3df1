// Result codes of the register logic's conversions that other units call (text to value, composed
// texts, decimal exponents, decomposition of composed values).
#pragma once

namespace CRegistersLogicController {
inline constexpr int kConversionOk = 0;
/// A text that the register's conversion cannot read, or an expression that cannot be evaluated.
inline constexpr int kConversionError = 1;
/// The value array does not hold one value per register of the list.
inline constexpr int kConversionBadArguments = 2;
} // namespace CRegistersLogicController
