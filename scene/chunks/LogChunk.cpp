/*
 * Implements the blame log chunk, a flat list of time, user, tool and text entries. Loading reads
 * entries until the chunk's bytes run out, and saving writes them back in the same order with no
 * count in front. addEntry, append and truncate change the list and bump the change count;
 * addEntry takes the time, user and tool from the scene environment.
 */
#include "scene/chunks/LogChunk.h"

#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"
#include "scene/base/SceneEnvironment.h"

#include <ctime>

const char* LogChunk::layoutHelp() const {
    return "repeat until end of chunk {\n    time : int      // time_t, seconds since 1970\n    user : string   // as "
           "returned by GetUserName()\n    tool : string   // tool name, including version number\n    text : string   "
           "// human-readable message\n}";
}

const char* LogChunk::descriptionHelp() const {
    return "Log chunks serve blame assignment: tools append to them whenever something of interest happens, above "
           "all loading and saving (with the full path of the file on disk), but also merges and imports of data "
           "from one file into another.";
}

void LogChunk::dump(MessageOutput& out) {
    for (const LogEntry& entry : m_entries) {
        // The stored 32-bit time is widened to time_t for the calendar conversion.
        const time_t when = entry.time;
        char calendar[64] = "";
        // The buffer is emptied on failure so the line still prints, just without a time.
        if (!ctime_r(&when, calendar))
            calendar[0] = 0;
        std::string timeText = calendar;
        // ctime output ends with a newline, which is trimmed so each entry stays on one printed
        // line.
        if (!timeText.empty() && timeText.back() == '\n')
            timeText.pop_back();
        out.print("%s - %s - %s - %s", timeText.c_str(), entry.user.c_str(), entry.tool.c_str(), entry.text.c_str());
    }
}

void LogChunk::load(Loader& loader) {
    while (hasBytesLeft(loader)) {
        LogEntry entry;
        entry.time = readInt(loader);
        readString(loader, entry.user);
        readString(loader, entry.tool);
        readString(loader, entry.text);
        m_entries.push_back(std::move(entry));
    }
}

void LogChunk::save(SmartSaver& saver) {
    for (const LogEntry& entry : m_entries) {
        writeInt(saver, entry.time);
        writeString(saver, entry.user);
        writeString(saver, entry.tool);
        writeString(saver, entry.text);
    }
}

void LogChunk::addEntry(std::string text) {
    m_entries.push_back(LogEntry{sceneTime(), sceneUserName(), sceneToolName(), std::move(text)});
    ++m_changeCount;
}

void LogChunk::append(const LogEntry& entry) {
    m_entries.push_back(entry);
    ++m_changeCount;
}

// A count at or past the size changes nothing, not even the change count; for example, truncate(5)
// on three entries does nothing, and truncate(1) keeps only the first.
void LogChunk::truncate(size_t count) {
    if (count >= m_entries.size())
        return;
    m_entries.resize(count);
    ++m_changeCount;
}
