/*
 * Parses a numpy-written fixture from the test data directory into one list of numbers per line,
 * skipping lines that begin with '#'.
 */
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Lines of numbers from a numpy fixture under testdata/tallix, comment lines skipped.
inline std::vector<std::vector<double>> readFixtureLines(const std::string& name)
{
    std::vector<std::vector<double>> lines;
    std::ifstream in(std::string(VESK_TESTDATA_DIR) + "/tallix/" + name);
    std::string text;
    while (std::getline(in, text)) {
        if (!text.empty() && text[0] == '#')
            continue;
        std::istringstream numbers(text);
        std::vector<double> values;
        double v = 0.0;
        // Reading stops at the first token that is not a number; a blank line still adds an empty
        // list.
        while (numbers >> v)
            values.push_back(v);
        lines.push_back(values);
    }
    return lines;
}
