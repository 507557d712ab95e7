#pragma once

#include "malvor/witness/general/GeneralWitness.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

// Decodes one UTF-8 sequence starting at cursor, never reading at or past
// end: the lead byte's bits below its first 0 bit, then the low 6 bits of each
// byte it announces. A sequence cut by the end keeps the bits it has.
int decodeUtf8Bounded(const unsigned char*& cursor, const unsigned char* end);

// The distinct code points of a UTF-8 text after the (src, dest) remapping
// pairs; a trailing entry without a partner is ignored.
std::set<int> readCharset(std::string_view text, const std::vector<int>& remap);

// The longest zone map: a longer zone's map is cut there.
constexpr size_t maximumZoneMapLength = 8191;

// One zone of ZoneCharset: its codes and the map of present ("*") and
// missing ("-") codes between them (at most maximumZoneMapLength of them).
struct CharsetZone {
    int start = 0;
    int end = 0;
    std::string map;
    int characters = 0;
};

// Groups an ascending, distinct list into zones whose holes are at most gap
// codes wide, leaving out codes below min.
std::vector<CharsetZone> groupCharsetZones(const std::vector<int>& charset, int min, int gap);

// "ReadCharset": the sorted distinct characters of a UTF-8 file.
class ReadCharsetWitness : public GeneralWitness {
public:
    explicit ReadCharsetWitness(Malvor& owner);
    const char* name() const override { return "ReadCharset"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<stringVariable> m_filename{"filename", "Input filename"};
    TypedParameter<intListVariable> m_remap{"remap", "List of src, dest remappings", intListVariable()};
    intListVariable m_result;
};

// "ZoneCharset": start/end zones of a character list.
class ZoneCharsetWitness : public GeneralWitness {
public:
    explicit ZoneCharsetWitness(Malvor& owner);
    const char* name() const override { return "ZoneCharset"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<intListVariable> m_charset{"charset", "Input character set"};
    TypedParameter<intVariable> m_min{"min", "Minimum character to include", intVariable(0)};
    TypedParameter<intVariable> m_gap{"gap", "Maximum unused characters that can be included in a zone",
                                      intVariable(0)};
    TypedParameter<intListVariable> m_force{"force", "Force all of this range to be included", intListVariable()};
    intListVariable m_result;
};

// "FilterCharset": declared for scripts, not carried out in this version.
class FilterCharsetWitness : public GeneralWitness {
public:
    explicit FilterCharsetWitness(Malvor& owner);
    const char* name() const override { return "FilterCharset"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<lumVariable> m_lum{"lum", "List of character boxes"};
    TypedParameter<intListVariable> m_sourceRanges{"source_ranges", "Ranges of characters present in the input"};
    TypedParameter<intListVariable> m_charset{"charset", "List of all characters actually being used"};
    TypedParameter<intListVariable> m_zones{"zones", "List of output character ranges"};
    TypedParameter<intVariable> m_nostrip{"nostrip", "Don't strip out any characters less than this value"};
    TypedParameter<stringVariable> m_filename{"filename", "Write the zone mapping table to this file"};
};
