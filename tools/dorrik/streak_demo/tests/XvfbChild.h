// Whole-program tests start themselves again on a virtual X display: the
// parent runs the child under xvfb-run and checks its exit status.
#pragma once

#include <string>

// The path of the running test program.
std::string selfPath();

// Runs program (this test program by default) with the tests of filter under
// xvfb-run, in the xcb platform with home as its home and the environment
// variable childFlag set; the child's exit status, or -1.
int runUnderXvfb(const char* childFlag, const std::string& filter, const std::string& home,
                 const std::string& program = selfPath());

// Handles events for the given time.
void spin(int milliseconds);
