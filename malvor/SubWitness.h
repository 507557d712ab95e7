#pragma once

#include "malvor/Witness.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The registration data of a subroutine: its body and argument names.
class SubroutineData : public WitnessInfo::Data {
public:
    SubroutineData(std::shared_ptr<StatementList> body, std::vector<std::string> argumentNames);
    std::string source() const override;

    // Shared with the compiled script that defined it, so the body lives as
    // long as the subroutine stays registered.
    std::shared_ptr<StatementList> body;
    std::vector<std::string> argumentNames;
};

// sub(name, args=[]) { body }: defines a subroutine while the script compiles.
class SubWitness : public Witness {
public:
    explicit SubWitness(Malvor& owner);
    const char* name() const override { return "sub"; }
    void compileBlock(std::shared_ptr<StatementList>& block) override;
    void execute(StatementList* block) override;
    static WitnessInfo makeInfo(Malvor& owner);

private:
    TypedParameter<stringVariable> m_name{"name", "Subroutine name"};
    TypedParameter<stringListVariable> m_args{"args", "List of parameter variable names",
                                              stringListVariable()};
};

// One call of a subroutine.
class Subroutine : public Witness {
public:
    // Deepest nesting of subroutine calls.
    static constexpr int maxDepth = 100;

    Subroutine(Malvor& owner, std::string name, const SubroutineData* data);
    const char* name() const override { return m_name.c_str(); }
    void execute(StatementList* block) override;
    Variable* result() override { return m_result.get(); }

    static std::unique_ptr<Witness> create(const WitnessInfo& info);

private:
    void runBody();

    std::string m_name;
    std::shared_ptr<StatementList> m_body;
    std::unique_ptr<Variable> m_result;
    std::vector<std::unique_ptr<TypedParameter<stringVariable>>> m_arguments;
};

// The block written after the innermost active subroutine call.
using CallbackFunction = void (*)(StatementList* block);
void pushCallback(CallbackFunction function, StatementList* block);
void popCallback();
void runBlockCallback(StatementList* block);

// callback(): runs the caller's block of the innermost subroutine call.
class CallbackWitness : public Witness {
public:
    using Witness::Witness;
    const char* name() const override { return "callback"; }
    void execute(StatementList* block) override;
    void invokeTop();
    static WitnessInfo makeInfo(Malvor& owner);
};

// example(...): a documentation sample that prints what it received.
class ExampleWitness : public Witness {
public:
    using Callback = void (*)(ExampleWitness& witness);

    explicit ExampleWitness(Malvor& owner);
    const char* name() const override { return "example"; }
    void execute(StatementList* block) override;
    static WitnessInfo makeInfo(Malvor& owner);

    // The native entry "Example": runs the command directly without a block.
    static void invoke(Malvor& owner, int eger, const stringListVariable& ent,
                       const boolListVariable& ic, float ing, const lumVariable& astrophe,
                       const intListVariable& egral, Callback callback);

private:
    TypedParameter<TypedVariable<int>> m_eger{"eger", "Write long and meaningful descriptions in here"};
    TypedParameter<stringListVariable> m_ent{"ent", "Go on, you know you want to!"};
    TypedParameter<boolListVariable> m_ic{"ic", "Good documentation is important"};
    TypedParameter<TypedVariable<float>> m_ing{
        "ing",
        "So please let's all make an extra special effort to keep this up to date and informative and "
        "good and accurate and stuff like that",
        TypedVariable<float>(23.42f)};
    TypedParameter<lumVariable> m_astrophe{"astrophe", "I'm getting bored of typing now", lumVariable()};
    TypedParameter<intListVariable> m_egral{
        "egral", "And they all lived happily ever after in a little house in the woods", intListVariable()};
    Callback m_callback = nullptr;
};
