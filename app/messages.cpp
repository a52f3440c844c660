/*
 * Gives the No Backup question the core's wording of each backup status.
 */
#include "app/messages.h"

const char* msg::BackupReason(BackupStatus status) { return BackupReasonText(status); }
