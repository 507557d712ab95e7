/*
 * Connects the wrappers for searching, removing and creating directories to the factory that
 * serves a name. The OssDetail overloads let templated wrapper code choose the factory's create
 * method, and the upcast to OssBase, by pointer type alone. FileFinder hands its directory flag to
 * the stream as mode 1 or 0 after each successful open, and ossExists answers by asking a new
 * finder for one entry.
 */
#include "oss_finder.h"

namespace OssDetail {

OssLoader* create(OssFactory* factory, OssWrapper<OssLoader>* owner)
{
    return factory->createLoader(owner);
}
OssSaver* create(OssFactory* factory, OssWrapper<OssSaver>* owner)
{
    return factory->createSaver(owner);
}
OssFinder* create(OssFactory* factory, OssWrapper<OssFinder>* owner)
{
    return factory->createFinder(owner);
}
OssRemover* create(OssFactory* factory, OssWrapper<OssRemover>* owner)
{
    return factory->createRemover(owner);
}
OssMkdir* create(OssFactory* factory, OssWrapper<OssMkdir>* owner)
{
    return factory->createMkdir(owner);
}
OssRmdir* create(OssFactory* factory, OssWrapper<OssRmdir>* owner)
{
    return factory->createRmdir(owner);
}
OssBase* asBase(OssLoader* s)
{
    return s;
}
OssBase* asBase(OssSaver* s)
{
    return s;
}
OssBase* asBase(OssFinder* s)
{
    return s;
}
OssBase* asBase(OssRemover* s)
{
    return s;
}
OssBase* asBase(OssMkdir* s)
{
    return s;
}
OssBase* asBase(OssRmdir* s)
{
    return s;
}

}  // namespace OssDetail

// Made without an owning wrapper; the factory's default returns null when it does not serve
// searches.
OssBase* OssFinder::createFromFactory(OssFactory* factory)
{
    return factory->createFinder(nullptr);
}

OssBase* OssRemover::createFromFactory(OssFactory* factory)
{
    return factory->createRemover(nullptr);
}

OssBase* OssMkdir::createFromFactory(OssFactory* factory)
{
    return factory->createMkdir(nullptr);
}

OssBase* OssRmdir::createFromFactory(OssFactory* factory)
{
    return factory->createRmdir(nullptr);
}

FileFinder::FileFinder(const char* pattern, int findDirectories, int flag)
    : mFindDirectories(findDirectories)
{
    if (pattern)
        open(pattern, flag);
}

bool FileFinder::open(const char* pattern, int flag)
{
    if (!OssWrapper<OssFinder>::open(pattern, flag))
        return false;
    // A failed open returns before this, leaving the mode unset.
    mStream->setMode(mFindDirectories ? 1 : 0);
    return true;
}

const char* FileFinder::name() const
{
    return mFindDirectories ? "Find directories matching" : "Find files matching";
}

const char* FileFinder::next(OssFileInfo* info)
{
    // A missing or closed stream answers null, just as the end of the search does.
    if (!mStream || !mStream->isOpen())
        return nullptr;
    return mStream->next(info);
}

FileRemover::FileRemover(const char* name, int flag)
{
    if (name)
        open(name, flag);
}

DirectoryCreator::DirectoryCreator(const char* name, int flag)
{
    if (name)
        open(name, flag);
}

bool ossExists(const char* name, int directories, int flag)
{
    FileFinder finder(name, directories, flag);
    // Only the first match matters, and its details are not collected.
    return finder.next(nullptr) != nullptr;
}
