/*
 * Implements the texture box, a rectangle in 0 to 1 texture coordinates that refers to a texture.
 * The texture is held either as a texture chunk pointer or, until resolve finds it, as its id
 * text. load reads the id and four floats, and resolve asks the root for a texture with that id;
 * on success it swaps the id for the pointer. save writes the held texture's current id text,
 * otherwise the stored id, and each setter bumps the change count.
 */
#include "scene/chunks/TBoxChunk.h"

#include "scene/model/IdSlot.h"
#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"
#include "scene/model/RootChunk.h"
#include "scene/chunks/TexChunk.h"

TBoxChunk::TBoxChunk() = default;
TBoxChunk::~TBoxChunk() = default;

const char* TBoxChunk::layoutHelp() const {
    return "texture id : string\nx min : float\ny min : float\nx max : float\ny max : float";
}

const char* TBoxChunk::descriptionHelp() const {
    return "A texture box chunk holds a reference to an area of a texture. The coordinate range is from 0 to 1, so "
           "1/1 refers to the bottom right of the image regardless of its size.";
}

void TBoxChunk::dump(MessageOutput& out) {
    if (m_texture)
        out.print("Texture: %s", m_texture->idText().c_str());
    else if (!m_textureId.empty())
        out.print("Texture id: %s", m_textureId.c_str());
    else
        out.print("Null texture");
    // Width and height are plain differences, so a reversed box prints negative values.
    out.print("");
    out.print("X min: %#f", static_cast<double>(xMin));
    out.print("Y min: %#f", static_cast<double>(yMin));
    out.print("X max: %#f", static_cast<double>(xMax));
    out.print("Y max: %#f", static_cast<double>(yMax));
    out.print("");
    out.print("Width: %#f", static_cast<double>(xMax - xMin));
    out.print("Height: %#f", static_cast<double>(yMax - yMin));
}

// The read order matches layoutHelp: the id string, then x min, y min, x max, y max.
void TBoxChunk::load(Loader& loader) {
    readString(loader, m_textureId);
    xMin = readFloat(loader);
    yMin = readFloat(loader);
    xMax = readFloat(loader);
    yMax = readFloat(loader);
}

void TBoxChunk::save(SmartSaver& saver) {
    // Writing the held texture's id text means a texture whose id was changed is saved under its
    // new id.
    writeString(saver, m_texture ? m_texture->idText() : m_textureId);
    writeFloat(saver, xMin);
    writeFloat(saver, yMin);
    writeFloat(saver, xMax);
    writeFloat(saver, yMax);
}

void TBoxChunk::resolve(RootChunk* root) {
    // An id that no texture matches stays in m_textureId, so save still writes it.
    if (!m_textureId.empty() && root) {
        if (TexChunk* const found = root->findTextureById(m_textureId))
            setTexture(found);
    }
    Chunk::resolve(root);
}

void TBoxChunk::setTexture(TexChunk* texture) {
    // Clearing the id leaves the pointer as the only reference, which save turns back into id
    // text.
    m_texture = texture;
    m_textureId.clear();
    ++m_changeCount;
}

void TBoxChunk::setTextureId(std::string id) {
    m_textureId = std::move(id);
    ++m_changeCount;
}

void TBoxChunk::setRect(float x0, float y0, float x1, float y1) {
    xMin = x0;
    yMin = y0;
    xMax = x1;
    yMax = y1;
    ++m_changeCount;
}
