// The two conversions wherever the window shows or takes a number.
#pragma once

#include <cstdint>
#include <string>

// The 32-bit value as unsigned decimal digits: no sign, no leading zeros, no
// grouping.
std::string UnsignedDecimal(uint32_t value);

// The classic text-to-integer with a default: after leading spaces, either an
// optional sign and decimal digits within the signed 32-bit range, or one of
// "$", "x", "X", "0x", "0X" and hexadecimal digits that fit 32 bits, taken as
// a bit pattern; nothing may follow. Anything else gives `fallback`. A
// negative number gives its two's-complement pattern.
uint32_t NumberWithDefault(const std::string& text, uint32_t fallback);
