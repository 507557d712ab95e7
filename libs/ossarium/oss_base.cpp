/*
 * Process-wide error and fill hooks, error names, and the open and close life cycle of streams. On
 * open, the factory turns a name into a native name and options. doOpen opens an inner stream of
 * the kind that name selects, and doClose passes that stream's error up. setError consults the
 * "noassert" option before calling the error hook. The default loader and saver methods build
 * byte, 16-bit, 32-bit and float access on one another, little-endian.
 */
#include "oss_base.h"

#include <cstring>
#include <string>

#include "oss_factory.h"
#include "oss_internal.h"
#include "oss_wrapper.h"

namespace {

OssErrorHook gErrorHook = nullptr;
OssFillHook gFillHook = nullptr;
bool gReports = true;

// Indexed by error code, so the order must follow the OssError values; ossErrorName bounds-checks
// against this table's length.
const char* const kErrorNames[] = {
    "OK",           "UNKNOWN_ERROR", "END_OF_FILE",      "PATH_NOT_FOUND",    "FILE_NOT_FOUND",
    "TOO_MANY_OPEN_FILES", "ACCESS_DENIED", "OUT_OF_MEMORY", "INVALID_DRIVE", "NO_MORE_FILES",
    "WRITE_PROTECTED", "DEVICE_FULL", "FILE_EXISTS", "SHARING_VIOLATION", "INVALID_ARGUMENT",
    "NOT_OPEN",     "BAD_CHECKSUM",
};

bool isOptionSeparator(char c)
{
    return c == '=' || c == '\0';
}

}  // namespace

const char* ossErrorName(int code)
{
    if (code < 0 || code >= int(sizeof kErrorNames / sizeof kErrorNames[0]))
        return "Eeek! Bogus error code!";
    return kErrorNames[code];
}

OssErrorHook ossSetErrorHook(OssErrorHook hook)
{
    OssErrorHook const previous = gErrorHook;
    gErrorHook = hook;
    return previous;
}

OssFillHook ossSetFillHook(OssFillHook hook)
{
    OssFillHook const previous = gFillHook;
    gFillHook = hook;
    return previous;
}

void ossSetErrorReports(bool on)
{
    gReports = on;
}

bool ossErrorReports()
{
    return gReports;
}

void ossCallFillHook()
{
    if (gFillHook)
        gFillHook();
}

OssBase::OssBase(OssFactory* factory) : mFactory(factory)
{
    clearOptions();
}

OssBase::~OssBase()
{
    delete mInner;
}

void OssBase::clearOptions()
{
    mOptions[0] = '\0';
    mOptions[1] = '\0';
}

// Reopening closes first. With a factory, the name becomes a native name and fills mOptions;
// otherwise the options are cleared. The error is reset so that the open flag reflects only this
// attempt.
bool OssBase::open(const char* name)
{
    if (mOpen)
        close();
    if (!name)
        name = "";
    std::string native = name;
    if (mFactory)
        native = mFactory->nativeName(name, mOptions, sizeof mOptions);
    else
        clearOptions();
    mError = OSS_OK;
    doOpen(native.c_str());
    mOpen = mError == OSS_OK;
    return mOpen;
}

bool OssBase::close()
{
    if (!mOpen)
        return false;
    doClose();
    return finishClose();
}

// ok is read before the possible delete this, after which no member may be touched.
bool OssBase::finishClose()
{
    const bool ok = mError == OSS_OK;
    mOpen = false;
    if (mDeleteOnClose)
        delete this;
    return ok;
}

// An empty name opens nothing and keeps any inner stream already set. Otherwise a new inner stream
// from the factory claiming the name is opened. On failure its error, or UNKNOWN_ERROR if it set
// none, is taken over, and it is deleted.
void OssBase::doOpen(const char* nativeName)
{
    if (!nativeName || !nativeName[0])
        return;
    OssFactory* const factory = ossFindFactory(nativeName);
    if (!factory) {
        ossReportUnknownFactory(nativeName);
        setError(OSS_PATH_NOT_FOUND);
        return;
    }
    OssBase* const inner = createFromFactory(factory);
    if (!inner) {
        setError(OSS_INVALID_ARGUMENT);
        return;
    }
    if (!inner->open(nativeName)) {
        setError(inner->error() ? inner->error() : OSS_UNKNOWN_ERROR);
        delete inner;
        return;
    }
    mInner = inner;
}

bool OssBase::openInner(const char* nativeName)
{
    OssBase::doOpen(nativeName);
    if (mError != OSS_OK)
        return false;
    if (!mInner) {
        setError(OSS_INVALID_ARGUMENT);
        return false;
    }
    return true;
}

// The inner error is copied only when its close fails with a nonzero code; the inner stream is
// deleted either way.
void OssBase::doClose()
{
    if (!mInner)
        return;
    OssBase* const inner = mInner;
    mInner = nullptr;
    if (!inner->close() && inner->error())
        setError(inner->error());
    delete inner;
}

OssBase* OssBase::releaseInner()
{
    OssBase* const inner = mInner;
    mInner = nullptr;
    return inner;
}

