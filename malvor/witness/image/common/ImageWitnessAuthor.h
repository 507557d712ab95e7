#pragma once

// The author field of the image commands' registration records.
inline constexpr const char* imageWitnessAuthor = "vesk image tools";
