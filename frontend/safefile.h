// Files replaced whole: a record is written to a temporary file beside its target and
// renamed over it only once complete, so the old file stays whole until the new one is.
#pragma once

#include <stdio.h>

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
// Removes the temporary files ("game.NNN.<pid>.tmp", "players.dat.<pid>.tmp") that
// programs which have since ended left in the current directory.
void SafeFileRemoveStale();

}  // namespace frontend
