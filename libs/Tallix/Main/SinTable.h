#pragma once

namespace Tallix {

// Table steps per radian: 2048/pi, so 4096 steps make a full turn.
inline constexpr float sinTableScale = 651.8986f;

// Builds the process-wide table of 4097 sine values (the last a guard); replaces an existing one.
void initSinTable();
void freeSinTable();
// Sine and cosine by linear interpolation in the table; without a table they are computed directly.
float tableSin(float x);
float tableCos(float x);

} // namespace Tallix
