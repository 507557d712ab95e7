#pragma once
// Create-on-first-use singleton. The owner destroys it at shutdown.
#include "Core/Alloc.h"

#include <new>

namespace Core {

template <class T>
class cSingleton {
public:
    // Creates the object on first use; null when memory is out.
    static T* instance()
    {
        if (!s_object) {
            void* block = Core::alloc(sizeof(T), __FILE__, 84);
            if (block)
                s_object = new (block) T();
        }
        return s_object;
    }
    static bool exists() { return s_object != nullptr; }
    // Runs the destructor, releases the block and clears the pointer.
    static void destroy()
    {
        T* object = s_object;
        s_object = nullptr;
        if (!object)
            return;
        object->~T();
        Core::free(object);
    }

private:
    static inline T* s_object = nullptr;
};

} // namespace Core
