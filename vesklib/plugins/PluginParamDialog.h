#pragma once

#include "vesklib/output/OKDialog.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class LumParameter;

// The dialog of a menu plug-in: one editor per parameter, showing the values
// remembered from the last run; after OK, the values the editors hold.
class PluginParamDialog : public OKDialog {
    Q_OBJECT
public:
    PluginParamDialog(const QString& caption, const std::vector<std::unique_ptr<LumParameter>>& parameters,
                      const std::map<int32_t, std::string>& strings, const std::map<int32_t, float>& numbers,
                      bool edit);

    // Token id -> value of every editor.
    const std::map<int32_t, std::string>& strings() const { return m_strings; }
    const std::map<int32_t, float>& numbers() const { return m_numbers; }

private:
    void collect();

    std::vector<std::function<void()>> m_readers;
    std::map<int32_t, std::string> m_strings;
    std::map<int32_t, float> m_numbers;
};
