#pragma once

#include <cstdint>

// Stream base classes of the Ossarium file-system library.

class OssFactory;
template <class T> class OssWrapper;

enum OssError : int {
    OSS_OK = 0,
    OSS_UNKNOWN_ERROR = 1,
    OSS_END_OF_FILE = 2,
    OSS_PATH_NOT_FOUND = 3,
    OSS_FILE_NOT_FOUND = 4,
    OSS_TOO_MANY_OPEN_FILES = 5,
    OSS_ACCESS_DENIED = 6,
    OSS_OUT_OF_MEMORY = 7,
    OSS_INVALID_DRIVE = 8,
    OSS_NO_MORE_FILES = 9,
    OSS_WRITE_PROTECTED = 10,
    OSS_DEVICE_FULL = 11,
    OSS_FILE_EXISTS = 12,
    OSS_SHARING_VIOLATION = 13,
    OSS_INVALID_ARGUMENT = 14,
    OSS_NOT_OPEN = 15,
    OSS_BAD_CHECKSUM = 16,
};

const char* ossErrorName(int code);

using OssErrorHook = void (*)(int code);
using OssFillHook = void (*)();

// The error hook sees every error set on a stream while reports are on and
// the stream's name carries no "noassert"; the fill hook runs before each
// buffer refill. Both return the previous hook.
OssErrorHook ossSetErrorHook(OssErrorHook hook);
OssFillHook ossSetFillHook(OssFillHook hook);
void ossSetErrorReports(bool on);
bool ossErrorReports();
void ossCallFillHook();

constexpr int OSS_NAME_SIZE = 256;
constexpr int OSS_OPTIONS_SIZE = 128;

class OssBase {
public:
    explicit OssBase(OssFactory* factory);
    OssBase(const OssBase&) = delete;
    OssBase& operator=(const OssBase&) = delete;
    virtual ~OssBase();

    virtual bool open(const char* name);
    virtual bool close();
    // A new, unopened stream of the same kind from that factory (no owner).
    virtual OssBase* createFromFactory(OssFactory* factory) = 0;
    virtual const void* typeId() const { return nullptr; }
    virtual void doOpen(const char* nativeName);
    virtual void doClose();

    void setError(int code);
    int error() const { return mError; }
    bool isOpen() const { return mOpen; }
    // Clears the error of this stream and of every stream beneath it.
    void clearError();
    // Marks this stream and every stream beneath it failed (without an error
    // report), so the close that follows commits nothing: a saver given up
    // before its writer finished discards its output.
    void abandon();

    const char* findOption(const char* name) const;
    int optionInt(const char* name) const;
    const char* options() const { return mOptions; }

    OssFactory* factory() const { return mFactory; }
    OssBase* inner() const { return mInner; }
    void setInner(OssBase* inner) { mInner = inner; }
    // Gives up the inner stream without closing or deleting it.
    OssBase* releaseInner();

    uint8_t userFlag() const { return mUserFlag; }
    void setUserFlag(uint8_t flag) { mUserFlag = flag; }
    bool deleteOnClose() const { return mDeleteOnClose; }
    void setDeleteOnClose(bool on) { mDeleteOnClose = on ? 1 : 0; }

protected:
    // Clears the open flag and, with delete on close, deletes the object.
    // Returns whether the stream ended without error.
    bool finishClose();
    // Opens the inner stream by name (keeping one already set when the name
    // is empty); false, with the error set, when there is then none.
    bool openInner(const char* nativeName);
    void setOpenFlag(bool open) { mOpen = open; }
    void clearOptions();

    uint8_t mUserFlag = 0;
    uint8_t mDeleteOnClose = 0;
    OssFactory* mFactory;
    OssBase* mInner = nullptr;
    int mError = OSS_OK;
    bool mOpen = false;
    char mOptions[OSS_OPTIONS_SIZE];
};

template <class T>
class TypedOssBase : public OssBase {
public:
    TypedOssBase(OssFactory* factory, OssWrapper<T>* owner) : OssBase(factory), mOwner(owner) {}
    OssWrapper<T>* owner() const { return mOwner; }
    void setOwner(OssWrapper<T>* owner) { mOwner = owner; }

protected:
    OssWrapper<T>* mOwner;
};

class OssLoader : public TypedOssBase<OssLoader> {
public:
    OssLoader(OssFactory* factory, OssWrapper<OssLoader>* owner) : TypedOssBase(factory, owner) {}

    OssBase* createFromFactory(OssFactory* factory) override;

    // Default: a forward skip of offset bytes; a negative skip is refused.
    virtual bool seek(int offset, bool relative);
    // Returns the number of bytes delivered; a short read leaves an error.
    virtual int read(void* buffer, int count);
    virtual uint8_t readByte();
    virtual uint16_t read16();
    virtual uint32_t read32();
    virtual float readFloat();
    virtual int position();
    virtual int bytesLeft();
};

class OssSaver : public TypedOssBase<OssSaver> {
public:
    OssSaver(OssFactory* factory, OssWrapper<OssSaver>* owner) : TypedOssBase(factory, owner) {}

    OssBase* createFromFactory(OssFactory* factory) override;

    // Each returns false when the bytes could not all be taken.
    virtual bool write(const void* buffer, int count);
    virtual bool writeByte(uint8_t value);
    virtual bool write16(uint16_t value);
    virtual bool write32(uint32_t value);
    virtual bool writeFloat(float value);
    // Storage that can overwrite bytes it already took, at positions
    // counted from the first byte written since it was opened.
    virtual bool canWriteAt() const { return false; }
    virtual bool writeAt(int64_t position, const void* data, int count);
};
