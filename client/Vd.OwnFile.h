#pragma once
// Files the client keeps in the user's folders (the session file, the device key, queued crash
// records, downloaded assets): written only as regular files of our own.
//
// A symbolic link (or a pipe, a socket...) found where such a file goes is never written
// through: the entry itself is removed first, so the file we write is a new regular file and
// the link's target, perhaps another file of the user, stays untouched.

#include <QString>

class TOwnFile {
public:
    // Why a file we read secrets from cannot be trusted: not a regular file (a link included),
    // another user's, or open to the group or others. Empty when it can be trusted or is absent.
    static QString UntrustedReason(const QString &path);
    // Makes path ready for a write that replaces it: nothing, or a regular file, is left there.
    // A link or another special entry is removed; false (with the reason) when one cannot be,
    // or when a folder stands there.
    static bool Claim(const QString &path, QString *reason = nullptr);
};
