// Shaders read from ".shader" description files, the start-up scan of the
// shader folders and the re-reading of changed files.
#pragma once

#include "veskrender/shader/Shader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LumParameter;

// One file a shader was read from, with its status when it was read.
struct ShaderSourceFile {
    std::string path;
    int64_t size = 0;
    int64_t modificationTime = 0; // nanoseconds

    friend bool operator==(const ShaderSourceFile&, const ShaderSourceFile&) = default;
};

// The size and modification time of a file of the file system; false when
// its status cannot be read.
bool readSourceFileStatus(const std::string& path, ShaderSourceFile& status);

class LoadShader : public Shader {
public:
    // name is 0 when the file did not yield a shader; with showErrors a
    // failure also shows the "Shader Error" box.
    LoadShader(const std::string& fileName, bool showErrors);
    ~LoadShader() override;

    std::string vertexSource(const DefineTable& defines, const ShaderKey* key, int index) const override;
    std::string pixelSource(const DefineTable& defines, const ShaderKey* key, int index) const override;
    std::string vertexVersion(const DefineTable& defines, const ShaderKey* key, int index) const override;
    std::string pixelVersion(const DefineTable& defines, const ShaderKey* key, int index) const override;
    std::string vertexText() const override;
    std::string pixelText() const override;
    std::string fragmentText() const override;

    // A new shader when a source file changed and still declares this
    // shader's name; null otherwise.
    std::unique_ptr<LoadShader> reloadIfChanged();

    std::string vertexSectionText;
    std::string pixelSectionText;
    std::vector<ShaderVersion> vertexVersions;
    std::vector<ShaderVersion> pixelVersions;
    std::vector<ShaderFragment> fragments;
    std::vector<std::unique_ptr<LumParameter>> ownedParameters;
    std::string fileName;
    std::vector<ShaderSourceFile> sourceFiles;

private:
    friend class ShaderFileReader;
    std::string assembleSource(const DefineTable& defines, const char* stage, const std::string& sectionText) const;
};

// Loads every ".shader" file of the folders (resource names) and registers
// the shaders that load.
void loadShaders(const std::vector<std::string>& folders);
// Re-reads shaders whose files changed; true when one was replaced.
bool reloadChangedShaders();
// The shaders loadShaders and reloads own, in loading order.
const std::vector<std::unique_ptr<LoadShader>>& loadedShaders();
// Unregisters and deletes every loaded shader.
void unloadShaders();
