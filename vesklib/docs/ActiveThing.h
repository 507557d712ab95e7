#pragma once

// Something that global commands reach only while it is active: documents,
// views, panes, windows and dialogs.
class ActiveThing {
public:
    virtual ~ActiveThing() = default;
    virtual bool isActive() const = 0;
};
