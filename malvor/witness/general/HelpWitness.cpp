/*
 * Prints help for the "help" command through a HelpFormatter, as wrapped text or HTML. It covers a
 * topic list, the fixed text pages, the chunk types with their layout and kids, a list of the
 * registered witnesses and a page per witness. HelpWitness::work makes a HelpPrinter, opens a
 * message section with an empty token and calls run with the topic. run offers that topic to each
 * row of the topics table in order. A handler returns false when it does not take the topic, so
 * the first handler that takes it prints and the search stops. "all" calls every other handler
 * with a null topic, which each of them takes.
 */
#include "malvor/witness/general/HelpWitness.h"

#include "malvor/witness/general/HelpFormatter.h"
#include "malvor/witness/general/HelpPages.h"
#include "scene/model/ChunkRegistry.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// The pages of one help run. A null topic is the absent topic, which every
// page but "all" accepts (that is how "all" shows them).
class HelpPrinter {
public:
    HelpPrinter(Malvor& malvor, bool html) : m_malvor(malvor), m_out(malvor, html) {}

    // The pages of a topic; the topic list, after a complaint about a
    // topic that is not empty, when no page takes it.
    void run(const std::string& topic);

private:
    using Handler = bool (HelpPrinter::*)(const std::string* topic, const HelpPage* page);
    // A row of the topic table: the handler offered the topic, the name and description shown in
    // the topic list, and the fixed page handed to showPage (null for the other handlers).
    struct Topic {
        Handler handler;
        const char* name;
        const char* description;
        const HelpPage* page;
    };
    // run tries these rows from top to bottom, so a witness whose keyword equals the name of an
    // earlier row is never reached through that keyword.
    static const Topic topics[];

    bool showTopics(const std::string* topic, const HelpPage*);
    bool showPage(const std::string* topic, const HelpPage* page);
    bool showChunkTypes(const std::string* topic, const HelpPage*);
    bool showWitnessList(const std::string* topic, const HelpPage*);
    bool showWitnessPages(const std::string* topic, const HelpPage*);
    bool showAll(const std::string* topic, const HelpPage*);

    void witnessPage(const WitnessInfo& record);
    void parameters(Witness& command);
    void codeParameters(const Witness& command);
    // An empty verbatim line at indent 0, used as the separator throughout.
    void blank() { m_out.verbatim(0, HelpText, ""); }

    Malvor& m_malvor;
    HelpFormatter m_out;
};

// The helpPages indices follow the order stated in HelpPages.h: usage, variables, messages,
// scrivances.
const HelpPrinter::Topic HelpPrinter::topics[] = {
    {&HelpPrinter::showTopics, "topics", "what you are reading now", nullptr},
    {&HelpPrinter::showPage, "usage", "describes the commandline syntax", &helpPages[0]},
    {&HelpPrinter::showPage, "variables", "how to set and use variables", &helpPages[1]},
    {&HelpPrinter::showPage, "messages", "how to control the amount of debug output", &helpPages[2]},
    {&HelpPrinter::showPage, "scrivances", "about the scrivance script file syntax", &helpPages[3]},
    {&HelpPrinter::showChunkTypes, "lum", "describes the LUM file format", nullptr},
    {&HelpPrinter::showWitnessList, "witnesses", "lists the available witnesses", nullptr},
    {&HelpPrinter::showWitnessPages, "<witness>", "gives help about a specific witness", nullptr},
    {&HelpPrinter::showAll, "all", "displays all help pages one after another", nullptr},
};

// A null topic matches any name. This is how showAll makes each handler print unconditionally.
bool accepts(const std::string* topic, std::string_view name) {
    return !topic || *topic == name;
}

// With the default empty topic no row matches: no name is empty, sortedRecords finds no keyword
// equal to "", and showAll wants "all". The code falls through to the plain topic list with no
// complaint.
void HelpPrinter::run(const std::string& topic) {
    for (const Topic& row : topics) {
        if ((this->*row.handler)(&topic, row.page))
            return;
    }
    // The complaint is only for a real, unmatched topic, not for the empty default.
    if (!topic.empty()) {
        m_out.helpLine(0, HelpText, "Unknown help topic '%s'", topic.c_str());
        blank();
    }
    // A null topic, so showTopics always accepts here.
    showTopics(nullptr, nullptr);
}

