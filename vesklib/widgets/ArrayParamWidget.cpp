/*
 * Shows an array parameter as a grid of NumberEdit cells: a header row of element labels built
 * from the first row of tokens, then one row of cells per token row, each column taking its
 * element's range and digits. load reads each cell from the chunk's number attribute named by the
 * matching token, and values returns token and value pairs in the same row-major order. Cell
 * changes and editing state are forwarded as this widget's own signals.
 */
#include "vesklib/widgets/ArrayParamWidget.h"

#include "vesklib/widgets/NumParamWidget.h"
#include "vesklib/widgets/NumberEdit.h"

#include "scene/lum/LumParameter.h"
#include "scene/model/Chunk.h"

#include <QGridLayout>
#include <QLabel>

#include <cctype>

namespace {

// '_' becomes a space and each word starts with a capital.
std::string prettifyName(const std::string& text) {
    // For example "blur_amount" becomes "Blur Amount"; the separators ' ', '/', ':' and ';' stay
    // in place and start a new word.
    std::string pretty = text;
    bool wordStart = true;
    for (char& c : pretty) {
        if (c == '_')
            c = ' ';
        if (c == ' ' || c == '/' || c == ':' || c == ';') {
            wordStart = true;
            continue;
        }
        if (wordStart)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        wordStart = false;
    }
    return pretty;
}

// The element's part of its token text: after the name and its separator and,
// for a true array, after the row number.
std::string elementLabel(const ArrayLumParameter& parameter, StringToken token) {
    const std::string& text = token.text();
    // Skips the name and one separator, clamped to the text size. For name "tint" and token
    // "tint_red", start is 5, giving "Red"; for an array token "tint_0_red", the next '_' is at 6,
    // so start is 7. A token with no further '_' gives an empty label.
    size_t start = std::min(parameter.name.text().size() + 1, text.size());
    if (parameter.isArray) {
        const size_t underscore = text.find('_', start);
        start = underscore == std::string::npos ? text.size() : underscore + 1;
    }
    return prettifyName(text.substr(start));
}

}  // namespace

ArrayParamWidget::ArrayParamWidget(QWidget* owner, ArrayLumParameter* parameter, const Chunk* object, bool compact,
                                   bool finalOnly)
    : QWidget(owner), ParamWidget(owner, object, parameter) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    // Header labels come only from the first token row; with no tokens there is neither a header
    // nor any cell.
    const auto& tokens = parameter->elementTokens;
    const int columns = parameter->elements;
    if (!tokens.empty()) {
        for (int i = 0; i < columns; ++i) {
            const std::string label = elementLabel(*parameter, tokens.front()[static_cast<size_t>(i)]);
            grid->addWidget(new QLabel(QString::fromStdString(label), this), 0, i);
        }
    }
    for (size_t r = 0; r < tokens.size(); ++r) {
        std::vector<NumberEdit*> row;
        for (int i = 0; i < columns; ++i) {
            const auto e = static_cast<size_t>(i);
            auto* cell = new NumberEdit(this, 64, compact ? 1.0f : 1.25f, parameter->minimums[e],
                                        parameter->maximums[e], parameter->digitsPerElement[e], false, 1.0f, 0.0f,
                                        numberFieldFlags(finalOnly));
            cell->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            connect(cell, qOverload<float>(&NumberEdit::changed), this, qOverload<>(&ArrayParamWidget::changed));
            connect(cell, &NumberEdit::editing, this, &ArrayParamWidget::editing);
            // Cell rows start at grid row 1 because row 0 holds the header labels.
            grid->addWidget(cell, static_cast<int>(r) + 1, i);
            row.push_back(cell);
        }
        m_cells.push_back(std::move(row));
    }
}

void ArrayParamWidget::load(const Chunk* object, bool merge) {
    const auto& tokens = static_cast<ArrayLumParameter*>(m_parameter)->elementTokens;
    for (size_t r = 0; r < m_cells.size(); ++r) {
        for (size_t i = 0; i < m_cells[r].size(); ++i) {
            // A null object loads 0 into every cell; merge is passed through to loadNumberField.
            const float value = object ? object->numberAttributes()->get(tokens[r][i]) : 0.0f;
            loadNumberField(m_cells[r][i], value, merge);
        }
    }
}

ParamValues ArrayParamWidget::values() const {
    const auto& tokens = static_cast<ArrayLumParameter*>(m_parameter)->elementTokens;
    ParamValues values;
    for (size_t r = 0; r < m_cells.size(); ++r)
        for (size_t i = 0; i < m_cells[r].size(); ++i)
            values.numbers.emplace_back(tokens[r][i], m_cells[r][i]->value());
    return values;
}

// Re-emits with this, so listeners can tell which parameter widget changed.
void ArrayParamWidget::changed() { emit changed(this); }
