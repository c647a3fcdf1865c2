#pragma once
#include "platform/DialogResource.h"
#include <cstddef>

// The four dialogs that edit the settings records in place. Each resource lists its controls in
// resource order (the tab order) and, in its transfer table, the ids of the exchanged controls in
// the order their control objects are made, which is the field order of the matching record.

// SETTINGS_COMMUNICATIONS: port, line settings, local echo and flow control; record CommSettings.
const DialogResource& CommunicationsDialog();
// SETTINGS_KEYS: the texts sent by F1 to F8; record KeyMacros.
const DialogResource& KeysDialog();
// SETTINGS_MODEM: the modem's init string and dial prefix and suffix; record ModemStrings.
const DialogResource& ModemDialog();
// DIRECTORY_DIAL: eight entries of name and number, each selectable for dialing; record
// DialDirectory.
const DialogResource& DialDirectoryDialog();

// The control of resource with the given id, or nullptr. With several controls of that id (the
// labels' -1) the first is returned.
const DialogControl* FindControl(const DialogResource& resource, int id);

// The bytes of the transfer record that resource exchanges: a 16-bit word for each check box or
// radio button of its transfer table and the capacity of each edit field. 0 when the table names
// a control the dialog lacks or one that holds no state, since no record can match such a table.
std::size_t TransferRecordSize(const DialogResource& resource);
