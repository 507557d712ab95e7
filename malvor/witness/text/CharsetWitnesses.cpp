/*
 * Turns UTF-8 text into sets of code points and groups code lists into zones for the ReadCharset
 * and ZoneCharset script commands. ReadCharset reads a whole file, decodes it with
 * decodeUtf8Bounded inside readCharset, applies the remap pairs and returns the distinct codes in
 * ascending order. ZoneCharset sorts and deduplicates its input, lets groupCharsetZones merge
 * codes split by small holes, then merges in forced ranges and prints one line per zone plus a
 * total. Each work() clears its result first, so a failed call leaves an empty list.
 */
#include "malvor/witness/text/CharsetWitnesses.h"

#include "oss_wrapper.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

const char* const charsetCategory = "unicode";

// Registration record shared by the three commands: the same category and author, the keyword
// passed in two positions, and createWitness<W> as the factory.
template <class W>
WitnessInfo charsetInfo(Malvor& owner, const char* keyword, const char* description) {
    return WitnessInfo(owner, keyword, description, charsetCategory, generalAuthor, keyword, false, false,
                       createWitness<W>);
}

std::vector<int> valuesOf(const intListVariable& list) {
    std::vector<int> values;
    values.reserve(list.items.size());
    for (const intVariable& element : list)
        values.push_back(element.value);
    return values;
}

// Counts the 1 bits at the top of a byte before its first 0, capped at 8: 0xE2 gives 3, 0xA5 gives
// 1 and 0xFF gives 8.
int leadingOnes(unsigned char byte) {
    int count = 0;
    while (count < 8 && (byte & (0x80u >> count)))
        ++count;
    return count;
}

// Reads a whole file through the file system; false when it cannot be opened
// or read in full.
bool readWholeFile(const std::string& name, std::string& contents) {
    Loader loader(name.c_str());
    if (!loader.stream() || loader.error() != OSS_OK)
        return false;
    // A negative remaining size counts as a failed read. An empty file gives 0, skips the read and
    // still succeeds with empty contents.
    const int size = loader->bytesLeft();
    if (size < 0)
        return false;
    contents.resize(static_cast<size_t>(size));
    const int got = size > 0 ? loader->read(contents.data(), size) : 0;
    loader.close();
    return got == size;
}

}  // namespace

int decodeUtf8Bounded(const unsigned char*& cursor, const unsigned char* end) {
    // Callers here only enter with cursor < end, so the lead byte is readable. ASCII returns at
    // once.
    const unsigned char lead = *cursor++;
    if (lead < 0x80)
        return lead;
    const int ones = leadingOnes(lead);
    // Only the lead's bits below its first 0 are kept, so 0xE2 & 0x0F gives 2. 0xFF has no 0 bit
    // and is kept whole. A stray continuation byte such as 0xA5 keeps its low six bits, 0x25.
    uint32_t value = ones >= 8 ? lead : lead & ((0x80u >> ones) - 1);
    // Followers are not checked for the 10xxxxxx form: each announced byte is consumed and its low
    // six bits are appended. E2 82 AC gives 2<<12 | 2<<6 | 0x2C = 0x20AC. At end the loop stops
    // and the partial value is returned.
    for (int i = 1; i < ones && cursor < end; ++i)
        value = (value << 6) | (*cursor++ & 0x3Fu);
    return static_cast<int>(value);
}

std::set<int> readCharset(std::string_view text, const std::vector<int>& remap) {
    std::set<int> characters;
    const auto* cursor = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = cursor + text.size();
    const size_t pairedEntries = remap.size() & ~size_t{1};
    while (cursor < end) {
        int value = decodeUtf8Bounded(cursor, end);
        // Pairs are tried in list order against the already updated value. So [97, 98, 98, 99]
        // maps a to c, while [98, 99, 97, 98] maps a only to b.
        for (size_t i = 0; i < pairedEntries; i += 2) {
            if (value == remap[i])
                value = remap[i + 1];
        }
        characters.insert(value);
    }
    return characters;
}

