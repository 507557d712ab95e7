/*
 * Keeps a process-wide tree of named path nodes, each of which may own a TweakNode bound to a
 * program variable, and serves that tree to the tweak server through FroblyTweakSystem.
 * Registration functions resolve a name through TweakRegistry::lookUp, which creates missing path
 * nodes, and then hand the new variable node to the path node that ends the name. Server calls
 * look up the path and forward to its variable node. remove deletes a variable node and prunes
 * path nodes left empty. The colour, bin-curve and action helpers register several names plus an
 * "@" annotation, and their remove counterparts name the same set.
 */
#include "tweakvar/tweakregistry.h"

#include "riv/printable.h"

#include <Core/Debug.h>
#include <Core/Rampart/Singleton.h>
#include <Core/Utf8.h>
#include <Tallix/BinCurve/BinCurve1D.h>

#include <cstring>
#include <memory>
#include <string>

namespace TweakVar {

namespace {

// Room of the path buffer for "/" and the name, terminator included.
constexpr std::size_t maxNameLength = Core::cPath::bufferSize - 2;

// Both '/' and '\\' count, the same pair that annotationName and lastComponent split on.
bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

// True when the name resolves to at most 16 components at every step.
bool fitsPathBuffer(const char* name)
{
    // lookUp copies the name after a leading '/', so the name plus those two extra bytes must fit
    // Core::cPath::bufferSize.
    if (std::strlen(name) > maxNameLength)
        return false;
    int depth = 0;
    const char* cursor = name;
    while (*cursor) {
        while (isSeparator(*cursor))
            ++cursor;
        // Only leading blanks of a component are skipped; trailing blanks stay part of it.
        while (*cursor == ' ' || *cursor == '\t')
            ++cursor;
        const char* start = cursor;
        while (*cursor && !isSeparator(*cursor))
            ++cursor;
        const std::string_view element(start, std::size_t(cursor - start));
        // Doubled or trailing separators and whitespace-only components give empty elements,
        // which, like ".", add no depth.
        if (element.empty() || element == ".")
            continue;
        if (element == "..") {
            // ".." never climbs above the root, so "../../a" counts as depth 1.
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        // Depth is checked at every step, not only at the end, so a name that passes maxComponents
        // components before climbing back with ".." is still refused.
        if (++depth > TweakRegistry::maxComponents)
            return false;
    }
    return true;
}

// The annotation of a name: "@" before its last component.
std::string annotationName(const char* name)
{
    // For example "render/fog" becomes "render/@fog", and "fog" becomes "@fog".
    const std::string text = name;
    const std::size_t separator = text.find_last_of("/\\");
    if (separator == std::string::npos)
        return "@" + text;
    return text.substr(0, separator + 1) + "@" + text.substr(separator + 1);
}

std::string lastComponent(const char* name)
{
    const std::string text = name;
    const std::size_t separator = text.find_last_of("/\\");
    // "render/fog" gives "fog"; a name that ends in a separator gives an empty string.
    return separator == std::string::npos ? text : text.substr(separator + 1);
}

// Ownership moves to the path node only once the path exists. When there is no registry or the
// name is refused, the unique_ptr deletes the node on return and the caller gets null.
TweakNode* attach(const char* name, std::unique_ptr<TweakNode> node)
{
    TweakRegistry* registry = TweakRegistry::instance();
    TweakPathNode* pathNode = registry ? registry->findOrCreate(name) : nullptr;
    if (!pathNode)
        return nullptr;
    TweakNode* const added = node.release();
    pathNode->setNode(added);
    return added;
}

// The owned variable node of a path, or null.
TweakNode* variableNode(const char* path)
{
    // Null for a refused name, a missing path, or a path node that only holds kids.
    TweakRegistry* registry = TweakRegistry::instance();
    TweakPathNode* pathNode = registry ? registry->find(path) : nullptr;
    return pathNode ? pathNode->node() : nullptr;
}

} // namespace

TweakPathNode::~TweakPathNode()
{
    delete m_node;
    while (TweakPathNode* kid = firstKidNode())
        delete kid;
}

void TweakPathNode::walk()
{
    for (TweakPathNode* kid = firstKidNode(); kid; kid = kid->nextSiblingNode())
        kid->walk();
}

void TweakPathNode::remove()
{
    if (TweakPathNode* parent = parentNode())
        parent->removeKid(this);
    delete this;
}

TweakPathNode* TweakPathNode::createKid(const char* name)
{
    auto* kid = new TweakPathNode(name);
    addKid(kid);
    return kid;
}

TweakNode* TweakPathNode::setNode(TweakNode* node)
{
    TweakNode* const previous = m_node;
    m_node = node;
    return previous;
}

// Two passes over the kids, so every directory is reported before any variable. A path node that
// has both kids and a variable node is reported in both passes.
void FroblyTweakSystem::list(TweakInterface& interface, const char* directory)
{
    TweakRegistry* registry = TweakRegistry::instance();
    const TweakPathNode* parent = registry ? registry->find(directory) : nullptr;
    if (!parent)
        return;
    for (TweakPathNode* kid = parent->firstKidNode(); kid; kid = kid->nextSiblingNode()) {
        if (kid->hasKids())
            interface.directory(directory, kid->name().text());
    }
    for (TweakPathNode* kid = parent->firstKidNode(); kid; kid = kid->nextSiblingNode()) {
        if (TweakNode* node = kid->node())
            node->describe(interface, directory, kid->name().text());
    }
}

// Each setter forwards to the variable node of the path; a refused or unknown path, or one without
// a variable node, is ignored and the interface gets no call.
void FroblyTweakSystem::setLength(TweakInterface& interface, const char* path, int count)
{
    if (TweakNode* node = variableNode(path))
        node->setLength(interface, path, count);
}

void FroblyTweakSystem::setInt(TweakInterface& interface, const char* path, EntryType type, int value, int index)
{
    if (TweakNode* node = variableNode(path))
        node->setInt(interface, path, type, value, index);
}

void FroblyTweakSystem::setIntRange(TweakInterface& interface, const char* path, EntryType type, int min,
                                    int max)
{
    if (TweakNode* node = variableNode(path))
        node->setIntRange(interface, path, type, min, max);
}

void FroblyTweakSystem::setFloat(TweakInterface& interface, const char* path, EntryType type, float value,
                                 int index)
{
    if (TweakNode* node = variableNode(path))
        node->setFloat(interface, path, type, value, index);
}

void FroblyTweakSystem::setFloatRange(TweakInterface& interface, const char* path, EntryType type, float min,
                                      float max)
{
    if (TweakNode* node = variableNode(path))
        node->setFloatRange(interface, path, type, min, max);
}

void FroblyTweakSystem::setBool(TweakInterface& interface, const char* path, EntryType type, int value,
                                int index)
{
    if (TweakNode* node = variableNode(path))
        node->setBool(interface, path, type, value, index);
}

void FroblyTweakSystem::setEnum(TweakInterface& interface, const char* path, EntryType type, const char* text,
                                int index)
{
    if (TweakNode* node = variableNode(path))
        node->setEnum(interface, path, type, text, index);
}

void FroblyTweakSystem::setString(TweakInterface& interface, const char* path, EntryType type,
                                  const char* text, int index)
{
    if (TweakNode* node = variableNode(path))
        node->setString(interface, path, type, text, index);
}

// m_root takes the address of m_rootNode, which is valid before that member is constructed.
TweakRegistry::TweakRegistry() : m_system(new FroblyTweakSystem), m_root(&m_rootNode)
{
    // If the server list refuses the system, m_system is cleared so the destructor neither removes
    // nor deletes it.
    if (!RServer::TweakSystemList::instance().append(m_system)) {
        delete m_system;
        m_system = nullptr;
    }
}

// The body unregisters the system first; only then are the members destroyed, so m_rootNode
// deletes the whole tree and its variable nodes after the server can no longer reach them.
TweakRegistry::~TweakRegistry()
{
    if (m_system) {
        RServer::TweakSystemList::instance().remove(m_system);
        delete m_system;
    }
}

TweakRegistry* TweakRegistry::instance()
{
    return Core::cSingleton<TweakRegistry>::instance();
}

bool TweakRegistry::exists()
{
    return Core::cSingleton<TweakRegistry>::exists();
}

void destroyRegistry()
{
    Core::cSingleton<TweakRegistry>::destroy();
}

TweakPathNode* TweakRegistry::find(const char* name)
{
    return lookUp(name, false);
}

TweakPathNode* TweakRegistry::findOrCreate(const char* name)
{
    return lookUp(name, true);
}

TweakPathNode* TweakRegistry::lookUp(const char* name, bool create)
{
    if (!name)
        return nullptr;
    if (!fitsPathBuffer(name)) {
        Core::debugPrintf("Tweak path refused (over %d components or %d bytes): %s\n", maxComponents,
                          int(maxNameLength), RIV::printable(name).c_str());
        return nullptr;
    }
    // fitsPathBuffer has already bounded the length, so the strcpy below fits this buffer.
    char absolute[Core::cPath::bufferSize];
    absolute[0] = '/';
    std::strcpy(absolute + 1, name);
    // Every lookup reuses the registry's single m_path.
    m_path.set(absolute);

    TweakPathNode* node = m_root;
    // Without create, the walk stops at the first missing element with node null, and null is
    // returned. With create, each missing element is added under the current node, so "a/b/c" on
    // an empty tree creates three path nodes.
    for (int i = 0; i < m_path.count() && node; ++i) {
        const char* element = m_path.element(i);
        TweakPathNode* kid = static_cast<TweakPathNode*>(node->findKid(element));
        if (!kid && create)
            kid = node->createKid(element);
        node = kid;
    }
    return node;
}

TweakNode* addInt(const char* name, int* variable, int min, int max)
{
    return attach(name, std::make_unique<IntTweakNode>(variable, min, max));
}

TweakNode* addUInt(const char* name, unsigned* variable, unsigned min, unsigned max)
{
    return attach(name, std::make_unique<UIntTweakNode>(variable, min, max));
}

TweakNode* addFloat(const char* name, float* variable, float min, float max)
{
    return attach(name, std::make_unique<FloatTweakNode>(variable, min, max));
}

TweakNode* addBool(const char* name, std::uint8_t* variable)
{
    return attach(name, std::make_unique<BoolTweakNode>(variable));
}

TweakNode* addStringEnum(const char* name, int* variable, const StringEnumPair* table, int count)
{
    return attach(name, std::make_unique<StringEnumTweakNode>(variable, table, count));
}

TweakNode* addEnum(const char* name, int* variable, const char* const* texts, int allowedMask)
{
    return attach(name, std::make_unique<EnumTweakNode>(variable, texts, allowedMask));
}

TweakNode* addFloatList(const char* name, FloatList* list, float min, float max)
{
    return attach(name, std::make_unique<FloatListTweakNode>(list, min, max));
}

TweakNode* addString(const char* name, Core::cGenString* variable)
{
    return attach(name, std::make_unique<StringTweakNode>(variable));
}

TweakNode* addConstString(const char* name, const char* text)
{
    return attach(name, std::make_unique<ConstStringTweakNode>(text));
}

// "tools/reset" registers "tools/@reset" holding ":reset:action:reset ".
TweakNode* addAction(const char* name)
{
    const std::string last = lastComponent(name);
    const std::string text = ":" + last + ":action:" + last + " ";
    return addConstString(annotationName(name).c_str(), text.c_str());
}

// Returns the bool node, not the annotation.
TweakNode* addBoolAction(const char* name, std::uint8_t* variable)
{
    TweakNode* const node = addBool(name, variable);
    addAction(name);
    return node;
}

// "sky/tint" registers "sky/tint_r", "sky/tint_g" and "sky/tint_b", each limited to 0 to 1, plus
// "sky/@tint" holding ":tint:color:tint_r tint_g tint_b". The annotation names its parts by last
// component only, since they sit beside it.
TweakNode* addColour(const char* name, float* red, float* green, float* blue)
{
    const std::string base = name;
    addFloat((base + "_r").c_str(), red, 0.0f, 1.0f);
    addFloat((base + "_g").c_str(), green, 0.0f, 1.0f);
    addFloat((base + "_b").c_str(), blue, 0.0f, 1.0f);
    const std::string last = lastComponent(name);
    const std::string text = ":" + last + ":color:" + last + "_r " + last + "_g " + last + "_b";
    return addConstString(annotationName(name).c_str(), text.c_str());
}

TweakNode* addColour(const char* name, float* rgb)
{
    // rgb must point at three consecutive floats.
    return addColour(name, rgb, rgb + 1, rgb + 2);
}

// The curve node sits at the name, and two float nodes point into the curve's own range fields
// with the same limits, so curve must be non-null. The curve node is returned.
TweakNode* addBinCurve(const char* name, Tallix::cBinCurve1D* curve, float min, float max)
{
    TweakNode* const node = attach(name, std::make_unique<BinCurveTweakNode>(curve, min, max));
    const std::string base = name;
    addFloat((base + "_xrange").c_str(), &curve->xrangeField(), min, max);
    addFloat((base + "_frange").c_str(), &curve->frangeField(), min, max);
    return node;
}

void remove(const char* name)
{
    // Checking exists first keeps a removal after destroyRegistry from creating a new registry.
    if (!TweakRegistry::exists())
        return;
    TweakRegistry* registry = TweakRegistry::instance();
    TweakPathNode* node = registry->find(name);
    if (!node)
        return;
    // setNode hands back the old variable node, which is deleted here; deleting null does nothing.
    delete node->setNode(nullptr);
    // Climbs toward the root, deleting each path node that has neither kids nor a variable node,
    // and stops at the first node still in use. Removing "a/b/c" while "a/x" exists deletes c and
    // b and keeps a.
    while (node && node != registry->root() && !node->hasKids() && !node->node()) {
        // The parent is read before remove(), which deletes node.
        TweakPathNode* parent = node->parentNode();
        node->remove();
        node = parent;
    }
}

// Undoes addAction or addBoolAction: the variable and its "@" annotation.
void removeAnnotated(const char* name)
{
    remove(name);
    remove(annotationName(name).c_str());
}

// The same four names that addColour registers.
void removeColour(const char* name)
{
    const std::string base = name;
    remove((base + "_r").c_str());
    remove((base + "_g").c_str());
    remove((base + "_b").c_str());
    remove(annotationName(name).c_str());
}

void removeBinCurve(const char* name)
{
    const std::string base = name;
    remove(name);
    remove((base + "_xrange").c_str());
    remove((base + "_frange").c_str());
}

// instance() creates the registry if none exists yet.
void debugDump()
{
    Core::debugPrintf("debug dump...\n");
    if (TweakRegistry* registry = TweakRegistry::instance())
        registry->root()->walk();
}

// m_value is declared before m_node, so it is initialised before its address is registered; the
// node keeps pointing at this object's m_value.
TweakFloat::TweakFloat(float value, const char* name, float min, float max)
    : m_value(value), m_node(addFloat(name, &m_value, min, max))
{
}

TweakInt::TweakInt(int value, const char* name, int min, int max)
    : m_value(value), m_node(addInt(name, &m_value, min, max))
{
}

} // namespace TweakVar
