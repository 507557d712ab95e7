/*
 * Finds the chunks an attributes page acts on by walking the scene tree. forEachSelectedNode
 * recurses through every node that passes the visibility condition and reports those the selection
 * condition accepts, so a selected node under an unselected visible one is still found. The page
 * walk uses it, by chunk kind, to reach the root itself, files, nodes, or the selected faces or
 * edges of selected nodes. The two queries at the end reuse the same walks, one for a shared file
 * name and one for a face check.
 */
#include "vesklib/views/AttribSelection.h"

#include "scene/chunks/EdgeChunk.h"
#include "scene/chunks/FaceChunk.h"
#include "scene/chunks/FileChunk.h"
#include "scene/chunks/NodeChunk.h"
#include "scene/model/ChunkTag.h"
#include "scene/model/IteratorCondition.h"
#include "scene/model/KidWalk.h"
#include "scene/model/RootChunk.h"

namespace {

// Visible to the pages: not hidden, and "sel" is "sel" or empty, so frozen
// chunks are neither covered nor walked through.
const IteratorCondition& pageVisible()
{
    return editableCondition;
}

// Calls handler for every selected node reachable through visible nodes.
template <class Holder>
void forEachSelectedNode(Holder* holder, const std::function<void(NodeChunk*)>& handler)
{
    // Recursion happens for every visible node, selected or not. Only the handler call depends on
    // selection.
    forEachKid<NodeChunk>(holder, [&](NodeChunk* node) {
        if (selectedCondition.accepts(*node->stringAttributes()))
            handler(node);
        forEachSelectedNode(node, handler);
    }, pageVisible());
}

} // namespace

// A null root or an unlisted kind calls the handler zero times.
void forEachPageChunk(RootChunk* root, int32_t kind, bool nodePage, const std::function<void(Chunk*)>& handler)
{
    if (!root)
        return;
    switch (kind) {
    case ChunkTag::ROOT:
        handler(root);
        break;
    case ChunkTag::FILE:
        if (!nodePage) {
            // The root's own files are filtered by selection, not visibility. The node-page branch
            // takes the visible files of each selected node.
            forEachKid<FileChunk>(root, [&](FileChunk* file) { handler(file); }, selectedCondition);
        } else {
            forEachSelectedNode(root, [&](NodeChunk* node) {
                forEachKid<FileChunk>(node, [&](FileChunk* file) { handler(file); }, pageVisible());
            });
        }
        break;
    case ChunkTag::NODE:
        forEachSelectedNode(root, [&](NodeChunk* node) { handler(node); });
        break;
    case ChunkTag::FACE:
        forEachSelectedNode(root, [&](NodeChunk* node) {
            forEachKid<FaceChunk>(node, [&](FaceChunk* face) { handler(face); }, selectedCondition);
        });
        break;
    case ChunkTag::EDGE:
        forEachSelectedNode(root, [&](NodeChunk* node) {
            forEachKid<EdgeChunk>(node, [&](EdgeChunk* edge) { handler(edge); }, selectedCondition);
        });
        break;
    default:
        break;
    }
}

// Files named "a" and "a" give "a"; "a" and "b" give an empty string; no files at all also give an
// empty string.
std::string fileOfSelectedNodes(RootChunk* root)
{
    std::string name;
    bool first = true;
    bool mixed = false;
    auto take = [&](FileChunk* file) {
        if (first) {
            name = file->filename();
            first = false;
        } else if (file->filename() != name) {
            mixed = true;
        }
    };
    if (!root)
        return name;
    // The root's visible files are taken first, then those of the selected nodes. All of them must
    // share one name.
    forEachKid<FileChunk>(root, take, pageVisible());
    forEachSelectedNode(root, [&](NodeChunk* node) { forEachKid<FileChunk>(node, take, pageVisible()); });
    return mixed ? std::string() : name;
}

bool allNodesHaveFaces(RootChunk* root)
{
    // With no selected nodes, or a null root, the result stays true.
    bool all = true;
    if (!root)
        return all;
    forEachSelectedNode(root, [&](NodeChunk* node) {
        bool any = false;
        // acceptAllCondition counts hidden or frozen faces too. Any face at all is enough for the
        // node.
        forEachKid<FaceChunk>(node, [&](FaceChunk*) { any = true; }, acceptAllCondition);
        all = all && any;
    });
    return all;
}
