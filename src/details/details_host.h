#pragma once
// What the details pane needs of the window around it, and nothing more.

class DetailsHost {
  public:
    virtual ~DetailsHost() = default;
    // Every query runs under the wait cursor.
    virtual void SetWaitCursor(bool wait) = 0;
    // After a fill that ran with the keyboard focus in the window: the tree takes the focus
    // back, its selection as it was (the details pane never keeps the focus).
    virtual void ReturnFocusToTree() = 0;
};
