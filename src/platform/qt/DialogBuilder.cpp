/*
 * Turns a resource's table of controls into a fixed-size Qt dialog and copies field values to and
 * from a packed record. The constructor makes the widgets in table order, then settles the
 * horizontal unit, and only then sets geometry, because that unit depends on the size hints of
 * widgets already made. Table order carries meaning: a mnemonic label, a group box and a radio
 * group affect entries that come after them. Layout and record exchange share placed_, the list
 * pairing widgets with their resource entries.
 */
#include "platform/qt/DialogBuilder.h"
#include "platform/DialogHost.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// Maps one hexadecimal digit of either case to 0-15, so 'B' and 'b' both give 11; -1 tells ImageOf
// to leave the pixel alone.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A control without text gives an empty string, so callers need no null check of their own.
QString TextOf(const DialogControl& control) {
    return QString::fromUtf8(control.text ? control.text : "");
}

// Only controls the resource marks as tab stops take the focus by Tab; buttons and fields still
// take it by click, as they did.
void ApplyTabStop(QWidget* widget, const DialogControl& control) {
    if (!(control.style & DialogControl::kTabStop)) widget->setFocusPolicy(Qt::ClickFocus);
}

} // namespace

// A group box whose mnemonic moves the focus to its checked radio button, or to the first when
// none is checked. The buttons are the dialog's children, not the box's, so the group box's own
// handling of its mnemonic would find none of them.
class RadioGroupBox : public QGroupBox {
public:
    using QGroupBox::QGroupBox;
    void AddButton(QAbstractButton* button) { buttons_.push_back(button); }

protected:
    bool event(QEvent* event) override {
        // Qt delivers the title's mnemonic as a Shortcut event. With no buttons registered the
        // base class handles it, which also keeps front() below from being called on an empty
        // list.
        if (event->type() != QEvent::Shortcut || buttons_.empty()) return QGroupBox::event(event);
        QAbstractButton* target = buttons_.front();
        for (QAbstractButton* button : buttons_)
            if (button->isChecked()) {
                target = button;
                break;
            }
        // Only the focus moves; no button is checked or unchecked by the mnemonic.
        target->setFocus(Qt::ShortcutFocusReason);
        return true;
    }

private:
    // Not owned: the dialog is the buttons' parent. They stand in creation order, so front() is
    // the first one made.
    std::vector<QAbstractButton*> buttons_;
};

// With an average width of 8 and a height of 16, a control of 50 by 14 dialog units becomes 50 * 8
// / 4 = 100 by 14 * 16 / 8 = 28 pixels.
DialogBaseUnits BaseUnitsOf(const QFont& font) {
    QFontMetrics metrics(font);
    return {metrics.averageCharWidth(), metrics.height()};
}

