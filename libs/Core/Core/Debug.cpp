/*
 * Sends debug text through one optional output hook and otherwise to the debugger hook and stdout,
 * formatting messages into a lazily created shared buffer. Each hook lives in an atomic pointer;
 * its setter swaps the new one in and returns the previous one so callers can restore it. A
 * recursive mutex guards the buffer, because the formatting paths hold it while defaultDebugOutput
 * locks it again on the same thread. Assertion, yes/no and message boxes use their hooks when set,
 * or else print to stderr.
 */
#include "Core/Debug.h"

#include "Core/Rampart/RefString.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace Core {

namespace {

// Created on first use, so messages printed by other global constructors
// find it ready.
struct DebugState {
    DebugState() : message(buffer, debugBufferSize, false) { buffer[0] = '\0'; }

    std::recursive_mutex lock;
    char buffer[debugBufferSize];
    cRefString message;
};

DebugState& state()
{
    static DebugState debugState;
    return debugState;
}

std::atomic<bool> s_enabled{true};
std::atomic<DebugOutputHook> s_hook{nullptr};
std::atomic<DebuggerOutputHook> s_debuggerHook{nullptr};
std::atomic<YesNoBoxHook> s_yesNoHook{nullptr};
std::atomic<MessageBoxHook> s_messageBoxHook{nullptr};
// Nothing in the system sets the prefix.
const char* const s_prefix = nullptr;

void deliver(const char* prefix, const char* text)
{
    const DebugOutputHook hook = s_hook.load();
    // A hook answering false swallows the text; answering true lets the default output run after
    // the hook.
    if (hook && !hook(prefix, text))
        return;
    defaultDebugOutput(prefix, text);
}

constexpr const char* fatalRule =
    "FATAL:-------------------------------------------------------------------------\n";

} // namespace

DebugOutputHook setDebugOutputHook(DebugOutputHook hook)
{
    return s_hook.exchange(hook);
}

void enableDebugOutput()
{
    s_enabled = true;
}

void disableDebugOutput()
{
    s_enabled = false;
}

bool isDebugOutputEnabled()
{
    return s_enabled;
}

void debugPrintf(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    debugVPrintf(format, arguments);
    va_end(arguments);
}

void debugVPrintf(const char* format, va_list arguments)
{
    // The enabled flag gates only formatted output; debugOutput and fatal still print while it is
    // off.
    if (!s_enabled || !format)
        return;
    DebugState& debug = state();
    const std::lock_guard<std::recursive_mutex> guard(debug.lock);
    // The text stays in the shared buffer, so debugMessageBuffer returns the last formatted
    // message.
    debug.message.vformat(format, arguments);
    deliver(s_prefix, debug.message.text());
}

void debugOutput(const char* prefix, const char* text)
{
    DebugState& debug = state();
    const std::lock_guard<std::recursive_mutex> guard(debug.lock);
    deliver(prefix, text ? text : emptyText);
}

void defaultDebugOutput(const char* prefix, const char* text)
{
    DebugState& debug = state();
    const std::lock_guard<std::recursive_mutex> guard(debug.lock);
    const char* const body = text ? text : emptyText;
    // The prefix reaches the debugger hook as a separate call, but reaches stdout joined with the
    // body.
    if (prefix)
        debuggerOutput(prefix);
    debuggerOutput(body);
    if (prefix)
        std::printf("%s%s", prefix, body);
    else
        std::printf("%s", body);
    // Flushing makes each message visible at once instead of waiting in the stdout buffer.
    std::fflush(stdout);
}

const cRefString& debugMessageBuffer()
{
    return state().message;
}

void fatal(const char* format, ...)
{
    char localText[debugBufferSize];
    localText[0] = '\0';
    // Formatting into a stack buffer first reads the caller's arguments before the shared buffer
    // is overwritten, which matters when one of them is that buffer's own text.
    cRefString local(localText, debugBufferSize, false);
    va_list arguments;
    va_start(arguments, format);
    if (format)
        local.vformat(format, arguments);
    va_end(arguments);

    // Writes straight to defaultDebugOutput, bypassing both the output hook and the enabled flag,
    // and then returns to the caller; the process is not stopped here.
    DebugState& debug = state();
    const std::lock_guard<std::recursive_mutex> guard(debug.lock);
    debug.message.format("FATAL: %s\n", local.text());
    defaultDebugOutput(nullptr, "\n");
    defaultDebugOutput(s_prefix, fatalRule);
    defaultDebugOutput(s_prefix, debug.message.text());
    defaultDebugOutput(s_prefix, fatalRule);
    defaultDebugOutput(nullptr, "\n");
}

bool assertDialog(const char* file, int line, const char* message)
{
    char text[512];
    text[0] = '\0';
    cRefString box(text, sizeof(text), false);
    const char* const name = file ? file : emptyText;
    if (message && *message)
        box.format("ASSERT in `%s' at line %d:\n\n%s\n\nDo you want to break?", name, line, message);
    else
        box.format("ASSERT in `%s' at line %d\n\nDo you want to break?", name, line);
    // With a hook set, its answer decides whether to break; without one the text goes to stderr
    // and the answer is no.
    if (const YesNoBoxHook hook = s_yesNoHook.load())
        return hook("ASSERT", box.text());
    std::fprintf(stderr, "%s\n", box.text());
    return false;
}

DebuggerOutputHook setDebuggerOutputHook(DebuggerOutputHook hook)
{
    return s_debuggerHook.exchange(hook);
}

void debuggerOutput(const char* text)
{
    if (const DebuggerOutputHook hook = s_debuggerHook.load())
        hook(text ? text : emptyText);
}

YesNoBoxHook setYesNoBoxHook(YesNoBoxHook hook)
{
    return s_yesNoHook.exchange(hook);
}

// Null caption or text is replaced with emptyText, so the hook never receives a null.
bool yesNoBox(const char* caption, const char* text)
{
    const char* const title = caption ? caption : emptyText;
    const char* const body = text ? text : emptyText;
    if (const YesNoBoxHook hook = s_yesNoHook.load())
        return hook(title, body);
    std::fprintf(stderr, "%s: %s\n", title, body);
    return false;
}

MessageBoxHook setMessageBoxHook(MessageBoxHook hook)
{
    return s_messageBoxHook.exchange(hook);
}

// Unlike yesNoBox, there is no answer: the hook alone handles the box when it is set.
void messageBox(const char* caption, const char* text)
{
    const char* const title = caption ? caption : emptyText;
    const char* const body = text ? text : emptyText;
    if (const MessageBoxHook hook = s_messageBoxHook.load()) {
        hook(title, body);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", title, body);
}

} // namespace Core
