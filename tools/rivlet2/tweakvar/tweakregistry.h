#pragma once
// The process-wide tree of served variables, the registration functions that
// fill it and the tweak system that serves it.
#include "tweakvar/tweaknode.h"

#include <Core/Rampart/Path.h>
#include <Core/Rampart/PathNode.h>
#include <Core/Rampart/RefString.h>

#include <cstdint>

namespace Tallix {
class cBinCurve1D;
}

namespace TweakVar {

// A named node of the tree with an optional owned variable node.
class TweakPathNode : public Core::cCustomStringPathNode<Core::cGenString> {
public:
    explicit TweakPathNode(const char* name) : Core::cCustomStringPathNode<Core::cGenString>(name) {}
    // Deletes the owned node, then every kid.
    ~TweakPathNode() override;

    // Visits every node below; prints nothing.
    virtual void walk();
    // Unlinks from the parent, then deletes itself.
    virtual void remove();
    virtual TweakPathNode* createKid(const char* name);

    TweakNode* node() const { return m_node; }
    // The earlier node is returned, not deleted.
    TweakNode* setNode(TweakNode* node);
    TweakPathNode* firstKidNode() const { return static_cast<TweakPathNode*>(firstKid()); }
    TweakPathNode* nextSiblingNode() const { return static_cast<TweakPathNode*>(nextSibling()); }
    TweakPathNode* parentNode() const { return static_cast<TweakPathNode*>(parent()); }
    bool hasKids() const { return firstKid() != nullptr; }

private:
    TweakNode* m_node = nullptr;
};

// The tree as the tweak server sees it.
class FroblyTweakSystem final : public RServer::TweakSystem {
public:
    void list(TweakInterface& interface, const char* directory) override;
    void setLength(TweakInterface& interface, const char* path, int count) override;
    void setInt(TweakInterface& interface, const char* path, EntryType type, int value, int index) override;
    void setIntRange(TweakInterface& interface, const char* path, EntryType type, int min, int max) override;
    void setFloat(TweakInterface& interface, const char* path, EntryType type, float value, int index) override;
    void setFloatRange(TweakInterface& interface, const char* path, EntryType type, float min,
                       float max) override;
    void setBool(TweakInterface& interface, const char* path, EntryType type, int value, int index) override;
    void setEnum(TweakInterface& interface, const char* path, EntryType type, const char* text,
                 int index) override;
    void setString(TweakInterface& interface, const char* path, EntryType type, const char* text,
                   int index) override;
};

// Created on first use by any registration, lookup or server call; destroyed
// by stopTweakServer (destroyRegistry).
class TweakRegistry {
public:
    static constexpr int maxComponents = Core::cPath::maxElements;

    TweakRegistry();
    ~TweakRegistry();
    TweakRegistry(const TweakRegistry&) = delete;
    TweakRegistry& operator=(const TweakRegistry&) = delete;

    static TweakRegistry* instance();
    static bool exists();

    // The path node of a name; null when missing (or refused: a name of more
    // than 16 components or too long for the path buffer).
    TweakPathNode* find(const char* name);
    TweakPathNode* findOrCreate(const char* name);
    TweakPathNode* root() { return m_root; }

private:
    TweakPathNode* lookUp(const char* name, bool create);

    FroblyTweakSystem* m_system;
    Core::cPath m_path;
    TweakPathNode* m_root;
    TweakPathNode m_rootNode{""};
};

void destroyRegistry();

TweakNode* addInt(const char* name, int* variable, int min, int max);
TweakNode* addUInt(const char* name, unsigned* variable, unsigned min, unsigned max);
TweakNode* addFloat(const char* name, float* variable, float min, float max);
TweakNode* addBool(const char* name, std::uint8_t* variable);
TweakNode* addStringEnum(const char* name, int* variable, const StringEnumPair* table, int count);
TweakNode* addEnum(const char* name, int* variable, const char* const* texts, int allowedMask);
TweakNode* addFloatList(const char* name, FloatList* list, float min, float max);
TweakNode* addString(const char* name, Core::cGenString* variable);
TweakNode* addConstString(const char* name, const char* text);
TweakNode* addAction(const char* name);
TweakNode* addBoolAction(const char* name, std::uint8_t* variable);
// Returns the colour annotation's node.
TweakNode* addColour(const char* name, float* red, float* green, float* blue);
TweakNode* addColour(const char* name, float* rgb);
TweakNode* addBinCurve(const char* name, Tallix::cBinCurve1D* curve, float min, float max);

void remove(const char* name);
void removeAnnotated(const char* name);
void removeColour(const char* name);
void removeBinCurve(const char* name);
void debugDump();

// A float served under a name; reads like a plain number.
class TweakFloat {
public:
    TweakFloat(float value, const char* name, float min, float max);
    TweakFloat(const TweakFloat&) = delete;
    TweakFloat& operator=(const TweakFloat&) = delete;

    operator float() const { return loadShared(m_value); }
    TweakNode* node() const { return m_node; }

private:
    float m_value;
    TweakNode* m_node;
};

class TweakInt {
public:
    TweakInt(int value, const char* name, int min, int max);
    TweakInt(const TweakInt&) = delete;
    TweakInt& operator=(const TweakInt&) = delete;

    operator int() const { return loadShared(m_value); }
    TweakNode* node() const { return m_node; }

private:
    int m_value;
    TweakNode* m_node;
};

} // namespace TweakVar
