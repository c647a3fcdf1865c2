#pragma once

// The window whose caret marks the cursor cell: the link shows it when a port opens and after
// each batch of received data. The main window implements it.
class CaretOwner {
public:
    virtual void ShowCursorCaret() = 0;

protected:
    ~CaretOwner() = default;
};
