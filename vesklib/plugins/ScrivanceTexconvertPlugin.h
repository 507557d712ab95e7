#pragma once

#include "vesklib/plugins/ScrivancePlugin.h"

// A script the renderer runs to bring texture chunks into the form the
// device needs; registered under its name.
class ScrivanceTexconvertPlugin : public ScrivancePlugin {
public:
    ScrivanceTexconvertPlugin(std::string name, std::unique_ptr<Malvor> interpreter,
                              std::unique_ptr<StatementList> program, StringAttribTable defines);
};
