#pragma once
// Files that exist only while a descriptor holds them: whatever becomes of
// the process, nothing is left behind.

#include <string>

// An unnamed file open for reading and writing in folder (O_TMPFILE), or -1
// with errno set; EOPNOTSUPP (or EISDIR, EINVAL) when its file system has
// no unnamed files.
int CreateUnnamedFile(const std::string& folder);

// An unnamed file in the temporary folder ($TMPDIR, else /tmp): made
// unnamed, or named and unlinked at once where the file system cannot.
// Throws CHostError (output) naming what the file is for.
int CreateTemporaryFile(const std::string& purpose);