void OssBase::setError(int code)
{
    // The error is always stored; only the hook call is filtered. A bare "noassert" reads as 1 and
    // silences the hook, while "noassert=0" still reports.
    if (code != OSS_OK && gReports && gErrorHook) {
        const char* const noassert = findOption("noassert");
        if (!noassert || optionInt("noassert") == 0)
            gErrorHook(code);
    }
    mError = code;
}

void OssBase::clearError()
{
    for (OssBase* stream = this; stream; stream = stream->mInner)
        stream->mError = OSS_OK;
}

void OssBase::abandon()
{
    // Bypasses setError, so no hook runs, and keeps any earlier specific error on each stream.
    for (OssBase* stream = this; stream; stream = stream->mInner) {
        if (stream->mError == OSS_OK)
            stream->mError = OSS_UNKNOWN_ERROR;
    }
}

// mOptions holds NUL-terminated options ending with an empty one. Given "size=12" and "fast",
// "size" returns "12", "fast" returns an empty string, and "si" returns null. A null name returns
// the last option without '='.
const char* OssBase::findOption(const char* name) const
{
    const char* remembered = nullptr;
    const size_t length = name ? std::strlen(name) : 0;
    for (const char* option = mOptions; *option; option += std::strlen(option) + 1) {
        if (!name) {
            if (!std::strchr(option, '='))
                remembered = option;
            continue;
        }
        if (std::strncmp(option, name, length) != 0 || !isOptionSeparator(option[length]))
            continue;
        return option[length] == '=' ? option + length + 1 : option + length;
    }
    return remembered;
}

// A missing option is 0 and a bare flag is 1. After an optional sign, "0x" means hex and a leading
// 0 means octal; parsing stops at the first non-digit of that base. So "0x1F" gives 31, "010"
// gives 8, "08" gives 0 and "-5" gives -5.
int OssBase::optionInt(const char* name) const
{
    const char* const value = findOption(name);
    if (!value)
        return 0;
    if (!*value)
        return 1;
    int base = 10;
    const char* p = value;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        base = 8;
    }
    uint32_t result = 0;
    for (;; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f')
            digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F')
            digit = *p - 'A' + 10;
        else
            break;
        if (digit >= base)
            break;
        result = result * uint32_t(base) + uint32_t(digit);
    }
    return int(negative ? 0u - result : result);
}

OssBase* OssLoader::createFromFactory(OssFactory* factory)
{
    return factory->createLoader(nullptr);
}

// The relative flag is ignored: any offset is a forward skip from the current position, one
// readByte per byte, stopping at the first error.
bool OssLoader::seek(int offset, bool)
{
    if (offset < 0) {
        setError(OSS_INVALID_ARGUMENT);
        return false;
    }
    for (; offset > 0 && mError == OSS_OK; --offset)
        readByte();
    return mError == OSS_OK;
}

// read and readByte call each other by default, so a loader must override one of them. The byte
// that fails is not stored.
int OssLoader::read(void* buffer, int count)
{
    uint8_t* const bytes = static_cast<uint8_t*>(buffer);
    for (int i = 0; i < count; ++i) {
        const uint8_t value = readByte();
        if (mError != OSS_OK)
            return i;
        bytes[i] = value;
    }
    return count > 0 ? count : 0;
}

uint8_t OssLoader::readByte()
{
    uint8_t value = 0;
    return read(&value, 1) == 1 ? value : 0;
}

// The bytes start at zero, so a short read yields zeros for the missing ones; 0x34, 0x12 gives
// 0x1234.
uint16_t OssLoader::read16()
{
    uint8_t bytes[2] = {};
    read(bytes, 2);
    return uint16_t(bytes[0] | bytes[1] << 8);
}

uint32_t OssLoader::read32()
{
    uint8_t bytes[4] = {};
    read(bytes, 4);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

float OssLoader::readFloat()
{
    const uint32_t bits = read32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

int OssLoader::position()
{
    return 0;
}

int OssLoader::bytesLeft()
{
    return 0;
}

OssBase* OssSaver::createFromFactory(OssFactory* factory)
{
    return factory->createSaver(nullptr);
}

// Refused by default, matching canWriteAt; storage that can overwrite overrides both.
bool OssSaver::writeAt(int64_t, const void*, int)
{
    setError(OSS_INVALID_ARGUMENT);
    return false;
}

// write and writeByte call each other by default, so a saver must override one of them.
bool OssSaver::write(const void* buffer, int count)
{
    const uint8_t* const bytes = static_cast<const uint8_t*>(buffer);
    for (int i = 0; i < count; ++i)
        if (!writeByte(bytes[i]))
            return false;
    return true;
}

bool OssSaver::writeByte(uint8_t value)
{
    return write(&value, 1);
}

bool OssSaver::write16(uint16_t value)
{
    const uint8_t bytes[2] = {uint8_t(value), uint8_t(value >> 8)};
    return write(bytes, 2);
}

bool OssSaver::write32(uint32_t value)
{
    const uint8_t bytes[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                              uint8_t(value >> 24)};
    return write(bytes, 4);
}

bool OssSaver::writeFloat(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return write32(bits);
}
