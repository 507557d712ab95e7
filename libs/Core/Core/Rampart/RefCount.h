#pragma once

namespace Core {

// Base class whose only virtual operation is its destructor.
class cRefCount {
public:
    virtual ~cRefCount() = default;
};

} // namespace Core
