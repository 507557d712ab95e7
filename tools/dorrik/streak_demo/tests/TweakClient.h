// A plain TCP client of the tweak server, for the demo's tests.
#pragma once

#include <string>

// Sends text to the tweak server on localhost:port and reads the reply until
// it holds until, or, with until empty, until the server goes quiet.
std::string tweakExchange(int port, const std::string& text, const std::string& until);

// The listing of the five blur constants at their defaults, as the server
// answers "L''".
inline constexpr const char* defaultTweakListing = "T''\n"
                                                   "E'fade_amount'NF0 1132462080 1127153664\n"
                                                   "E'lerp_amount'NF0 1120403456 1106247680\n"
                                                   "E'gauss_amount'NF0 1048576000 1041865114\n"
                                                   "E'gauss_curve'NF0 981668463 933741996\n"
                                                   "E'gauss_passes'NI0 100 16\n"
                                                   "D''\n";
