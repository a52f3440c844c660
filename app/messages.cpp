#include "app/messages.h"

const char* msg::BackupReason(BackupStatus status) {
    switch (status) {
        case BackupStatus::NoSpace: return "not enough space";
        case BackupStatus::TooLarge: return "the file is larger than 256 MiB";
        case BackupStatus::Differs: return "the copy differs from the file";
        case BackupStatus::Made:
        case BackupStatus::ReadFailed:
        case BackupStatus::NoPermission: break;
    }
    return "no permission";
}