// In HTML the "Run malvor -h" hint is left out and the "topics" and "<witness>" rows are skipped.
// %-11s pads each name to 11 columns so the descriptions line up.
bool HelpPrinter::showTopics(const std::string* topic, const HelpPage*) {
    if (!accepts(topic, "topics"))
        return false;
    if (!m_out.html()) {
        m_out.verbatim(0, HelpText, "Run 'malvor -h <topic>' to display selected help pages.");
        blank();
    }
    m_out.verbatim(0, HelpText, "Available topics:");
    blank();
    for (const Topic& row : topics) {
        const std::string_view name = row.name;
        if (m_out.html() && (name == "topics" || name == "<witness>"))
            continue;
        m_out.helpLine(4, HelpText, "!!!%-11s- %s", row.name, row.description);
    }
    return true;
}

// page must be non-null; only the rows that carry a helpPages entry point at this handler.
bool HelpPrinter::showPage(const std::string* topic, const HelpPage* page) {
    if (!accepts(topic, page->name))
        return false;
    for (size_t index = 0; index < page->lineCount; ++index)
        m_out.verbatim(0, HelpText, page->lines[index]);
    return true;
}

// ---- chunk types

std::string kidNames(const Chunk& chunk) {
    std::string names;
    // kidTags is walked as a zero-terminated array. A null pointer or a zero first tag leaves the
    // string empty, which comes back as "none". Tags A, B, 0 give "A, B" in their tag names.
    for (const int32_t* tag = chunk.kidTags(); tag && *tag; ++tag) {
        if (!names.empty())
            names += ", ";
        names += chunkTagName(*tag);
    }
    return names.empty() ? "none" : names;
}

bool HelpPrinter::showChunkTypes(const std::string* topic, const HelpPage*) {
    if (!accepts(topic, "lum"))
        return false;
    std::vector<RefCount<Chunk>> chunks;
    // Each registry entry's second member is a factory. Entries with a null factory, or whose
    // factory returns null, are skipped. The others are held in RefCount so they live until the
    // printing ends.
    for (auto type = chunkTypesBegin(); type != chunkTypesEnd(); ++type) {
        if (Chunk* const chunk = type->second ? type->second() : nullptr)
            chunks.emplace_back(chunk);
    }
    // Sorted by tag name. stable_sort keeps registry order for equal names.
    std::stable_sort(chunks.begin(), chunks.end(), [](const RefCount<Chunk>& a, const RefCount<Chunk>& b) {
        return chunkTagName(a->tag()) < chunkTagName(b->tag());
    });

    // Two blank lines go between chunk types, never before the first one.
    bool first = true;
    for (const RefCount<Chunk>& chunk : chunks) {
        if (!first) {
            blank();
            blank();
        }
        first = false;
        m_out.verbatim(0, HelpHeading, chunkTagName(chunk->tag()));
        // A null layout counts as empty and gives "(no chunk data)".
        const std::string_view layout = chunk->layoutHelp() ? chunk->layoutHelp() : "";
        if (layout.empty())
            m_out.verbatim(4, HelpText, "(no chunk data)");
        // Splits the layout on newlines, one verbatim line each. With "a\nb", find returns 1, then
        // npos, which is clamped to size, so the lines are "a" and "b". A trailing newline moves
        // start to size and adds no empty line.
        size_t start = 0;
        while (start < layout.size()) {
            const size_t end = std::min(layout.find('\n', start), layout.size());
            m_out.verbatim(4, HelpText, std::string(layout.substr(start, end - start)));
            start = end + 1;
        }
        blank();
        m_out.verbatim(4, HelpText, "kids: " + kidNames(*chunk));
        blank();
        // A null description prints as an empty paragraph.
        m_out.verbatim(4, HelpParagraph, chunk->descriptionHelp() ? chunk->descriptionHelp() : "");
    }
    return true;
}

