#pragma once

#include "vesklib/output/OKDialog.h"
#include "vesklib/widgets/ParamWidget.h"

#include "scene/base/RefCount.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class AttrChunk;
class LumParameter;
class ParamEdit;

// The dialog of a menu plug-in: a parameter page on a temporary attribute
// chunk that holds the values remembered from the last run, so every kind of
// parameter gets its own widget (colour button, file-name field, array grid).
class PluginParamDialog : public OKDialog {
    Q_OBJECT
public:
    PluginParamDialog(const QString& caption, const std::vector<std::unique_ptr<LumParameter>>& parameters,
                      const std::map<int32_t, std::string>& strings, const std::map<int32_t, float>& numbers,
                      bool edit);
    ~PluginParamDialog() override;

    ParamEdit* page() const { return m_page; }
    // What every editor of the page holds, in editor order.
    ParamValues values() const;

private:
    RefCount<AttrChunk> m_values;
    ParamEdit* m_page;
};
