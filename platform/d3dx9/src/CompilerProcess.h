// HLSL compiles run in a child process, "vesk_hlsl_compiler", so that a
// crash or a hang inside the compiler library becomes a failed compile with a
// message instead of taking the program down. One child is kept running and
// started again when it dies. The compiler's answers are cached by request,
// and so is a crash on a request it took, so a text that killed the compiler
// is not tried twice; a compiler that could not start (its program, a library
// or its interpreter missing), ended before it took the request, ran out of
// time or was stopped from outside leaves nothing in the cache.
#pragma once

#include "HlslCompiler.h"

#include <chrono>
#include <string>
#include <string_view>

namespace d3dx9 {

// compileHlsl, run in the compiler process.
CompiledShader compileInCompilerProcess(std::string_view source, std::string_view entryPoint,
                                        std::string_view profile, const SamplerTypes& samplerTypes);

// The compiler program: beside the running program, else where the build put it.
std::string compilerProgram();

// For tests: another program to start (empty: the usual one), how long a
// compile may take, the cache emptied, and how often a process was started.
void setCompilerProgram(const std::string& path);
void setCompilerTimeout(std::chrono::milliseconds timeout);
void clearCompileCache();
unsigned compilerStarts();

} // namespace d3dx9
