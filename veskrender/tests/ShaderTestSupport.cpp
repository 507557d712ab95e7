/*
 * Provides the shader tests with a scratch copy of testdata/shaders, mounted as the "shaders"
 * resource, and an interpreter factory that runs interface blocks. The copy's path lives in
 * folder(). prepareShaderFolder fills it on the first call and only reinstalls the factory on
 * later calls. writeShaderFile and touchShaderFile call it themselves, so they work in any order.
 * Further helpers unload the shaders, read files, and hook a window's presented frames to report
 * their centre pixel.
 */
#include "ShaderTestSupport.h"

#include "veskrender/RenderSystem.h"
#include "veskrender/shader/LoadShader.h"
#include "veskrender/shader/ShaderCombo.h"

#include "malvor/Malvor.h"
#include "malvor/MalvorWitnesses.h"
#include "malvor/witness/general/GeneralWitnesses.h"
#include "oss_factory.h"
#include "win/oss_winfile.h"

#include <d3d9platform.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shadertest {

namespace {

std::string& folder()
{
    // Empty until the first prepareShaderFolder; emptiness is how that function tells a first call
    // apart.
    static std::string path;
    return path;
}

} // namespace

Malvor* makeInterpreter()
{
    auto* const interpreter = new Malvor("", nullptr, false);
    // Sets the interpreter to run interface blocks and registers both groups of witnesses, so
    // scripts that use them can compile.
    interpreter->runInterfaceBlocks = true;
    registerMalvorWitnesses(*interpreter);
    registerGeneralWitnesses(*interpreter);
    return interpreter;
}

std::string prepareShaderFolder()
{
    if (!folder().empty()) {
        // Later calls skip the copy but set the interpreter factory again.
        renderSystem.interpreterFactory = &makeInterpreter;
        return folder();
    }
    ossInit();
    char pattern[] = "/tmp/veskrender-shaders-XXXXXX";
    const char* const made = mkdtemp(pattern);
    // If mkdtemp fails, /tmp/ itself is used. Either way the path ends in "/", so relative paths
    // can be appended directly.
    folder() = made ? std::string(made) + "/" : std::string("/tmp/");
    std::filesystem::copy(std::string(VESK_TESTDATA_DIR) + "/shaders", folder(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    // This point is reached once per process, and the static factory stays alive for as long as it
    // is registered.
    static WinFileFactory factory("shaders", folder().c_str());
    ossRegisterFactory(&factory);
    std::atexit([] {
        // The error_code overload reports failure instead of throwing during exit.
        std::error_code ignored;
        std::filesystem::remove_all(folder(), ignored);
    });
    renderSystem.interpreterFactory = &makeInterpreter;
    return folder();
}

std::string writeShaderFile(const std::string& relativePath, const std::string& text)
{
    const std::string path = prepareShaderFolder() + relativePath;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    // The resource name is the "shaders" prefix, a "|", and the path inside the folder.
    return "shaders|" + relativePath;
}

void touchShaderFile(const std::string& relativePath, const std::string& text)
{
    const std::string path = prepareShaderFolder() + relativePath;
    struct stat before {};
    ::stat(path.c_str(), &before);
    writeShaderFile(relativePath, text);
    struct stat after {};
    ::stat(path.c_str(), &after);
    // When a rewrite falls inside one timestamp tick, size and mtime may not change. In that case
    // mtime is pushed one second ahead and atime is kept, so a status check still sees a change.
    if (after.st_size == before.st_size && after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
        after.st_mtim.tv_nsec == before.st_mtim.tv_nsec) {
        const timespec times[2] = {after.st_atim, {after.st_mtim.tv_sec + 1, after.st_mtim.tv_nsec}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
}

void resetShaderSystem()
{
    unloadShaders();
    destroyShaderRegistries();
}

std::string readTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool presentCentrePixel(HWND__* window, uint32_t* centre)
{
    // If no Direct3D object can be created, the function returns false and no presenter is
    // registered. The probe is released at once, because it only tests for a device.
    IDirect3D9* probe = Direct3DCreate9(D3D_SDK_VERSION);
    if (!probe)
        return false;
    probe->Release();
    d3d9::registerPresenter(
        window,
        [centre](const d3d9::PresentedImage& image) {
            // Row height / 2 and column width / 2 at 4 bytes per pixel; for 16x16 frames that is
            // the pixel at row 8, column 8.
            const uint8_t* const pixel = image.pixels + static_cast<size_t>(image.height / 2) * image.pitch +
                                         static_cast<size_t>(image.width / 2) * 4;
            std::memcpy(centre, pixel, 4);
        },
        [](int& width, int& height) {
            width = 16;
            height = 16;
        });
    return true;
}

} // namespace shadertest
