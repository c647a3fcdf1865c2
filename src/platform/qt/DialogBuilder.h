#pragma once
#include "platform/DialogResource.h"
#include <QDialog>
#include <QIcon>
#include <QImage>
#include <utility>
#include <vector>

class QFont;

// The dialog font's base units in pixels: the average character width across and the
// character height down. A dialog unit is a quarter of the first and an eighth of the second.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
    int ToPixelsX(int units) const { return units * x / 4; }
    int ToPixelsY(int units) const { return units * y / 8; }
};
DialogBaseUnits BaseUnitsOf(const QFont& font);

// A modal dialog built from a resource. Push buttons end it with their id; Escape and the
// close box end it with IDCANCEL. A group box's mnemonic moves the focus to the checked radio
// button among those that follow it. Each control carries its resource id as the property
// "controlId". The dialog opens at the resource's position from the owner's client area (a main
// window's central widget, below its menu bar).
class ResourceDialog : public QDialog {
    Q_OBJECT
public:
    ResourceDialog(const DialogResource& resource, QWidget* parent);
    // The units the dialog is laid out in: the font's, the horizontal one widened where a
    // control's text would not fit.
    DialogBaseUnits BaseUnits() const { return baseUnits_; }
    void reject() override;

    // Dialog data exchange with a transfer record laid out by the resource's transfer table
    // (TransferRecordSize bytes): a 16-bit word per check box or radio button, 1 = checked, and
    // capacity bytes of zero-terminated text per edit field. Texts are 8-bit: each byte is one
    // Latin-1 character; a character beyond Latin-1 typed into a field is stored as '?'.
    void TransferToControls(const void* record);
    void TransferFromControls(void* record) const;
    // The control made for the exchanged id, or nullptr; for a field with a drop-down list, its
    // line edit.
    QWidget* TransferControl(int id) const;

private:
    void AddControl(const DialogControl& control, class QButtonGroup*& radioGroup);
    // Grows the horizontal unit until every control's text fits its rectangle.
    void WidenForTexts();
    QRect PixelRect(const DialogControl& control) const;

    DialogResource resource_; // the spans it holds point at the resource's static tables
    DialogBaseUnits baseUnits_;
    // Each control made, with its resource entry, placed once the units are settled.
    std::vector<std::pair<QWidget*, const DialogControl*>> placed_;
    class QLabel* pendingBuddy_ = nullptr; // a label with a mnemonic, waiting for its control
    // The last group box made: the radio buttons after it, up to the next one, are its own.
    class RadioGroupBox* groupBox_ = nullptr;
};

// The picture as an image; transparent pixels have alpha 0, a digit that is not a colour
// shows as transparent too.
QImage ImageOf(const IconPicture& icon);
