// Leaks one block on purpose. Run with the tests' sanitizer environment, the
// leak check must report it and fail the run.
#include <cstdio>
#include <cstring>

namespace {

void* volatile lastBlock = nullptr;

__attribute__((noinline)) void leakOnPurpose()
{
    char* const block = new char[4096];
    std::memset(block, 0x5a, 4096);
    lastBlock = block;
    lastBlock = nullptr;
}

// Overwrites the stack below the caller, so no stale copy of the pointer
// survives for the leak check to find.
__attribute__((noinline)) void scrubStack()
{
    char scratch[16384];
    std::memset(scratch, 0, sizeof scratch);
    asm volatile("" : : "r"(scratch) : "memory");
}

} // namespace

int main()
{
    leakOnPurpose();
    scrubStack();
    std::puts("one block leaked");
    return 0;
}
