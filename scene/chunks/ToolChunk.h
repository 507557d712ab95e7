/*
 * Declares the chunk for a tool's editor settings. It holds a tool name, string variables keyed by
 * name, and nested tools kept as ToolChunk kids. The Chunk overrides handle loading, saving,
 * dumping and adding or removing those kids.
 */
#pragma once

#include "scene/model/Chunk.h"
#include "scene/model/KidList.h"

#include <map>
#include <string>

// Editor settings: attributes, var = value pairs and nested tools.
class ToolChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::TOOL;

    ToolChunk();
    ~ToolChunk() override;

    int32_t tag() const override { return chunkTag; }
    const int32_t* kidTags() const override;
    const char* layoutHelp() const override;
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void addKid(Chunk* kid) override;
    void removeKid(Chunk* kid) override;
    void getKids(ChunkVector& kids) const override;
    void* kidList(int32_t tag) override;

    const std::string& toolName() const { return m_toolName; }
    void setToolName(std::string name);
    const std::map<std::string, std::string>& variables() const { return m_variables; }
    void setVariable(const std::string& name, std::string value);
    void clearVariables();
    KidList<ToolChunk>& tools() { return m_tools; }
    const KidList<ToolChunk>& tools() const { return m_tools; }

    KidLinks<ToolChunk> kidLinks;

private:
    // Nested tools are kids of this same type, so tools can nest inside tools.
    KidList<ToolChunk> m_tools;
    std::string m_toolName;
    // A std::map keeps one value per variable name, ordered by name.
    std::map<std::string, std::string> m_variables;
};
