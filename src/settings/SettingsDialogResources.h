#pragma once
#include "platform/DialogResource.h"

// The four dialogs that edit the settings records in place. Each resource lists its controls in
// resource order (the tab order) and, in its transfer table, the ids of the exchanged controls in
// the order their control objects are made, which is the field order of the matching record.
// FindControl and TransferRecordSize, which read any such resource, come with its header.

// SETTINGS_COMMUNICATIONS: port, line settings, local echo and flow control; record CommSettings.
const DialogResource& CommunicationsDialog();
// SETTINGS_KEYS: the texts sent by F1 to F8; record KeyMacros.
const DialogResource& KeysDialog();
// SETTINGS_MODEM: the modem's init string and dial prefix and suffix; record ModemStrings.
const DialogResource& ModemDialog();
// DIRECTORY_DIAL: eight entries of name and number, each selectable for dialing; record
// DialDirectory.
const DialogResource& DialDirectoryDialog();
