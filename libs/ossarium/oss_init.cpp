/*
 * Registers two file factories, a plain one with an empty prefix and a "smart" one, and reports
 * the smart factory's block size.
 */
#include "misc/oss_smart_saver.h"
#include "oss_factory.h"
#include "win/oss_winfile.h"

namespace {

constexpr int kSmartBlockSize = 4096;

WinFileFactory gPlainFiles("", nullptr, '/', 16384);
SmartFactory gSmartFiles("smart", nullptr, '/', kSmartBlockSize);

}  // namespace

int ossSmartBlockSize()
{
    return kSmartBlockSize;
}

void ossInit()
{
    // Returns early when factories are already registered, so repeated calls add nothing.
    if (ossHasFactories())
        return;
    ossRegisterFactory(&gPlainFiles);
    ossRegisterFactory(&gSmartFiles);
    ossSetErrorReports(false);
}