QImage ImageOf(const IconPicture& icon) {
    QImage image(icon.width, icon.height, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels. This fill is what shows wherever the loops below
    // write nothing: missing rows, rows shorter than the width and characters that are not digits.
    image.fill(Qt::transparent);
    for (int y = 0; y < icon.height && y < int(icon.rows.size()); ++y) {
        const char* row = icon.rows[y];
        for (int x = 0; x < icon.width && row[x] != '\0'; ++x) {
            int index = DigitValue(row[x]);
            if (index < 0) continue;
            // The digit indexes the palette directly, so the palette needs an entry for every
            // digit its rows use, up to 15 for 'F'.
            COLORREF color = icon.palette[index];
            // COLORREF keeps red in its lowest byte while QRgb keeps blue there, so the channels
            // are taken apart and reassembled; qRgb also sets alpha to 255, making the pixel
            // opaque.
            image.setPixel(x, y, qRgb(GetRValue(color), GetGValue(color), GetBValue(color)));
        }
    }
    return image;
}

ResourceDialog::ResourceDialog(const DialogResource& resource, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      resource_(resource), baseUnits_(BaseUnitsOf(font())) {
    setWindowTitle(QString::fromUtf8(resource.caption));
    setModal(true);
    // Passed by reference through all AddControl calls, so that consecutive radio buttons land in
    // the same group until an entry with kGroup resets it.
    QButtonGroup* radioGroup = nullptr;
    // AddControl stores the address of each entry in placed_, so the table behind the resource's
    // controls must outlive the dialog.
    for (const DialogControl& control : resource.controls)
        AddControl(control, radioGroup);
    // Must come after all widgets exist, since it asks for their size hints, and before any
    // PixelRect or ToPixelsX call, or parts of the dialog would be laid out in different units.
    WidenForTexts();
    for (const auto& [widget, control] : placed_)
        widget->setGeometry(PixelRect(*control));
    setFixedSize(baseUnits_.ToPixelsX(resource.cx), baseUnits_.ToPixelsY(resource.cy));
    // The position is relative to the owner's client area, as a dialog's was: below the menu
    // bar of a main window.
    if (parent) {
        QWidget* client = parent;
        if (auto* window = qobject_cast<QMainWindow*>(parent); window && window->centralWidget())
            client = window->centralWidget();
        const QPoint origin = client->mapToGlobal(QPoint(0, 0));
        move(origin.x() + baseUnits_.ToPixelsX(resource.x),
             origin.y() + baseUnits_.ToPixelsY(resource.y));
    }
}

void ResourceDialog::WidenForTexts() {
    // This style's check marks, frames and margins may take more room than the resource's
    // rectangles allow; then the horizontal unit grows until every control's text fits, and
    // the whole layout keeps its proportions.
    for (const auto& [widget, control] : placed_) {
        // An edit field's hint says nothing about a text that has to fit, and a width of zero or
        // less cannot be divided by below.
        if (control->kind == DialogControl::Kind::Edit || control->cx <= 0) continue;
        int needed = widget->sizeHint().width();
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // A push button's hint has the style's minimum width; only its text must fit.
            QString text = button->text();
            // The mnemonic's '&' is not drawn, so it must not count towards the width.
            text.remove(u'&');
            const QStyle* style = button->style();
            needed = button->fontMetrics().horizontalAdvance(text) +
                     2 * (style->pixelMetric(QStyle::PM_ButtonMargin) +
                          style->pixelMetric(QStyle::PM_DefaultFrameWidth));
        }
        // Rounds up to the smallest unit that makes the control wide enough. For 50 pixels needed
        // in 30 units: (200 + 29) / 30 = 7, and 30 * 7 / 4 = 52 fits, where a unit of 6 would give
        // only 45. Taking the maximum means that no control can undo the widening another one
        // needed.
        baseUnits_.x = std::max(baseUnits_.x, (needed * 4 + control->cx - 1) / control->cx);
    }
}

// QDialog sends both Escape and the close box through this virtual method; its own version would
// end the dialog with QDialog::Rejected instead.
void ResourceDialog::reject() {
    done(IDCANCEL);
}

// Uses the current baseUnits_, so the result is final only after WidenForTexts. An icon's position
// scales with the units, but its size stays that of the picture, which would otherwise be cut off
// or padded.
QRect ResourceDialog::PixelRect(const DialogControl& control) const {
    if (control.kind == DialogControl::Kind::Icon && control.icon) // at its own size
        return {baseUnits_.ToPixelsX(control.x), baseUnits_.ToPixelsY(control.y),
                control.icon->width, control.icon->height};
    return {baseUnits_.ToPixelsX(control.x), baseUnits_.ToPixelsY(control.y),
            baseUnits_.ToPixelsX(control.cx), baseUnits_.ToPixelsY(control.cy)};
}

void ResourceDialog::AddControl(const DialogControl& control, QButtonGroup*& radioGroup) {
    using Kind = DialogControl::Kind;
    // Checked before the switch because a control of any kind can start a new group; the next
    // radio button then creates its own QButtonGroup.
    if (control.style & DialogControl::kGroup) radioGroup = nullptr;
    QWidget* widget = nullptr;
    switch (control.kind) {
    case Kind::CentredText:
    case Kind::LeftText: {
        auto* label = new QLabel(TextOf(control), this);
        label->setAlignment((control.kind == Kind::CentredText ? Qt::AlignHCenter : Qt::AlignLeft) |
                            Qt::AlignTop);
        label->setTextFormat(Qt::PlainText);
        label->setProperty("controlId", control.id);
        placed_.emplace_back(label, &control);
        // A label's '&' marks its mnemonic, which focuses the control after it.
        if (TextOf(control).contains('&')) pendingBuddy_ = label;
        // Leaves before the buddy step at the end, so a waiting label passes over texts and icons
        // to the next control that can be its buddy.
        return;
    }
    case Kind::Icon: {
        auto* label = new QLabel(this);
        // Without a picture the label is made but not entered in placed_, so it takes no part in
        // widening or geometry.
        if (control.icon) {
            label->setPixmap(QPixmap::fromImage(ImageOf(*control.icon)));
            placed_.emplace_back(label, &control);
        }
        label->setProperty("controlId", control.id);
        return;
    }
    case Kind::DefaultPushButton:
    case Kind::PushButton: {
        auto* button = new QPushButton(TextOf(control), this);
        button->setDefault(control.kind == Kind::DefaultPushButton);
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then
        // press whichever one has the focus rather than the resource's default button.
        button->setAutoDefault(false);
        int id = control.id;
        connect(button, &QPushButton::clicked, this, [this, id] { done(id); });
        ApplyTabStop(button, control);
        widget = button;
        break;
    }
    case Kind::GroupBox: {
        auto* box = new RadioGroupBox(TextOf(control), this);
        groupBox_ = box;
        widget = box;
        break;
    }
    case Kind::AutoRadioButton: {
        auto* radio = new QRadioButton(TextOf(control), this);
        // Radio buttons switch only within their control group, not across the dialog.
        radio->setAutoExclusive(false);
        // Created at the first radio button of a group; a QButtonGroup is exclusive by default,
        // which replaces the automatic exclusivity switched off above.
        if (!radioGroup) radioGroup = new QButtonGroup(this);
        radioGroup->addButton(radio);
        if (groupBox_) groupBox_->AddButton(radio);
        ApplyTabStop(radio, control);
        widget = radio;
        break;
    }
    case Kind::AutoCheckBox: {
        auto* check = new QCheckBox(TextOf(control), this);
        ApplyTabStop(check, control);
        widget = check;
        break;
    }
    case Kind::Edit: {
        QLineEdit* edit = nullptr;
        if (control.choices.empty()) {
            edit = new QLineEdit(this);
            edit->setFrame(control.style & DialogControl::kBorder);
            widget = edit;
        } else {
            // A field with a drop-down list: choosing puts the text into the field, which the
            // user may still edit; the list itself never grows.
            auto* combo = new QComboBox(this);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);
            for (const char* choice : control.choices)
                combo->addItem(QString::fromLatin1(choice ? choice : ""));
            edit = combo->lineEdit();
            // The first item added to an empty combo box becomes current and puts its text into
            // the field; clearing makes the field start empty.
            edit->clear();
            ApplyTabStop(combo, control);
            widget = combo;
        }
        // The capacity includes the terminating zero: 9 bytes in the record allow 8 typed
        // characters.
        if (control.capacity > 0) edit->setMaxLength(control.capacity - 1);
        if (control.style & DialogControl::kPassword) edit->setEchoMode(QLineEdit::Password);
        ApplyTabStop(edit, control);
        break;
    }
    }
    // The exchange clears the pending label while using it, so only the first control after the
    // label becomes its buddy.
    if (pendingBuddy_) std::exchange(pendingBuddy_, nullptr)->setBuddy(widget);
    widget->setProperty("controlId", control.id);
    placed_.emplace_back(widget, &control);
}

