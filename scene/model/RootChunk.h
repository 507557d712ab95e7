#pragma once

#include "scene/model/Chunk.h"
#include "scene/model/GroupedKidList.h"
#include "scene/model/IdIndex.h"
#include "scene/model/KidList.h"
#include "scene/model/KidSlot.h"

#include <string>
#include <string_view>
#include <vector>

class FileChunk;
class IdChunk;
class LogChunk;
class MatChunk;
class NodeChunk;
class TexChunk;
class ToolChunk;

// Top of every LUM file: the document's name, revision and bookkeeping.
class RootChunk : public Chunk {
public:
    static constexpr int32_t chunkTag = ChunkTag::ROOT;
    static constexpr int logMessageSize = 4096;

    RootChunk();
    ~RootChunk() override;

    int32_t tag() const override { return chunkTag; }
    const int32_t* kidTags() const override;
    const char* layoutHelp() const override { return nullptr; }
    const char* descriptionHelp() const override;
    void dump(MessageOutput& out) override;
    void load(Loader& loader) override;
    void save(SmartSaver& saver) override;
    void preSave(RootChunk* root) override;
    void addKid(Chunk* kid) override;
    void removeKid(Chunk* kid) override;
    void getKids(ChunkVector& kids) const override;
    void forEachKid(KidVisitor visit) const override;
    void* kidList(int32_t tag) override;
    void setStringAttr(StringToken name, StringToken value, bool bump) override;
    void setNumberAttr(StringToken name, float value, bool bump) override;
    // Resolves the tree with id indexes of the materials and textures in place.
    void resolve(RootChunk* root) override;

    // The first material (texture) in list order whose ID kid reads `id`.
    MatChunk* findMaterialById(std::string_view id);
    TexChunk* findTextureById(std::string_view id);

    int32_t revision() const { return m_revision; }
    void setRevision(int32_t revision);
    const std::string& filename() const { return m_filename; }
    void setFilename(std::string filename);

    // Appends a formatted entry (cut to 4095 bytes) to the LOG kid.
    void log(const char* format, ...);
    LogChunk* logKid();
    // Walks the TOOL kids along the path of tool names, making the missing
    // ones when asked to.
    ToolChunk* findTool(const std::vector<std::string>& path, bool create);

    const KidList<FileChunk>& files() const { return m_files; }
    const GroupedKidList<NodeChunk>& nodes() const { return m_nodes; }
    const GroupedKidList<MatChunk>& materials() const { return m_materials; }
    const GroupedKidList<TexChunk>& textures() const { return m_textures; }
    const KidList<ToolChunk>& tools() const { return m_tools; }
    IdChunk* idChunk() const { return m_id.get(); }

private:
    KidList<FileChunk> m_files;
    GroupedKidList<NodeChunk> m_nodes;
    GroupedKidList<MatChunk> m_materials;
    GroupedKidList<TexChunk> m_textures;
    KidList<ToolChunk> m_tools;
    KidSlot<LogChunk> m_log;
    KidSlot<IdChunk> m_id;
    // First match by id text; filled only while the tree resolves.
    IdIndex<MatChunk> m_materialIndex;
    IdIndex<TexChunk> m_textureIndex;
    bool m_indexed = false;
    int32_t m_revision = 0;
    std::string m_filename;
};
