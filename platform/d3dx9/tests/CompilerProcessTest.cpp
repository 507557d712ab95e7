// HLSL compiles in the compiler process: crashes, hangs and nonsense from
// the compiler become failed compiles with a message, and the next compile
// works again.
#include "CompileWire.h"
#include "CompilerProcess.h"
#include "d3dx9.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Result {
    HRESULT code = E_FAIL;
    std::string messages;
};

Result compile(const std::string& source, const char* profile = "ps_2_0")
{
    Result result;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    result.code = D3DXCompileShader(source.c_str(), static_cast<UINT>(source.size()), nullptr, nullptr, "main",
                                    profile, 0, &code, &errors, nullptr);
    if (errors) {
        result.messages = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    if (code) {
        code->Release();
    }
    return result;
}

const std::string kGood = "float4 main(float4 c : COLOR0) : COLOR0 { return c; }\n";

class CompilerProcess : public ::testing::Test {
protected:
    void TearDown() override
    {
        d3dx9::setCompilerProgram("");
        d3dx9::setCompilerTimeout(std::chrono::seconds(20));
        d3dx9::clearCompileCache();
        for (const std::string& path : scripts)
            std::remove(path.c_str());
    }

    // An executable shell script standing in for the compiler; named for this
    // process, as tests run side by side write stand-ins of the same name.
    std::string script(const std::string& name, const std::string& body)
    {
        const std::string path =
            ::testing::TempDir() + "vesk_fake_compiler_" + std::to_string(::getpid()) + "_" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
        ::chmod(path.c_str(), 0755);
        scripts.push_back(path);
        return path;
    }

    // A stand-in that reads one whole request from its channel, then runs then.
    std::string takingScript(const std::string& name, const std::string& then)
    {
        return script(name, "length=$(head -c 4 <&3 | od -An -tu4)\n"
                            "head -c $length <&3 >/dev/null\n" +
                                then);
    }

    std::vector<std::string> scripts;
};

// Texts on which glslang's HLSL front end dereferences null.
TEST_F(CompilerProcess, CompilerCrashesBecomeFailedCompilesOnce)
{
    const char* const crashing[] = {"float4 g;\nvoid g.x;\n"};
    ASSERT_EQ(compile(kGood).code, D3D_OK);
    for (const char* text : crashing) {
        const unsigned before = d3dx9::compilerStarts();
        const Result crashed = compile(text);
        EXPECT_NE(crashed.code, D3D_OK) << text;
        // A signal, or an exit code where a sanitizer caught it first.
        EXPECT_NE(crashed.messages.find("error: the shader compiler stopped on this program ("), std::string::npos)
            << crashed.messages;
        // Started again at once, ready for the next program.
        EXPECT_EQ(d3dx9::compilerStarts(), before + 1);
        EXPECT_EQ(compile(kGood).code, D3D_OK);
        // The same text again is answered from the cache, without a crash.
        const Result again = compile(text);
        EXPECT_EQ(again.messages, crashed.messages);
        EXPECT_EQ(d3dx9::compilerStarts(), before + 1);
    }
}

TEST_F(CompilerProcess, BrokenCompilersBecomeFailedCompiles)
{
    struct Case {
        const char* what;
        std::string program;
        const char* message;
    };
    const Case cases[] = {
        {"hangs", script("hangs", "exec sleep 30"), "gave no answer within 300 ms"},
        {"answers nonsense", script("nonsense", "printf '\\010\\000\\000\\000abcdefgh' >&3; exec sleep 30"),
         "gave no valid answer"},
        {"answers too much", script("long", "printf '\\377\\377\\377\\377' >&3; exec sleep 30"),
         "gave no valid answer"},
        {"exits", script("exits", "exit 3"), "ended before it took the program (exit code 3)"},
        {"missing", ::testing::TempDir() + "no_such_compiler", "cannot be started"},
    };
    d3dx9::setCompilerTimeout(std::chrono::milliseconds(300));
    for (const Case& c : cases) {
        d3dx9::setCompilerProgram(c.program);
        const Result result = compile(kGood + "// " + c.what + "\n");
        EXPECT_NE(result.code, D3D_OK) << c.what;
        EXPECT_NE(result.messages.find(c.message), std::string::npos) << c.what << ": " << result.messages;
    }
    d3dx9::setCompilerProgram("");
    d3dx9::setCompilerTimeout(std::chrono::seconds(20));
    EXPECT_EQ(compile(kGood + "// works again\n").code, D3D_OK);
}

// A failure is kept for the text only when the compiler answered or crashed
// on it; a compiler that could not start, ended before it took the text, ran
// out of time or was stopped from outside leaves the text to be compiled again.
TEST_F(CompilerProcess, OnlyFailuresOfTheTextAreKept)
{
    struct Case {
        const char* what;
        std::string program;
        const char* message;
        bool kept;
        std::chrono::milliseconds timeout = std::chrono::seconds(20);
    };
    const Case cases[] = {
        {"missing", ::testing::TempDir() + "no_such_compiler", "cannot be started", false},
        {"hangs", script("hangs", "exec sleep 30"), "gave no answer within 300 ms", false,
         std::chrono::milliseconds(300)},
        {"killed", script("killed", "kill -KILL $$"), "was stopped from outside (signal 9", false},
        {"terminated", script("terminated", "kill -TERM $$"), "was stopped from outside (signal 15", false},
        {"answers nonsense", script("nonsense", "printf '\\010\\000\\000\\000abcdefgh' >&3; exec sleep 30"),
         "gave no valid answer", false},
        {"crashes", takingScript("crashes", "kill -SEGV $$"), "stopped on this program (signal 11", true},
        {"exits", takingScript("exits", "exit 3"), "stopped on this program (exit code 3)", true},
        // Ended before taking the text: not the text's fault.
        {"crashes first", script("crashes_first", "kill -SEGV $$"), "ended before it took the program (signal 11",
         false},
        {"exits first", script("exits_first", "exit 3"), "ended before it took the program (exit code 3)", false},
        {"library missing", VESK_COMPILER_WITHOUT_ITS_LIBRARY, "cannot be started (exit code 127)", false},
        {"program of a wrapper missing", script("wrapper", "exec " + ::testing::TempDir() + "no_such_compiler"),
         "cannot be started (exit code 127)", false},
        // The shell's and the loader's codes mean the program never ran, even
        // after the request was read.
        {"cannot run after reading", takingScript("not_executable", "exit 126"), "cannot be started (exit code 126)",
         false},
    };
    for (const Case& c : cases) {
        const std::string text = kGood + "// " + c.what + "\n";
        d3dx9::setCompilerTimeout(c.timeout);
        d3dx9::setCompilerProgram(c.program);
        const Result failed = compile(text);
        EXPECT_NE(failed.code, D3D_OK) << c.what;
        EXPECT_NE(failed.messages.find(c.message), std::string::npos) << c.what << ": " << failed.messages;
        d3dx9::setCompilerTimeout(std::chrono::seconds(20));
        d3dx9::setCompilerProgram("");
        const Result again = compile(text);
        if (c.kept) {
            EXPECT_EQ(again.messages, failed.messages) << c.what;
        } else {
            EXPECT_EQ(again.code, D3D_OK) << c.what << ": " << again.messages;
        }
    }

    // No descriptor left for the channel to the compiler.
    const std::string text = kGood + "// no descriptors\n";
    d3dx9::setCompilerProgram(""); // stopped: the next compile starts it
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const Result starved = compile(text);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_NE(starved.messages.find("cannot be started"), std::string::npos) << starved.messages;
    EXPECT_EQ(compile(text).code, D3D_OK);
}

TEST(CompileWire, MessagesRoundTripAndTruncatedOnesAreRefused)
{
    const d3dx9::CompileRequest request{"ps_2_0", "main", {{"s", d3dx9::ConstantKind::SamplerCube}}, kGood};
    const std::string requestBytes = d3dx9::encodeRequest(request);
    d3dx9::CompileRequest decodedRequest;
    ASSERT_TRUE(d3dx9::decodeRequest(requestBytes, decodedRequest));
    EXPECT_EQ(decodedRequest.source, kGood);
    EXPECT_EQ(decodedRequest.samplerTypes.at("s"), d3dx9::ConstantKind::SamplerCube);

    d3dx9::CompiledShader result;
    result.ok = true;
    result.messages = "warning";
    result.byteCode = {1, 2, 3};
    result.version = 0xFFFF0200;
    d3dx9::ConstantSlot slot;
    slot.name = "tint";
    slot.registerIndex = 5;
    result.constants.push_back(slot);
    const std::string resultBytes = d3dx9::encodeResult(result);
    d3dx9::CompiledShader decoded;
    ASSERT_TRUE(d3dx9::decodeResult(resultBytes, decoded));
    EXPECT_EQ(decoded.byteCode, result.byteCode);
    EXPECT_EQ(decoded.constants.at(0).name, "tint");
    EXPECT_EQ(decoded.constants.at(0).registerIndex, 5u);

    for (size_t cut = 0; cut < resultBytes.size(); ++cut) {
        d3dx9::CompiledShader partial;
        EXPECT_FALSE(d3dx9::decodeResult(std::string_view(resultBytes).substr(0, cut), partial)) << cut;
    }
    for (size_t cut = 0; cut < requestBytes.size(); ++cut) {
        d3dx9::CompileRequest partial;
        EXPECT_FALSE(d3dx9::decodeRequest(std::string_view(requestBytes).substr(0, cut), partial)) << cut;
    }
}

} // namespace
