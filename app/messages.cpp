#include "app/messages.h"

const char* msg::BackupReason(BackupStatus status) {
    switch (status) {
        case BackupStatus::NoSpace: return "not enough space";
        case BackupStatus::NoPermission: return "no permission";
        case BackupStatus::TooLarge: return "the file is larger than 256 MiB";
        case BackupStatus::NameTooLong: return "the name is too long";
        case BackupStatus::NotAFolder: return "backups is not a folder";
        case BackupStatus::NamesTaken: return "every name for this second is taken";
        case BackupStatus::WriteError: return "a write error";
        case BackupStatus::ReadError:
        case BackupStatus::ReadFailed: return "a read error";
        case BackupStatus::Differs: return "the copy differs from the file";
        case BackupStatus::CannotName: return "the file system cannot name it safely";
        case BackupStatus::Made: break;
    }
    return "";
}
