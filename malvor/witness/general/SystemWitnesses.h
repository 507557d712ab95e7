#pragma once

#include "malvor/witness/general/GeneralWitness.h"

// "exit": stops the script as an error does, without a message.
class ExitWitness : public GeneralWitness {
public:
    using GeneralWitness::GeneralWitness;
    const char* name() const override { return "exit"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;
};

// "abort": ends the process at once with the exit code.
class AbortWitness : public GeneralWitness {
public:
    using ShutdownHook = void (*)();

    explicit AbortWitness(Malvor& owner);
    const char* name() const override { return "abort"; }
    static WitnessInfo makeInfo(Malvor& owner);

    // Runs before the process exits (the application stops its tweak server
    // here); returns the previous hook.
    static ShutdownHook setShutdownHook(ShutdownHook hook);

protected:
    void work() override;

private:
    TypedParameter<TypedVariable<int>> m_exitCode{"exit_code", "Exit code to return to the system",
                                                  TypedVariable<int>(0)};
};

// "fatal": reports the joined text as an error.
class FatalWitness : public GeneralWitness {
public:
    explicit FatalWitness(Malvor& owner);
    const char* name() const override { return "fatal"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<stringListVariable> m_str{"str", "the error message"};
    TypedParameter<stringVariable> m_join{"join", "Pad value, inserted between each entry in the str list",
                                          stringVariable(" ")};
};

// "msg": prints the joined text in a section of its own choosing.
class MsgWitness : public GeneralWitness {
public:
    explicit MsgWitness(Malvor& owner);
    const char* name() const override { return "msg"; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    TypedParameter<stringListVariable> m_str{"str", "List of strings to output"};
    TypedParameter<stringVariable> m_category{"category", "What category does this message belong to?",
                                              stringVariable("msg")};
    TypedParameter<stringVariable> m_join{"join", "Pad value, inserted between each entry in the str list",
                                          stringVariable(" ")};
    TypedParameter<TypedVariable<bool>> m_verbose{
        "verbose", "Output the message in verbose-only msg2() mode", TypedVariable<bool>(false)};
};

// "system": runs a one-element list as a command line through /bin/sh -c,
// a longer one as a program and its arguments (no shell), and waits for it;
// the result says whether it exited with 0.
class SystemWitness : public GeneralWitness {
public:
    explicit SystemWitness(Malvor& owner);
    const char* name() const override { return "system"; }
    Variable* result() override { return &m_result; }
    static WitnessInfo makeInfo(Malvor& owner);

protected:
    void work() override;

private:
    void fail(const std::string& text);

    TypedParameter<stringListVariable> m_argv{"argv", "List of commandline entries"};
    TypedParameter<TypedVariable<bool>> m_fatalErrors{
        "fatal_errors", "Should we call fatal() if there is an error", TypedVariable<bool>(true)};
    TypedVariable<bool> m_result;
};

// "time": measures its block; deleting the command reports the time taken.
class TimeWitness : public GeneralWitness {
public:
    explicit TimeWitness(Malvor& owner);
    ~TimeWitness() override;
    const char* name() const override { return "time"; }
    void execute(StatementList* block) override;
    void undo() override;
    static WitnessInfo makeInfo(Malvor& owner);

private:
    TypedParameter<stringVariable> m_message{"message", "Message to print before time display",
                                             stringVariable("Elapsed time: ")};
    int m_startSeconds = 0;
    int m_startMicroseconds = 0;
};
