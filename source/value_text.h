// Text forms of values read from a source document, shared by its readers and the writer.
// Everything here is independent of the locale.
#pragma once

#include <string>
#include <string_view>

namespace writer {

// A real copied from a source document: fixed point rounded to 12 decimals,
// trailing zeros removed but at least one digit after the point.
std::string FormatSourceReal(double x);

// A real with exactly `digits` decimals ("612.000000" for 6).
std::string FormatFixed(double x, int digits);

// Two hexadecimal digits per byte, upper or lower case.
std::string HexString(std::string_view bytes, bool upperCase);

} // namespace writer
