#pragma once

#include "scene/model/Chunk.h"

#include <string>
#include <vector>

struct LogEntry {
    int32_t time = 0;  // seconds since 1970
    std::string user;
    std::string tool;
    std::string text;
};

// Blame log: when, who, with which tool and what happened.
class LogChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::LOG;

    int32_t tag() const override { return chunkTag; }
    const char* layoutHelp() const override;
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;

    // Appends {now, user, tool name, text}.
    void addEntry(std::string text);
    void append(const LogEntry& entry);
    // Drops the entries from position count on.
    void truncate(size_t count);
    const std::vector<LogEntry>& entries() const { return m_entries; }

private:
    std::vector<LogEntry> m_entries;
};
