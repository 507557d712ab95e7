#pragma once

#include "vesklib/docs/VeskTool.h"
#include "vesklib/widgets/Color3.h"

// A tool of the scene document. Besides the notices every tool gets, it
// keeps its settings in the scene and follows the document's colour.
class LumTool : public VeskTool {
    Q_OBJECT
public:
    using VeskTool::VeskTool;

    // The document restored its own settings; the views follow.
    virtual void restoreState();
    // The document stored its own settings; the views follow.
    virtual void prepareSave();
    // The document's colour changed while this tool is the current one.
    virtual void setColor(const cColor3& color);
};
