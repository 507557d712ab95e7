// The README's tweak examples, run as a reader would run them, against a
// server with the demo's variables on a free port.
#include "rserver/server.h"
#include "tweakvar/tweakregistry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using testing::HasSubstr;

namespace {

constexpr std::string_view readmePort = "5100";

// Every example that talks to the demo: an indented code line, or a quoted
// span of the text, that names localhost.
std::vector<std::string> tweakExamples(const std::string& readme)
{
    std::vector<std::string> examples;
    std::istringstream lines(readme);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("localhost") == std::string::npos)
            continue;
        if (line.starts_with("    ")) {
            examples.push_back(line.substr(4));
            continue;
        }
        for (std::size_t open = line.find('`'); open != std::string::npos;) {
            const std::size_t close = line.find('`', open + 1);
            if (close == std::string::npos)
                break;
            const std::string span = line.substr(open + 1, close - open - 1);
            if (span.find("localhost") != std::string::npos)
                examples.push_back(span);
            open = line.find('`', close + 1);
        }
    }
    return examples;
}

// Runs the command with the shell; its output, and its exit status in status.
std::string run(const std::string& command, int& status)
{
    std::string output;
    FILE* const pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    status = ::pclose(pipe);
    return output;
}

TEST(Rivlet2Readme, TheTweakExamplesRunAsWrittenAndSetTheirVariables)
{
    std::ifstream file(VESK_SOURCE_DIR "/README.md");
    std::stringstream readme;
    readme << file.rdbuf();
    const std::vector<std::string> examples = tweakExamples(readme.str());
    ASSERT_GE(examples.size(), 2u);

    TweakVar::TweakFloat fade(175.0f, "fade_amount", 0.0f, 256.0f);
    TweakVar::TweakInt passes(16, "gauss_passes", 0, 100);
    ASSERT_EQ(RServer::start(5, true, 0), 0);
    const std::string port = std::to_string(RServer::listeningPort());

    std::string printed;
    for (std::string command : examples) {
        for (std::size_t at; (at = command.find(readmePort)) != std::string::npos;)
            command.replace(at, readmePort.size(), port);
        int status = 0;
        printed += run(command, status);
        EXPECT_EQ(status, 0) << command << "\n" << printed;
    }
    // The server thread applies what it reads; give it a moment.
    for (int wait = 0; wait < 100 && int(passes) != 4; ++wait)
        ::usleep(20000);
    RServer::stop();

    EXPECT_EQ(float(fade), 64.0f);
    EXPECT_EQ(int(passes), 4);
    EXPECT_THAT(printed, HasSubstr("E'fade_amount'NF0 1132462080 1115684864\n"));
    TweakVar::destroyRegistry();
}

} // namespace
