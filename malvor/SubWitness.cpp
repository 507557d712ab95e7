/*
 * Defines script subroutines, calls them, and runs the caller's block from inside a subroutine
 * body. At compile time, SubWitness registers a new witness whose data is a SubroutineData holding
 * the shared body and the argument names. A name registered without a body can get one from a
 * later sub of the same name. Each call makes a Subroutine through create(), which turns the
 * argument names into string parameters. execute() pushes the block written after the call onto a
 * process-wide callback stack, runs the body with the arguments and the return variable saved and
 * restored, then pops the stack. CallbackWitness runs the top of that stack, and ExampleWitness
 * prints its parameters and then runs its block.
 */
#include "malvor/SubWitness.h"

#include "malvor/StatementList.h"
#include "scene/model/RootChunk.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Passed as the author field of every WitnessInfo built in this file.
const char* const author = "malvor";

// One entry per active subroutine call, innermost last: the function to run and the block written
// after that call.
std::vector<std::pair<CallbackFunction, StatementList*>> callbackStack;

// Subroutines whose source is being printed, so a body that calls itself
// prints once.
std::set<const SubroutineData*> printing;

// Counts active subroutine calls of any subroutine, across the process, against
// Subroutine::maxDepth (100).
int subroutineDepth = 0;

}  // namespace

// ---- definitions

SubroutineData::SubroutineData(std::shared_ptr<StatementList> body,
                               std::vector<std::string> argumentNames)
    : body(std::move(body)), argumentNames(std::move(argumentNames)) {}

std::string SubroutineData::source() const {
    // Returns empty text for a declaration without a body, and for a subroutine already being
    // printed further up.
    if (!body || printing.count(this))
        return {};
    printing.insert(this);
    std::string text = body->toString(0);
    // Removing the marker after printing lets later requests print the source again.
    printing.erase(this);
    return text;
}

SubWitness::SubWitness(Malvor& owner) : Witness(owner) {
    addParameter(m_name);
    addParameter(m_args);
}

void SubWitness::compileBlock(std::shared_ptr<StatementList>& block) {
    const StringToken keyword(m_name.value);
    // If the name already names a witness, it must be a subroutine registered without a body. This
    // block then becomes that body, and args must be empty because the argument names came with
    // the first declaration.
    if (WitnessInfo* const existing = owner.findWitness(keyword)) {
        auto* const data = dynamic_cast<SubroutineData*>(existing->data.get());
        if (!data) {
            error("Subroutine %s is already defined", m_name.value.c_str());
            return;
        }
        if (data->body) {
            error("Subroutine %s already has a body", m_name.value.c_str());
            return;
        }
        if (m_args.size() != 0) {
            error("Subroutine %s has a previous argument list declaration", m_name.value.c_str());
            return;
        }
        // The body moves into the shared data, and block is left empty in both branches.
        data->body = std::move(block);
        block.reset();
        // If the script later fails to compile, the undo action removes the body, leaving a
        // declaration without a body. The lambda holds the shared data so that data stays valid
        // until then.
        owner.undoOnFailedCompile([held = existing->data, data] { data->body.reset(); });
        return;
    }
    // A new name registers a witness that creates a Subroutine for each call, with the body and
    // the argument names as its data.
    std::vector<std::string> names;
    for (const stringVariable& argument : m_args)
        names.push_back(argument.value);
    WitnessInfo& stored = owner.registerWitness(WitnessInfo(owner, m_name.value.c_str(), "subroutine",
                                                            "subroutine", "subwitness", "", false,
                                                            false, Subroutine::create));
    stored.data = std::make_shared<SubroutineData>(std::move(block), std::move(names));
    block.reset();
}

void SubWitness::execute(StatementList* block) {
    // The definition already happened during compileBlock; at run time sub only runs its own block
    // under its section.
    SectionScope scope(owner.messageOutput, StringToken(name()));
    runBlock(block);
}

WitnessInfo SubWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "sub",
                       "Defines a named subroutine, using the block of code inside the following { } "
                       "braces. String parameters are passed in through the variables named in the args "
                       "parameter list, and the return value (if any) should be assigned to $return",
                       "control", author, "", true, false, createWitness<SubWitness>);
}

// ---- calls

Subroutine::Subroutine(Malvor& owner, std::string name, const SubroutineData* data)
    : Witness(owner), m_name(std::move(name)) {
    // Without data the call has no body, and execute reports that.
    if (!data)
        return;
    // Each call shares ownership of the body, so the body stays alive while the call exists. Each
    // argument name becomes a string parameter with the same name and an empty default.
    m_body = data->body;
    for (const std::string& argument : data->argumentNames) {
        m_arguments.push_back(
            std::make_unique<TypedParameter<stringVariable>>(argument, argument, stringVariable("")));
        addParameter(*m_arguments.back());
    }
}

std::unique_ptr<Witness> Subroutine::create(const WitnessInfo& info) {
    return std::make_unique<Subroutine>(*info.owner, info.keyword.text(),
                                        dynamic_cast<const SubroutineData*>(info.data.get()));
}

void Subroutine::execute(StatementList* block) {
    if (!m_body) {
        error("Subroutine %s has no body", m_name.c_str());
        return;
    }
    // This depth counts subroutine calls only; the blocks of the body also count against
    // StatementList's run depth.
    if (subroutineDepth >= maxDepth) {
        error("Subroutine %s nests deeper than %d calls", m_name.c_str(), maxDepth);
        return;
    }
    ++subroutineDepth;
    // Pushing and popping around the body makes callback() inside it see this call's block at the
    // top. If the call has no block, runBlockCallback receives null and runs nothing.
    pushCallback(runBlockCallback, block);
    runBody();
    popCallback();
    --subroutineDepth;
}

