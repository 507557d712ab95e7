#pragma once

#include "vesklib/plugins/ScrivancePlugin.h"

// A plug-in that declares extra editable attributes per chunk type ("mesh"
// included) and per instance file.
class ScrivanceAttributesPlugin : public ScrivancePlugin {
public:
    ScrivanceAttributesPlugin(std::string name, std::unique_ptr<Malvor> interpreter,
                              std::unique_ptr<StatementList> program, StringAttribTable defines);
};
