#pragma once
// Debug output through one shared 2048-byte message buffer, with hooks for the
// debugger output, the assert dialog and the message box that ends the process.
#include <cstdarg>

namespace Core {

class cRefString;

// Returns false when it has taken the message (the default output is skipped).
using DebugOutputHook = bool (*)(const char* prefix, const char* text);
// Stands in for the debugger's output window.
using DebuggerOutputHook = void (*)(const char* text);
// A modal Yes/No box; returns true for Yes.
using YesNoBoxHook = bool (*)(const char* caption, const char* text);
// A modal message box with one OK button.
using MessageBoxHook = void (*)(const char* caption, const char* text);

constexpr int debugBufferSize = 2048;

DebugOutputHook setDebugOutputHook(DebugOutputHook hook);
void enableDebugOutput();
void disableDebugOutput();
bool isDebugOutputEnabled();

void debugPrintf(const char* format, ...);
void debugVPrintf(const char* format, va_list arguments);
void debugOutput(const char* prefix, const char* text);
void defaultDebugOutput(const char* prefix, const char* text);
// The shared message buffer (the last formatted message).
const cRefString& debugMessageBuffer();

// Prints a fatal-error block and returns.
void fatal(const char* format, ...);
// Asks whether to break into the debugger; true for Yes. Without a hook the
// text goes to standard error and the answer is No.
bool assertDialog(const char* file, int line, const char* message);

// Without a hook, debugger output goes nowhere.
DebuggerOutputHook setDebuggerOutputHook(DebuggerOutputHook hook);
void debuggerOutput(const char* text);
YesNoBoxHook setYesNoBoxHook(YesNoBoxHook hook);
// Asks a Yes/No question; true for Yes. Without a hook the caption and text
// go to standard error and the answer is No.
bool yesNoBox(const char* caption, const char* text);
// Reports a condition that ends the process. Without a hook the caption and
// text go to standard error. Returns when the box is closed.
MessageBoxHook setMessageBoxHook(MessageBoxHook hook);
void messageBox(const char* caption, const char* text);

} // namespace Core
