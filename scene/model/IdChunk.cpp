/*
 * Loads, saves and prints an ID chunk's text, and generates that text on demand. An empty id is
 * filled from the scene time and a counter shared by every IdChunk, so save always writes a
 * non-empty id.
 */
#include "scene/model/IdChunk.h"

#include "scene/lum/LumIo.h"
#include "scene/base/MessageOutput.h"
#include "scene/base/SceneEnvironment.h"

#include "Core/Printf.h"

namespace {
int32_t s_idCounter = 0;
}

const char* IdChunk::layoutHelp() const { return "id code : string"; }

const char* IdChunk::descriptionHelp() const {
    return "An id chunk is an arbitrary string, uniquely generated as a way of identifying objects.";
}

// Prints the held text without generating one, so an id that is still empty prints as empty.
void IdChunk::dump(MessageOutput& out) { out.print("id: %s", m_id.c_str()); }

void IdChunk::load(Loader& loader) { readString(loader, m_id); }

void IdChunk::save(SmartSaver& saver) { writeString(saver, idText()); }

const std::string& IdChunk::idText() {
    if (m_id.empty()) {
        char text[256];
        // The counter advances on each generation, so two ids made at scene time 12 read 12.0 and
        // then 12.1.
        Core::snprintf(text, sizeof text, "%d.%d", sceneTime(), s_idCounter++);
        m_id = text;
    }
    return m_id;
}

void IdChunk::setIdText(std::string id) {
    m_id = std::move(id);
    // Only an explicit set bumps the change count; generation in idText does not.
    ++m_changeCount;
}
