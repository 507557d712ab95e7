/*
 * Implements the texture chunk's file-facing side. The saved payload is just the file name, and
 * the only typed kid is an optional id chunk kept in one slot. addKid puts any id chunk into that
 * slot and sends every other kid to the tokenized chunk's generic list. idKid reaches the id chunk
 * through obtainIdKid, and idText returns that chunk's text, or an empty string when there is
 * none.
 */
#include "scene/chunks/TexChunk.h"

#include "scene/model/IdSlot.h"
#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"

#include "pixelgrove/image.h"

namespace {
const int32_t s_kidTags[] = {ChunkTag::ID, 0};
}

TexChunk::TexChunk() = default;
TexChunk::~TexChunk() = default;

const int32_t* TexChunk::kidTags() const { return s_kidTags; }

const char* TexChunk::descriptionHelp() const {
    return "Texture chunks live at the top level under the root and point to one texture file on disk, normally "
           "referred to by exactly one texture box; fonts and arranged texture pages are several boxes on areas of "
           "one texture. Textures are normally processed by a Scrivance script while loading, controlled by their "
           "attributes, which is when cube maps and volume textures are made from the 2D source image.";
}

void TexChunk::dump(MessageOutput& out) {
    out.print("Filename: %s", m_filename.c_str());
    // The dump does not load: an unloaded texture shows one empty layer.
    for (int face = 0; face < faceCount(); ++face) {
        out.print("");
        out.print("Face %d:", face);
        const int layers = layerCount(face);
        // Layer indexes are padded to two digits once there are 11 or more layers, so 12 layers
        // print indexes 0 to 11 aligned.
        const int width = layers < 11 ? 1 : 2;
        for (int layer = 0; layer < layers; ++layer) {
            const Image* const image =
                m_images.empty() ? nullptr : m_images[std::size_t(face)][std::size_t(layer)].get();
            if (!image) {
                out.print("    Layer %*d: %s", width, layer, "null");
                continue;
            }
            char format[256];
            image->getFormat(format);
            // An empty format string drops the trailing format part of the line.
            if (format[0])
                out.print("    Layer %*d: %4dx%-4d - %s, %s", width, layer, image->width, image->height,
                          imageTypeNames[image->type()], format);
            else
                out.print("    Layer %*d: %4dx%-4d - %s", width, layer, image->width, image->height,
                          imageTypeNames[image->type()]);
        }
    }
}

void TexChunk::load(Loader& loader) { readString(loader, m_filename); }

void TexChunk::save(SmartSaver& saver) { writeString(saver, m_filename); }

void TexChunk::preSave(RootChunk* root) {
    // As in the node chunk, the id text is requested only for its effect on the id chunk.
    if (IdChunk* const id = idKid())
        id->idText();
    Chunk::preSave(root);
}

void TexChunk::addKid(Chunk* kid) {
    if (auto* const id = dynamic_cast<IdChunk*>(kid)) {
        // Every IdChunk is put into the single slot; other kids fall through below.
        m_id.set(this, id);
        return;
    }
    TokenizedChunk::addKid(kid);
}

void TexChunk::removeKid(Chunk* kid) {
    // A null kid or one that is not the held id goes to Chunk::removeKid.
    if (kid && kid == m_id.get()) {
        m_id.remove(this);
        return;
    }
    Chunk::removeKid(kid);
}

void TexChunk::getKids(ChunkVector& kids) const {
    Chunk::getKids(kids);
    m_id.appendTo(kids);
}

void* TexChunk::kidList(int32_t tag) { return tag == ChunkTag::ID ? &m_id : nullptr; }

void TexChunk::setFilename(std::string filename) {
    // The loaded images are kept as they are; fileChanged reports the new name as a change because
    // it differs from the recorded loaded name.
    m_filename = std::move(filename);
    ++m_changeCount;
}

IdChunk* TexChunk::idKid() { return obtainIdKid(this, m_id); }

std::string TexChunk::idText() {
    IdChunk* const id = idKid();
    // Asking through idKid goes through obtainIdKid, unlike idChunk, which only reads the slot.
    return id ? id->idText() : std::string();
}
