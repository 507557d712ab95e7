/*
 * Builds a menu plug-in's parameter dialog. The remembered strings and numbers are first copied
 * into a fresh attribute chunk; the parameters are then grouped into rows that edit that chunk,
 * and the page is loaded. In edit mode a warning sits above the page, and the page is hidden when
 * there are no parameters. values() concatenates what each editor holds.
 */
#include "vesklib/plugins/PluginParamDialog.h"

#include "vesklib/views/ParamEdit.h"

#include "scene/lum/LumParameter.h"
#include "scene/model/AttrChunk.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A run starts with a parameter and takes every following one whose name
// begins with the run's first name; each run is one row.
void addRuns(ParamEdit* page, const std::vector<std::unique_ptr<LumParameter>>& parameters, const Chunk* object)
{
    // Names "color", "colorMode", "size" give the rows [color, colorMode] and [size]; each name is
    // compared only with the run's first name.
    for (size_t first = 0; first < parameters.size();) {
        const std::string lead = parameters[first]->name.text();
        std::vector<ParamEdit::Pair> row{{parameters[first].get(), object}};
        size_t next = first + 1;
        while (next < parameters.size() && parameters[next]->name.text().starts_with(lead))
            row.emplace_back(parameters[next++].get(), object);
        page->addRow(row, false);
        first = next;
    }
}

} // namespace

PluginParamDialog::PluginParamDialog(const QString& caption,
                                     const std::vector<std::unique_ptr<LumParameter>>& parameters,
                                     const std::map<int32_t, std::string>& strings,
                                     const std::map<int32_t, float>& numbers, bool edit)
    : OKDialog(nullptr, caption, OKDialog::WithCancel), m_values(new AttrChunk)
{
    // The tokens arrive as ids and are turned back into StringTokens.
    for (const auto& [token, text] : strings)
        m_values->setStringAttr(StringToken::fromId(token), StringToken(text), false);
    for (const auto& [token, number] : numbers)
        m_values->setNumberAttr(StringToken::fromId(token), number, false);

    m_page = new ParamEdit(this, false, std::string());
    addRuns(m_page, parameters, m_values.get());
    // Called once every row has been added.
    m_page->load(nullptr, false);

    auto* const row = new QHBoxLayout;
    // The stretches on both sides centre the contents horizontally.
    row->addStretch();
    if (edit) {
        auto* const column = new QVBoxLayout;
        column->addWidget(
            new QLabel(QStringLiteral("Warning: this operation cannot be undone.\nBetter save your work first!")));
        if (!parameters.empty()) {
            column->addSpacing(24);
            column->addWidget(m_page);
        } else {
            // With no parameters only the warning shows.
            m_page->hide();
        }
        row->addLayout(column);
    } else {
        row->addWidget(m_page);
    }
    row->addStretch();
    addLayout(row);
}

// Defined here, where AttrChunk's definition is included, so m_values is released with its type
// complete.
PluginParamDialog::~PluginParamDialog() = default;

ParamValues PluginParamDialog::values() const
{
    ParamValues all;
    // Values are appended in editor order; duplicates are not merged.
    for (const ParamWidget* const editor : m_page->editors()) {
        const ParamValues values = editor->values();
        all.strings.insert(all.strings.end(), values.strings.begin(), values.strings.end());
        all.numbers.insert(all.numbers.end(), values.numbers.begin(), values.numbers.end());
    }
    return all;
}