// Arguments and "return" are saved around the body and put back after it.
void Subroutine::runBody() {
    // Put back in the order of the names' ids.
    std::vector<std::pair<int32_t, std::unique_ptr<Variable>>> saved;
    // Room for one entry per argument plus the return variable.
    saved.reserve(m_arguments.size() + 1);
    // Each name is saved once and the first save wins. An argument named like the return variable,
    // or a repeated argument name, therefore gets back the value it had before the call.
    const auto save = [&](StringToken name) {
        for (const auto& entry : saved)
            if (entry.first == name.id())
                return;
        saved.emplace_back(name.id(), owner.variables.getClone(name));
    };
    save(MalvorTokens::returned);
    // The return variable starts cleared, so a body that never assigns it gives no result.
    owner.variables.set(MalvorTokens::returned, nullptr);
    for (const auto& argument : m_arguments) {
        save(argument->name());
        // An empty argument clears the variable instead of setting it to an empty string.
        if (argument->value.empty())
            owner.variables.set(argument->name(), nullptr);
        else
            owner.variables.setString(argument->name(), argument->value);
    }

    m_body->execute(MalvorTokens::cmd);

    // The result is read before the restore, which would overwrite the return variable with the
    // caller's value.
    m_result = owner.variables.getClone(MalvorTokens::returned);
    std::sort(saved.begin(), saved.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [id, value] : saved)
        owner.variables.set(StringToken::fromId(id), std::move(value));
}

// ---- callbacks

void pushCallback(CallbackFunction function, StatementList* block) {
    callbackStack.emplace_back(function, block);
}

void popCallback() {
    // Popping an empty stack does nothing.
    if (!callbackStack.empty())
        callbackStack.pop_back();
}

void runBlockCallback(StatementList* block) {
    // Runs the block written after the subroutine call in the "cmd" section.
    if (block)
        block->execute(MalvorTokens::cmd);
}

void CallbackWitness::execute(StatementList* block) {
    SectionScope scope(owner.messageOutput, StringToken(name()));
    // The caller's block runs first, then callback()'s own block, unless the first run set an
    // error.
    invokeTop();
    if (!owner.errorFlag)
        runBlock(block);
}

// The top callback is off the stack while it runs, so a callback inside it
// reaches the next enclosing subroutine call.
void CallbackWitness::invokeTop() {
    if (callbackStack.empty()) {
        error("No callback function has been set");
        return;
    }
    // Example: sub A calls B, so the stack holds A's block, then B's. callback() in B's body pops
    // B's block and runs it. That block is code inside A's body, so a callback() within it reaches
    // A's block.
    const auto top = callbackStack.back();
    callbackStack.pop_back();
    top.first(top.second);
    // Pushing the copy back means a later callback() in the same body runs the same block again.
    callbackStack.push_back(top);
}

WitnessInfo CallbackWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "callback",
                       "Used in conjunction with the sub witness, callback can be issued at any point "
                       "during the subroutine code to execute whatever code was written inside the {} "
                       "block after the call to that subroutine (see scrivance/function.scrivance for an "
                       "example: this is initially confusing but a very powerful mechanism!)",
                       "control", author, "", false, false, createWitness<CallbackWitness>);
}

// ---- example

ExampleWitness::ExampleWitness(Malvor& owner) : Witness(owner) {
    addParameter(m_eger);
    addParameter(m_ent);
    addParameter(m_ic);
    addParameter(m_ing);
    addParameter(m_astrophe);
    addParameter(m_egral);
    // This parameter is listed for programs that call the command directly; scripts have no way to
    // set it.
    codeParameters.push_back({"ExampleWitness::Callback", "callback", "NULL",
                              "Cannot be given from scripts; adds function when the command is called "
                              "directly from the program"});
}

void ExampleWitness::execute(StatementList* block) {
    // Prints each parameter value in turn, and a note when the LUM parameter holds no file.
    SectionScope scope(owner.messageOutput, StringToken(name()));
    print("Hello, I'm Japanese, don't you know!");
    print("int eger = %d", m_eger.value);
    for (int index = 0; index < m_ent.size(); ++index)
        print("string ent[%d] = '%s'", index, m_ent.items[index].value.c_str());
    for (int index = 0; index < m_ic.size(); ++index)
        print("bool list ic[%d] = %d", index, m_ic.items[index].value ? 1 : 0);
    print("float ing = %f", static_cast<double>(m_ing.value));
    if (const RootChunk* const root = m_astrophe.root())
        print("lum astrophe->describeText() says %s", root->descriptionHelp());
    else
        print("lum astrophe is NULL");
    for (int index = 0; index < m_egral.size(); ++index)
        print("int egral[%d] = %d", index, m_egral.items[index].value);
    if (!owner.errorFlag)
        runBlock(block);
}

void ExampleWitness::invoke(Malvor& owner, int eger, const stringListVariable& ent,
                            const boolListVariable& ic, float ing, const lumVariable& astrophe,
                            const intListVariable& egral, Callback callback) {
    // Builds a witness on the stack and fills its parameters from native values. It runs with no
    // block, so runBlock receives null.
    ExampleWitness example(owner);
    example.m_eger.value = eger;
    example.m_ent.assign(ent);
    example.m_ic.assign(ic);
    example.m_ing.value = ing;
    example.m_astrophe.assign(astrophe);
    example.m_egral.assign(egral);
    example.m_callback = callback;
    example.execute(nullptr);
}

WitnessInfo ExampleWitness::makeInfo(Malvor& owner) {
    return WitnessInfo(owner, "example",
                       "This is not a real witness. It does nothing, and is intended merely as an example "
                       "of how to set up other ones. This text can be as long as you like, as the help "
                       "system will wordwrap it for you",
                       "example", author, "Example", false, false, createWitness<ExampleWitness>);
}
