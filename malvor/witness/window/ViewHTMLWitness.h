#pragma once

#include "malvor/witness/general/GeneralWitness.h"

#include <QTextBrowser>

// The page of "ViewHTML": every page, the first and each link followed, is
// what the call's block leaves in $html after a run with $url set to the
// link.
class ViewHTMLBrowser : public QTextBrowser {
public:
    ViewHTMLBrowser(Malvor& owner, StatementList* block, QWidget* parent);

    using QTextBrowser::setSource;
    // Generates and shows the page for a link; on a script error the
    // dialog closes instead.
    void setSource(const QString& link);

protected:
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

private:
    std::string pageText() const;

    Malvor& m_owner;
    StatementList* m_block;
};

// "ViewHTML": shows the pages its block generates in a modal window.
class ViewHTMLWitness : public GeneralWitness {
public:
    explicit ViewHTMLWitness(Malvor& owner);
    const char* name() const override { return "ViewHTML"; }
    void runBlock(StatementList* block) override;
    static WitnessInfo makeInfo(Malvor& owner);

private:
    TypedParameter<stringVariable> m_title{"title", "Window title", stringVariable("Malvor HTML Viewer")};
    TypedParameter<stringVariable> m_url{"url", "Starting URL", stringVariable("")};
    // Shown by the help; the display does not scale.
    TypedParameter<intVariable> m_scale{"scale", "Scale the display", intVariable(10)};
    TypedParameter<intVariable> m_width{"width", "Window width", intVariable(800)};
    TypedParameter<intVariable> m_height{"height", "Window height", intVariable(800)};
};
