// Files replaced whole: a record is written to a temporary file beside its target and
// renamed over it only once complete, so the old file stays whole until the new one is.
// Files read or appended to by name: only regular files, opened so that nothing blocks.
#pragma once

#include <stdio.h>
#include <sys/types.h>

#include <string>

namespace frontend {

// Creates a new temporary file in the directory of `path`, named after it with the
// process id ("<path>.<pid>.tmp", shortened where the name would be too long); never
// follows or replaces an existing file. Returns the open stream and fills `tmp` with its
// name, or returns null with errno set.
FILE* SafeFileOpen(const char* path, std::string* tmp);
// Finishes the file: flushes it to disk, closes it and renames it over `path`. On any
// failure the temporary file is removed, `path` is left as it was, errno is set and 0 is
// returned.
int SafeFileCommit(FILE* fp, const std::string& tmp, const char* path);
// Says, in one line, that `path` could not be written.
void SafeFileCannotWrite(const char* path);
// Opens `path` (links followed) with the open flags `oflags` only when it is, or is made, a
// regular file: a FIFO, device or directory is refused without a blocking open and without
// a read or write. Returns the descriptor, or -1 with errno set: the system's reason, or
// EISDIR for a directory and EINVAL for any other kind of file that is not regular.
int SafeFileOpenRegular(const char* path, int oflags, mode_t mode);
// As SafeFileOpenRegular, for reading through a stream; with `max_size` not negative a
// larger file is refused too (errno EFBIG).
FILE* SafeFileRead(const char* path, long long max_size = -1);
// As SafeFileOpenRegular, for appending through a stream, the file made when missing.
FILE* SafeFileAppend(const char* path);
// Removes the temporary files ("game.NNN.<pid>.tmp", "players.dat.<pid>.tmp") that
// programs which have since ended left in the current directory.
void SafeFileRemoveStale();

}  // namespace frontend
