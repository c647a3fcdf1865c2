#pragma once
#include "common/TermState.h"

// ModalActive for as long as a modal dialog and its command's follow-up run: set when the scope
// begins, cleared when it ends, whichever way it ends. The receive poll behind the dialog then
// leaves the caret to the dialog. This is the one place that writes ModalActive.
class ModalScope {
public:
    explicit ModalScope(TermState& state) : state_(state) { state_.ModalActive = true; }
    ~ModalScope() { state_.ModalActive = false; }
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

private:
    TermState& state_;
};