std::vector<CharsetZone> groupCharsetZones(const std::vector<int>& charset, int min, int gap) {
    std::vector<CharsetZone> zones;
    // Neighbours join when they differ by at most gap+1. The sum is widened to 64 bits so that gap
    // = 2147483647, and codes such as -1 and 2147483647, cannot overflow.
    const int64_t reach = int64_t{std::max(gap, 0)} + 1;
    for (size_t i = 0; i < charset.size(); ++i) {
        if (charset[i] < min)
            continue;
        CharsetZone zone{charset[i], charset[i], "*", 1};
        while (i + 1 < charset.size() && int64_t{charset[i + 1]} - charset[i] <= reach) {
            const int next = charset[++i];
            // The map stops at its limit; the zone itself goes on.
            const int64_t missing = int64_t{next} - zone.end - 1;
            // room is how far the map may still grow. At maximumZoneMapLength further dashes and
            // stars are dropped, but end and characters keep counting.
            const size_t room = maximumZoneMapLength - std::min(zone.map.size(), maximumZoneMapLength);
            zone.map.append(static_cast<size_t>(std::min<int64_t>(missing, int64_t(room))), '-');
            if (zone.map.size() < maximumZoneMapLength)
                zone.map += '*';
            zone.end = next;
            ++zone.characters;
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

ReadCharsetWitness::ReadCharsetWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_filename);
    addParameter(m_remap);
}

WitnessInfo ReadCharsetWitness::makeInfo(Malvor& owner) {
    return charsetInfo<ReadCharsetWitness>(
        owner, "ReadCharset", "Reads a character set from a UTF8 file, returning a list of which chars are present");
}

void ReadCharsetWitness::work() {
    m_result.clear();
    std::string contents;
    if (!readWholeFile(m_filename.value, contents)) {
        error("Can't open %s", m_filename.value.c_str());
        return;
    }
    for (const int character : readCharset(contents, valuesOf(m_remap)))
        m_result.appendInt(character);
}

ZoneCharsetWitness::ZoneCharsetWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_charset);
    addParameter(m_min);
    addParameter(m_gap);
    addParameter(m_force);
}

WitnessInfo ZoneCharsetWitness::makeInfo(Malvor& owner) {
    return charsetInfo<ZoneCharsetWitness>(owner, "ZoneCharset",
                                           "Converts a list of unicode character values into a list of start/end zones");
}

void ZoneCharsetWitness::work() {
    m_result.clear();
    // Zones need the codes ascending and distinct; ReadCharset gives them so.
    std::vector<int> charset = valuesOf(m_charset);
    std::sort(charset.begin(), charset.end());
    charset.erase(std::unique(charset.begin(), charset.end()), charset.end());

    const std::vector<int> force = valuesOf(m_force);
    // A last forced start without its end is ignored.
    const size_t forcedEntries = force.size() & ~size_t{1};
    size_t forcePosition = 0;
    int forcedStart = 0;
    int forcedEnd = 0;
    int zoneCount = 0;
    int characterCount = 0;

    for (const CharsetZone& zone : groupCharsetZones(charset, m_min.value, m_gap.value)) {
        characterCount += zone.characters;
        // A forced pair is emitted once, just before the first zone that starts at or past its
        // start, and at most one pair is taken per zone. With [49, 50, 100] and force [48, 57],
        // zone 49..50 emits 48, 57 first.
        if (forcePosition < forcedEntries && zone.start >= force[forcePosition]) {
            forcedStart = force[forcePosition];
            forcedEnd = force[forcePosition + 1];
            forcePosition += 2;
            m_result.appendInt(forcedStart);
            m_result.appendInt(forcedEnd);
            print("zone 0x%04X - 0x%04X - FORCED", forcedStart, forcedEnd);
            ++zoneCount;
        }
        // Zones lying wholly inside the current forced range are only printed with "----" and are
        // left out of the result, though their characters still count. Before any force the range
        // is 0..0, so a lone code 0 is left out.
        if (zone.start < forcedStart || zone.end > forcedEnd) {
            m_result.appendInt(zone.start);
            m_result.appendInt(zone.end);
            print("zone 0x%04X - 0x%04X - %s", zone.start, zone.end, zone.map.c_str());
            ++zoneCount;
            continue;
        }
        print("---- 0x%04X - 0x%04X - %s", zone.start, zone.end, zone.map.c_str());
    }
    print("%s", "");
    print("total: %d zones, %d characters", zoneCount, characterCount);
}

FilterCharsetWitness::FilterCharsetWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_lum);
    addParameter(m_sourceRanges);
    addParameter(m_charset);
    addParameter(m_zones);
    addParameter(m_nostrip);
    addParameter(m_filename);
}

WitnessInfo FilterCharsetWitness::makeInfo(Malvor& owner) {
    return charsetInfo<FilterCharsetWitness>(owner, "FilterCharset",
                                             "Filters a list of character images to remove unused ones");
}

void FilterCharsetWitness::work() {
    error("todo: this needs porting across from Malvor 1");
}
