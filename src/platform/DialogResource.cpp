/*
 * Sums the bytes a dialog's transfer table exchanges, looking up each listed id among the
 * controls, and checks a caller's record against that sum.
 */
#include "platform/DialogResource.h"
#include <cstdint>

const DialogControl* FindControl(const DialogResource& resource, int id) {
    for (const DialogControl& control : resource.controls)
        if (control.id == id) return &control;
    return nullptr;
}

std::size_t TransferRecordSize(const DialogResource& resource) {
    using Kind = DialogControl::Kind;
    std::size_t size = 0;
    for (int id : resource.transfer) {
        const DialogControl* control = FindControl(resource, id);
        if (!control) return 0;
        switch (control->kind) {
        case Kind::AutoCheckBox:
        case Kind::AutoRadioButton: size += sizeof(std::uint16_t); break;
        case Kind::Edit:
            if (control->capacity <= 0) return 0;
            size += std::size_t(control->capacity);
            break;
        default: return 0;
        }
    }
    // No padding is counted: two radio buttons, a check box and an edit field of capacity 20 give
    // 2 + 2 + 2 + 20 = 26.
    return size;
}

bool AcceptTransferRecord(const DialogResource& resource, void*& record, std::size_t recordSize) {
    // A null record passes whatever recordSize says.
    if (record && recordSize != TransferRecordSize(resource)) return false;
    if (recordSize == 0) record = nullptr; // nothing to exchange
    return true;
}
