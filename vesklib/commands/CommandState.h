#pragma once

// What the handlers of a command report before it is shown or run.
struct CommandState {
    bool enabled = false;
    // A check mark or pressed button (0 or 1); a combo box's current index.
    int checked = 0;
};