QWidget* ResourceDialog::TransferControl(int id) const {
    using Kind = DialogControl::Kind;
    for (const auto& [widget, control] : placed_) {
        if (control->id != id) continue;
        if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->lineEdit();
        // An entry of another kind with the same id, such as a label, is passed over and the
        // search goes on.
        if (control->kind == Kind::Edit || control->kind == Kind::AutoCheckBox ||
            control->kind == Kind::AutoRadioButton)
            return widget;
    }
    return nullptr;
}

void ResourceDialog::TransferToControls(const void* record) {
    const auto* bytes = static_cast<const char*>(record);
    for (int id : resource_.transfer) {
        const DialogControl* control = FindControl(resource_, id);
        // An unknown id has no known size in the record, so the position of everything after it
        // would be unknown too; the exchange stops there.
        if (!control) return;
        QWidget* widget = TransferControl(id);
        if (control->kind == DialogControl::Kind::Edit) {
            // At most capacity - 1 characters, even from a record whose text lost its end.
            const std::size_t limit = control->capacity > 0 ? std::size_t(control->capacity) : 0;
            std::size_t length = 0;
            // Written as length + 1 < limit because limit - 1 would wrap round to a huge value for
            // a limit of 0. With a limit of 9 it stops at 8 characters at the latest.
            while (length + 1 < limit && bytes[length] != '\0')
                ++length;
            if (auto* edit = qobject_cast<QLineEdit*>(widget))
                edit->setText(QString::fromLatin1(bytes, qsizetype(length)));
            // Advances by the whole capacity, not the text's length. Fields are packed without
            // padding: a check box followed by a field of 9 bytes occupies bytes 0-1 and 2-10, and
            // the next entry starts at 11.
            bytes += limit;
        } else {
            std::uint16_t word = 0;
            // Copied rather than read through a pointer, since a word after a field of odd
            // capacity lies at an unaligned address.
            std::memcpy(&word, bytes, sizeof word);
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setChecked(word == 1);
            bytes += sizeof word;
        }
    }
}

// Walks the same table with the same steps as TransferToControls; a change to the size of an entry
// must be made in both, or the two will disagree about the layout.
void ResourceDialog::TransferFromControls(void* record) const {
    auto* bytes = static_cast<char*>(record);
    for (int id : resource_.transfer) {
        const DialogControl* control = FindControl(resource_, id);
        if (!control) return;
        QWidget* widget = TransferControl(id);
        if (control->kind == DialogControl::Kind::Edit) {
            const std::size_t limit = control->capacity > 0 ? std::size_t(control->capacity) : 0;
            // A field of no bytes takes no room in the record, and limit - 1 below would wrap
            // round.
            if (limit == 0) continue;
            QByteArray text;
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) text = edit->text().toLatin1();
            const std::size_t length = std::min(std::size_t(text.size()), limit - 1);
            // Clearing the whole field first supplies the terminating zero and removes what an
            // earlier, longer text left behind it.
            std::memset(bytes, 0, limit);
            std::memcpy(bytes, text.constData(), length);
            bytes += limit;
        } else {
            const auto* button = qobject_cast<const QAbstractButton*>(widget);
            // Anything other than a checked button, a missing widget included, is stored as 0, and
            // the word is still written so that later entries keep their places.
            const std::uint16_t word = button && button->isChecked() ? 1 : 0;
            std::memcpy(bytes, &word, sizeof word);
            bytes += sizeof word;
        }
    }
}