// ---- commands

std::vector<const WitnessInfo*> sortedRecords(const Malvor& malvor, const std::string* keyword) {
    std::vector<const WitnessInfo*> records;
    // With a keyword the loop stops at the first record whose keyword text matches, so the result
    // holds at most one record. With null it holds every registered record.
    for (const auto& [id, record] : malvor.registry()) {
        if (keyword && record.keyword.text() != *keyword)
            continue;
        records.push_back(&record);
        if (keyword)
            break;
    }
    // Ordered by category, then keyword, so each category forms one run. The empty category sorts
    // first.
    std::stable_sort(records.begin(), records.end(), [](const WitnessInfo* a, const WitnessInfo* b) {
        if (a->category != b->category)
            return a->category < b->category;
        return a->keyword.text() < b->keyword.text();
    });
    return records;
}

bool HelpPrinter::showWitnessList(const std::string* topic, const HelpPage*) {
    if (!accepts(topic, "witnesses"))
        return false;
    m_out.verbatim(0, HelpText, "Available witnesses:");
    const std::string* category = nullptr;
    for (const WitnessInfo* record : sortedRecords(m_malvor, nullptr)) {
        // The first record gets a header only when its category is not empty. Later records get
        // one whenever the category differs from the previous record's. Records with no category
        // therefore come first with no header.
        const bool newCategory = category ? *category != record->category : !record->category.empty();
        if (newCategory) {
            blank();
            m_out.helpLine(4, HelpText, "%s:", record->category.c_str());
        }
        category = &record->category;
        m_out.helpLine(8, HelpText, "!!!%s", record->keyword.c_str());
    }
    return true;
}

// Does not use accepts. A null topic (from showAll) prints every witness, and a named topic prints
// at most one. Returns false when nothing matches, so run moves on to later rows.
bool HelpPrinter::showWitnessPages(const std::string* topic, const HelpPage*) {
    const std::vector<const WitnessInfo*> records = sortedRecords(m_malvor, topic);
    if (records.empty())
        return false;
    bool first = true;
    for (const WitnessInfo* record : records) {
        // Pages are separated by two blanks, a rule of 64 dashes and two more blanks. When called
        // from showAll a single blank comes before the first page.
        if (!first) {
            blank();
            blank();
            m_out.verbatim(0, HelpRule, std::string(64, '-'));
            blank();
            blank();
        } else if (!topic) {
            blank();
        }
        first = false;
        witnessPage(*record);
    }
    return true;
}

void HelpPrinter::witnessPage(const WitnessInfo& record) {
    // Builds a live instance only to read its result type and parameters. If create returns null,
    // nothing at all is printed for this record.
    const std::unique_ptr<Witness> command = record.create();
    if (!command)
        return;
    if (m_out.html())
        m_out.verbatim(0, HelpMarkup, "<table>");
    m_out.row("Name", record.keyword.text());
    m_out.row("Category", record.category);
    m_out.row("Author", record.author);
    m_out.row("C++ name", record.implementation.empty() ? "none" : record.implementation);
    const Variable* const result = command->result();
    // "void" when the witness has no result variable.
    m_out.row("Returns", result ? result->typeName() : "void");
    if (m_out.html())
        m_out.verbatim(0, HelpMarkup, "</table>");

    if (record.undoable) {
        blank();
        m_out.verbatim(0, HelpText, "This is an undoable (filter) witness.");
    }
    blank();
    if (!m_out.html())
        m_out.verbatim(0, HelpText, "Description:");
    m_out.verbatim(4, HelpParagraph, record.description);
    parameters(*command);
    codeParameters(*command);
}

