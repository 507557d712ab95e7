// The image side of texture chunks: the image table, demand loading,
// conversion, file names and change detection; and texture-box pixel sizes.
#include "scene/chunks/TexChunk.h"

#include "scene/base/BusyState.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/TBoxChunk.h"

#include "Core/Debug.h"
#include "oss_factory.h"
#include "pixelgrove/image.h"
#include "pixelgrove/image_factory.h"
#include "pixelgrove/pal_image.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>

bool TexChunk::traceSwitch = true;

bool isPrivateToken(StringToken token) {
    const std::string& text = token.text();
    return !text.empty() && text[0] == '_';
}

namespace {

// The zero defaults are what a missing file reports, so a file that is missing at both checks
// compares equal.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t time = 0;
    long nanoseconds = 0;
};

// Size and modification time of a (possibly prefixed) name; 0 and 0 when it
// cannot be found. A rewrite within one second differs in the nanoseconds.
FileStamp stampOf(const std::string& name) {
    struct stat info;
    // A failed stat returns the zeroed stamp instead of an error.
    if (stat(ossNativePath(name.c_str()), &info) != 0)
        return {};
    return {std::int64_t(info.st_size), std::int64_t(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

// A palettised image made to share the given palette; other types as the
// factory makes them.
Image* createConverted(int type, int width, int height, const char* format, Palette* palette) {
    Image* image = nullptr;
    // The palette is used only for PAL8 and PAL4; every other type, or no palette, goes to the
    // factory with the format.
    if (palette && type == IMAGE_PAL8)
        image = CORE_NEW Pal8Image(width, height, palette, nullptr, 0);
    else if (palette && type == IMAGE_PAL4)
        image = CORE_NEW Pal4Image(width, height, palette, nullptr, 0);
    else
        return createImage(type, width, height, format, nullptr, 0);
    // An incomplete image is deleted and null is returned, so convert leaves the old image in
    // place.
    if (image->isComplete())
        return image;
    delete image;
    return nullptr;
}

} // namespace

int TexChunk::faceCount() const {
    // Without a loaded table, a named texture counts as one face, so callers can size loops
    // without loading.
    if (!m_images.empty())
        return int(m_images.size());
    return m_filename.empty() ? 0 : 1;
}

int TexChunk::layerCount(int face) const {
    if (m_images.empty())
        return face == 0 && !m_filename.empty() ? 1 : 0;
    if (face < 0 || face >= int(m_images.size()))
        return 0;
    return int(m_images[std::size_t(face)].size());
}

void TexChunk::demandLoad() {
    // A non-empty table means loading has already happened or the table was sized by hand; either
    // way nothing is read.
    if (!m_images.empty() || m_filename.empty())
        return;
    const BusyState busy(true);
    // The table is made 1x1 before reading, so a failed load still leaves it non-empty and the
    // load is not retried.
    m_images.assign(1, std::vector<RefCount<Image>>(1));
    const std::string name = resolvedFilename();
    if (traceSwitch)
        Core::debugPrintf("TexChunk::demandLoad(%s)\n", name.c_str());
    // The stamp is taken before the image is read, so it describes the file as it was when loading
    // began.
    recordLoadedFile(name);
    m_images[0][0] = Image::load(name.c_str());
    // The image readers fail silently; the texture says which file it lacks.
    if (!m_images[0][0])
        Core::debugPrintf("TexChunk: cannot load image %s\n", name.c_str());
    // Private attributes describe the loaded images, so they are dropped whenever new images come
    // in.
    clearPrivateAttributes();
    ++m_changeCount;
}

Image* TexChunk::image(int face, int layer) {
    demandLoad();
    const RefCount<Image>* const held = slot(face, layer);
    return held ? held->get() : nullptr;
}

Image* TexChunk::convertedImage(int face, int layer, int type) {
    if (!image(face, layer))
        return nullptr;
    // convert replaces the slot's reference, so the slot is read again afterwards. A failed
    // conversion leaves the old type, and that gives null.
    convert(face, layer, type, nullptr, nullptr, true);
    Image* const converted = slot(face, layer)->get();
    return converted && converted->type() == type ? converted : nullptr;
}

Image* TexChunk::intImage(int face, int layer) { return convertedImage(face, layer, IMAGE_INT); }

Image* TexChunk::floatImage(int face, int layer) { return convertedImage(face, layer, IMAGE_FLOAT); }

Image* TexChunk::editableImage(int face, int layer) {
    Image* const current = image(face, layer);
    // An image that is already int or float is kept; anything else becomes an int image.
    if (current && (current->type() == IMAGE_INT || current->type() == IMAGE_FLOAT))
        return current;
    return intImage(face, layer);
}

Image* TexChunk::pixelImage(int face, int layer) {
    Image* const current = image(face, layer);
    // An image that already gives pixel access is kept; otherwise it goes through editableImage.
    if (current && current->asPixelImage())
        return current;
    return editableImage(face, layer);
}

RefCount<Image>* TexChunk::slot(int face, int layer) {
    // Any negative index, a face past the table or a layer past that face's list gives null.
    if (face < 0 || layer < 0 || face >= int(m_images.size()))
        return nullptr;
    std::vector<RefCount<Image>>& layers = m_images[std::size_t(face)];
    return layer < int(layers.size()) ? &layers[std::size_t(layer)] : nullptr;
}

void TexChunk::setImage(Image* image, int face, int layer) {
    // Outside the table nothing is stored; a new image that nobody holds goes.
    RefCount<Image>* const target = slot(face, layer);
    if (!target) {
        const RefCount<Image> discarded = image;
        return;
    }
    *target = image;
    ++m_changeCount;
}

void TexChunk::setFaceCount(int count, bool loadFirst) {
    // Loading first puts the file's image into face 0 before the resize. If an empty table were
    // resized without it, demandLoad would see a non-empty table and never load.
    if (count != 0 && loadFirst)
        demandLoad();
    // A negative count is treated as zero.
    m_images.resize(std::size_t(count < 0 ? 0 : count));
    ++m_changeCount;
}

void TexChunk::setLayerCount(int face, int count, bool loadFirst) {
    if (count != 0 && loadFirst)
        demandLoad();
    // An out-of-range face is ignored, but only after any load that was asked for.
    if (face < 0 || face >= int(m_images.size()))
        return;
    m_images[std::size_t(face)].resize(std::size_t(count < 0 ? 0 : count));
    ++m_changeCount;
}

void TexChunk::convert(int face, int layer, int type, const char* format, Palette* palette, bool trace) {
    RefCount<Image>* const target = slot(face, layer);
    Image* const old = target ? target->get() : nullptr;
    if (!old)
        return;
    char oldFormat[256];
    old->getFormat(oldFormat);
    // A null format counts as the empty string, so an image with a non-empty format is converted
    // even when its type already matches.
    if (old->type() == type && std::strcmp(oldFormat, format ? format : "") == 0)
        return;
    if (trace && traceSwitch)
        Core::debugPrintf("TexChunk::convert(%s -> %s)\n", imageTypeNames[old->type()], imageTypeNames[type]);
    Image* const converted = createConverted(type, old->width, old->height, format, palette);
    if (!converted)
        return;
    // The new image is the same size as the old one and takes its pixels before replacing it in
    // the slot, which releases this table's reference to the old image.
    copyImage(old, converted, 0, 0, 0, 0, -1, -1);
    *target = converted;
    ++m_changeCount;
}

void TexChunk::convertAll(int type, const char* format, Palette* palette) {
    demandLoad();
    bool trace = true;
    for (std::size_t face = 0; face < m_images.size(); ++face) {
        for (std::size_t layer = 0; layer < m_images[face].size(); ++layer) {
            convert(int(face), int(layer), type, format, palette, trace);
            // Only the first conversion attempt may print a trace line, even if that one turns out
            // to be a no-op.
            trace = false;
        }
    }
}

std::string TexChunk::resolvedFilename() const {
    const std::string& name = m_filename;
    // Names starting with a slash or backslash, names with a colon second (drive letters) and
    // names containing '|' are used as they stand.
    if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
        return name;
    if ((name.size() >= 2 && name[1] == ':') || name.find('|') != std::string::npos)
        return name;
    const auto* const root = dynamic_cast<const RootChunk*>(parent());
    if (!root)
        return name;
    const std::string& document = root->filename();
    const std::size_t slash = document.find_last_of("/\\");
    if (slash == std::string::npos)
        return name;
    // Otherwise the name is joined to the directory of the root document; for example,
    // "/proj/scene.lum" and "tex/a.png" give "/proj/tex/a.png". Without a root parent, or with no
    // slash in the document name, the name is returned unchanged.
    return document.substr(0, slash + 1) + name;
}

bool TexChunk::fileChanged(bool checkFile) const {
    const std::string name = resolvedFilename();
    // A different resolved name counts as a change without touching the disk; checkFile false
    // stops at this comparison.
    if (name != m_loadedFilename)
        return true;
    if (!checkFile)
        return false;
    // Size, seconds and nanoseconds are all compared. A file deleted since loading stamps as zeros
    // and so counts as changed.
    const FileStamp stamp = stampOf(name);
    return stamp.size != m_loadedFileSize || stamp.time != m_loadedFileTime ||
           stamp.nanoseconds != m_loadedFileNanoseconds;
}

void TexChunk::recordLoadedFile(const std::string& name) {
    const FileStamp stamp = stampOf(name);
    m_loadedFilename = name;
    m_loadedFileSize = stamp.size;
    m_loadedFileTime = stamp.time;
    m_loadedFileNanoseconds = stamp.nanoseconds;
}

void TexChunk::noteLoadedFile() {
    // Does the same bookkeeping as demandLoad for the current resolved name, without reading the
    // file.
    recordLoadedFile(resolvedFilename());
    clearPrivateAttributes();
}

void TexChunk::clearPrivateAttributes() {
    // The keys are collected first and changed afterwards, so the attribute tables are not
    // modified while they are being iterated.
    std::vector<StringToken> strings;
    if (const StringAttribTable* const table = stringAttributes())
        for (const auto& [key, value] : *table)
            if (isPrivateToken(StringToken::fromId(key)))
                strings.push_back(StringToken::fromId(key));
    std::vector<StringToken> numbers;
    if (const NumberAttribTable* const table = numberAttributes())
        for (const auto& [key, value] : *table)
            if (isPrivateToken(StringToken::fromId(key)))
                numbers.push_back(StringToken::fromId(key));
    // Each private string attribute is set to an empty token and each number attribute to 0, with
    // the change count bumped.
    for (const StringToken name : strings)
        setStringAttr(name, StringToken(), true);
    for (const StringToken name : numbers)
        setNumberAttr(name, 0.0f, true);
}

namespace {

// The extent of the box along one axis in pixels of face 0, layer 0.
int boxPixels(TexChunk* texture, float extent, bool horizontal) {
    if (!texture)
        return 0;
    // Asking for face 0, layer 0 demand-loads the texture if it has not been loaded yet.
    const Image* const image = texture->image(0, 0);
    if (!image)
        return 0;
    // Adding 0.5 before truncating rounds to the nearest pixel. For example, an extent of 0.25 on
    // a width of 100 gives 25.5 and then 25.
    const float pixels = extent * float(horizontal ? image->width : image->height) + 0.5f;
    // Coordinates come from files: a NaN or reversed box has no pixels, a
    // huge one stops at the largest int instead of converting out of range.
    if (!(pixels >= 0.0f))
        return 0;
    // 2147483648 is 2^31, the first float value beyond the int range.
    if (pixels >= 2147483648.0f)
        return INT_MAX;
    return int(pixels);
}

} // namespace

// Width is xMax − xMin scaled by the first image's width; a reversed box gives 0.
int TBoxChunk::pixelWidth() const { return boxPixels(m_texture, xMax - xMin, true); }

int TBoxChunk::pixelHeight() const { return boxPixels(m_texture, yMax - yMin, false); }
