// A plain TCP client of the tweak server, for the demo's tests.
#pragma once

#include <string>

// Sends text to the tweak server on localhost:port and reads the reply until
// it holds until, or, with until empty, until the server goes quiet.
std::string tweakExchange(int port, const std::string& text, const std::string& until);