// Defaults are shown by kind. A list default is shown as "optional" and any other as its string,
// e.g. "index - <type> (default '0')". Text mode puts the name line at indent 4, the description
// at indent 8 and blanks between parameters. HTML puts a blank before every parameter and wraps
// the name in <b>.
void HelpPrinter::parameters(Witness& command) {
    if (command.parameters.empty())
        return;
    blank();
    m_out.verbatim(0, HelpNote, "Parameters:");
    bool first = true;
    for (Parameter* const parameter : command.parameters) {
        const std::string name = parameter->name().text();
        const std::string type = parameter->variable()->typeName();
        std::string note;
        if (const Variable* const fallback = parameter->defaultValue()) {
            note = dynamic_cast<const ListVariable*>(fallback) ? std::string("optional")
                                                               : "default '" + fallback->toString() + "'";
        }
        if (m_out.html()) {
            blank();
            m_out.verbatim(0, HelpMarkup, "<b>");
            m_out.verbatim(0, HelpInline, name);
            m_out.verbatim(0, HelpMarkup, "</b> - ");
            m_out.verbatim(0, HelpText, note.empty() ? type : type + " (" + note + ")");
            m_out.verbatim(0, HelpText, parameter->description());
            continue;
        }
        if (!first)
            blank();
        first = false;
        m_out.verbatim(4, HelpText, name + " - " + type + (note.empty() ? "" : " (" + note + ")"));
        m_out.verbatim(8, HelpText, parameter->description());
    }
}

// Same layout as parameters. Here the default is always printed, so an empty fallback shows as
// "(default '')".
void HelpPrinter::codeParameters(const Witness& command) {
    if (command.codeParameters.empty())
        return;
    blank();
    m_out.verbatim(0, HelpNote, "C++ Parameters:");
    bool first = true;
    for (const Witness::CodeParameter& parameter : command.codeParameters) {
        const std::string typeAndDefault = parameter.type + " (default '" + parameter.fallback + "')";
        if (m_out.html()) {
            blank();
            m_out.verbatim(0, HelpMarkup, "<b>");
            m_out.verbatim(0, HelpInline, parameter.name);
            m_out.verbatim(0, HelpMarkup, "</b> - ");
            m_out.verbatim(0, HelpText, typeAndDefault);
            m_out.verbatim(0, HelpText, parameter.description);
            continue;
        }
        if (!first)
            blank();
        first = false;
        m_out.verbatim(4, HelpText, parameter.name + " - " + typeAndDefault);
        m_out.verbatim(8, HelpText, parameter.description);
    }
}

// Takes only an exact "all". It rejects a null topic, so it is never reached again from its own
// loop over null-topic handlers.
bool HelpPrinter::showAll(const std::string* topic, const HelpPage*) {
    if (!topic || *topic != "all")
        return false;
    bool first = true;
    for (const Topic& row : topics) {
        if (std::string_view(row.name) == "all")
            continue;
        if (!first) {
            blank();
            blank();
        }
        first = false;
        // Each other row gets a "<name> help" title and then its handler with a null topic. The
        // handlers' return values are ignored.
        m_out.helpLine(0, HelpTitle, "%s help", row.name);
        blank();
        (this->*row.handler)(nullptr, row.page);
    }
    return true;
}

}  // namespace

HelpWitness::HelpWitness(Malvor& owner) : GeneralWitness(owner) {
    addParameter(m_topic);
    addParameter(m_html);
}

void HelpWitness::work() {
    // The printer borrows owner and takes the html flag once. The section scope holds for the
    // whole run.
    HelpPrinter printer(owner, m_html.value);
    SectionScope scope(owner.messageOutput, StringToken());
    printer.run(m_topic.value);
}

// A temporary HelpWitness whose parameters are filled by assign and which executes with no block.
void HelpWitness::invoke(Malvor& malvor, const stringVariable& topic, const TypedVariable<bool>& html) {
    HelpWitness help(malvor);
    help.m_topic.assign(topic);
    help.m_html.assign(html);
    help.execute(nullptr);
}

WitnessInfo HelpWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "help", "Displays help about using Malvor, the available witnesses, etc", "system",
                       generalAuthor, "malvor_help", false, false, createWitness<HelpWitness>);
}
