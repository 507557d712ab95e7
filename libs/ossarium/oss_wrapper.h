#pragma once

#include <type_traits>

#include "oss_base.h"
#include "oss_factory.h"

// Owning handles that open a named stream through the factory of the name.

namespace OssDetail {
OssLoader* create(OssFactory* factory, OssWrapper<OssLoader>* owner);
OssSaver* create(OssFactory* factory, OssWrapper<OssSaver>* owner);
OssFinder* create(OssFactory* factory, OssWrapper<OssFinder>* owner);
OssRemover* create(OssFactory* factory, OssWrapper<OssRemover>* owner);
OssMkdir* create(OssFactory* factory, OssWrapper<OssMkdir>* owner);
OssRmdir* create(OssFactory* factory, OssWrapper<OssRmdir>* owner);
OssBase* asBase(OssLoader* s);
OssBase* asBase(OssSaver* s);
OssBase* asBase(OssFinder* s);
OssBase* asBase(OssRemover* s);
OssBase* asBase(OssMkdir* s);
OssBase* asBase(OssRmdir* s);
}

template <class T>
class OssWrapper {
public:
    OssWrapper() = default;
    OssWrapper(const OssWrapper&) = delete;
    OssWrapper& operator=(const OssWrapper&) = delete;
    virtual ~OssWrapper() { destroyStream(); }

    // Closes a held stream and reopens it (or creates one through the
    // name's factory when the held one belongs to another file system).
    // False when no factory serves the name; the stream then stays null.
    virtual bool open(const char* name, int flag)
    {
        if (!name)
            return false;
        OssFactory* const factory = ossFindFactory(name);
        if (mStream && OssDetail::asBase(mStream)->factory() != factory)
            destroyStream();
        if (mStream) {
            OssDetail::asBase(mStream)->close();
        } else {
            if (!factory) {
                ossReportUnknownFactory(name);
                return false;
            }
            mStream = OssDetail::create(factory, this);
            if (!mStream)
                return false;
        }
        OssBase* const base = OssDetail::asBase(mStream);
        base->setUserFlag(static_cast<uint8_t>(flag));
        return base->open(name);
    }

    virtual void close()
    {
        if (mStream)
            OssDetail::asBase(mStream)->close();
    }

    virtual const char* name() const = 0;

    T* stream() const { return mStream; }
    T* operator->() const { return mStream; }
    // Replaces the held stream without closing or deleting the old one.
    void setStream(T* stream) { mStream = stream; }
    // Stream error, or NOT_OPEN when the handle holds no stream.
    int error() const { return mStream ? OssDetail::asBase(mStream)->error() : OSS_NOT_OPEN; }
    bool isOpen() const { return mStream && OssDetail::asBase(mStream)->isOpen(); }

protected:
    // Only an explicit close commits a saver; one dropped here is abandoned.
    // Other streams close as usual (a loader's close may finish a copy).
    void destroyStream()
    {
        if (!mStream)
            return;
        OssBase* const base = OssDetail::asBase(mStream);
        mStream = nullptr;
        if constexpr (std::is_same_v<T, OssSaver>) {
            if (base->isOpen())
                base->abandon();
        }
        if (base->isOpen() && base->deleteOnClose()) {
            base->close();
            return;
        }
        base->close();
        delete base;
    }

    T* mStream = nullptr;
};

class Loader : public OssWrapper<OssLoader> {
public:
    explicit Loader(const char* name = nullptr, int flag = 0)
    {
        if (name)
            open(name, flag);
    }
    const char* name() const override { return "Reading"; }
    // True when the held stream has nothing left (or there is none).
    bool atEnd() const { return !mStream || mStream->bytesLeft() <= 0; }
};

class Saver : public OssWrapper<OssSaver> {
public:
    explicit Saver(const char* name = nullptr, int flag = 0)
    {
        if (name)
            open(name, flag);
    }
    const char* name() const override { return "Writing"; }
};
