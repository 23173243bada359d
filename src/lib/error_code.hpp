// What kind of failure a command met, beside the sentence that tells the user. The page decides
// on the code (offer a reload, point at the disk...) and shows the sentence; the names are part
// of the contract with the page and never change.
#pragma once

#include <string_view>

namespace pennaloft {

enum class ErrorCode {
    // A file step failed for any other reason (the system's own description is in the message).
    io_error,
    // Another writer changed the state file since this process last read or wrote it.
    changed_on_disk,
    // The disk (or the user's quota) is full.
    no_space,
    // A document or file over the size the program takes for its kind.
    too_large,
    // The file chosen to import is no backup of this program (not text, not UTF-8).
    not_a_backup,
    // The call itself is wrong: an unknown command, or missing or malformed arguments.
    bad_request,
    // The file or folder named does not exist.
    not_found,
    // The file exists but cannot be taken as one of the program's: not a regular file (a
    // folder, a FIFO, a device, an unexpected symbolic link) or not UTF-8 text.
    unreadable,
    // The system refused the step: no permission, or a read-only file system.
    not_allowed,
    // The command ended without answering (its dialog went away without a response).
    no_answer,
    // An encrypted backup's passphrase is wrong (or its first part was changed): ask again.
    wrong_passphrase,
    // An encrypted backup was changed, cut short or made by something else: give up on the file.
    damaged_backup,
};

constexpr std::string_view code_name(ErrorCode code)
{
    switch (code) {
    case ErrorCode::io_error: return "io_error";
    case ErrorCode::changed_on_disk: return "changed_on_disk";
    case ErrorCode::no_space: return "no_space";
    case ErrorCode::too_large: return "too_large";
    case ErrorCode::not_a_backup: return "not_a_backup";
    case ErrorCode::bad_request: return "bad_request";
    case ErrorCode::not_found: return "not_found";
    case ErrorCode::unreadable: return "unreadable";
    case ErrorCode::not_allowed: return "not_allowed";
    case ErrorCode::no_answer: return "no_answer";
    case ErrorCode::wrong_passphrase: return "wrong_passphrase";
    case ErrorCode::damaged_backup: return "damaged_backup";
    }
    return "io_error";
}

// The code of a failed system call's errno.
ErrorCode code_of_errno(int error_number);

} // namespace pennaloft
