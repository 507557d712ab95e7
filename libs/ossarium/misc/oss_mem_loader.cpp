/*
 * Keeps whole files in memory as reference-counted MemFile records in a global doubly linked list.
 * A file is read in full the first time its name is asked for. MemLoader takes a reference when it
 * opens and serves the bytes through its own OssBuffer view, so each reader keeps its own cursor.
 * It gives the reference back on close or destruction, and the last release unlinks and deletes
 * the record. No locking is shown around the list.
 */
#include "misc/oss_mem_loader.h"

#include "Core/Utf8.h"
#include "oss_internal.h"
#include "oss_wrapper.h"

namespace {

MemFile* gHead = nullptr;

MemFile* loadFile(const char* name)
{
    MemFile* const file = new MemFile;
    ossCopyText(file->name, name, sizeof file->name);
    Loader loader(name, 1);
    // If the name cannot be opened, the size is 0 and the record is still created with an empty
    // buffer.
    const int size = loader.stream() && loader.error() == OSS_OK ? loader->bytesLeft() : 0;
    if (size > 0 && file->data.allocate(size, 1)) {
        const int got = loader->read(file->data.data, size);
        // A short read leaves the record empty (used 0) rather than partly filled.
        file->data.used = got == size ? size : 0;
    } else {
        file->data.allocate(0, 1);
    }
    loader.close();
    file->next = gHead;
    if (gHead)
        gHead->previous = file;
    gHead = file;
    return file;
}

}  // namespace

MemFile* memFileFind(const char* name, bool create)
{
    if (!name)
        return nullptr;
    // This is a linear, case-insensitive search; with create set, the first request for a name
    // loads it.
    for (MemFile* file = gHead; file; file = file->next)
        if (Core::utf8CompareNoCase(file->name, name) == 0)
            return file;
    return create ? loadFile(name) : nullptr;
}

MemFile* memFileAcquire(const char* name)
{
    MemFile* const file = memFileFind(name, true);
    if (file)
        ++file->references;
    return file;
}

void memFileRelease(MemFile* file)
{
    // Releases that leave references above zero only lower the count. The last one unlinks the
    // record from either end of the list.
    if (!file || --file->references > 0)
        return;
    if (file->previous)
        file->previous->next = file->next;
    else
        gHead = file->next;
    if (file->next)
        file->next->previous = file->previous;
    delete file;
}

void memFileRemove(const char* name)
{
    memFileRelease(memFileFind(name, false));
}

void memFileReleaseAll()
{
    while (gHead) {
        // The count is forced to 0, so each pass deletes the current head whatever holders remain,
        // until the list is empty.
        gHead->references = 0;
        memFileRelease(gHead);
    }
}

int memFileCount()
{
    int count = 0;
    for (MemFile* file = gHead; file; file = file->next)
        ++count;
    return count;
}

// ---------------------------------------------------------------------------
// MemLoader

MemLoader::~MemLoader()
{
    // The view never owns the shared bytes; allocation is kept null so that only the record's
    // buffer holds them.
    mView.allocation = nullptr;
    memFileRelease(mFile);
}

bool MemLoader::open(const char* name)
{
    mCursor = 0;
    mRemaining = 0;
    mEnd = 0;
    return BufferedLoader::open(name);
}

void MemLoader::doOpen(const char* nativeName)
{
    if (!nativeName || !nativeName[0]) {
        setError(OSS_INVALID_ARGUMENT);
        return;
    }
    // With create set, an unknown name is loaded (possibly as an empty record), so a record is
    // always returned here.
    mFile = memFileAcquire(nativeName);
    // A private view of the shared record: seeking never changes the file.
    mView.allocation = nullptr;
    mView.data = mFile->data.data;
    mView.capacity = mFile->data.used;
    mView.used = mFile->data.used;
    mCurrent = &mView;
    // Reading ends at the file's used size.
    mEnd = mView.used;
}

void MemLoader::doClose()
{
    memFileRelease(mFile);
    mFile = nullptr;
    mView.data = nullptr;
    mView.capacity = 0;
    mView.used = 0;
    mCurrent = nullptr;
}

// The whole file is already the buffer, so there is never more to fill.
bool MemLoader::fill()
{
    setError(OSS_END_OF_FILE);
    return false;
}

OssLoader* MemFileFactory::createLoader(OssWrapper<OssLoader>* owner)
{
    return new MemLoader(this, owner);
}
