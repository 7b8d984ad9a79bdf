// Files replaced whole through a temporary file and a rename, and the clean-up of the
// temporary files that killed programs leave behind.
#include "frontend/safefile.h"

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace frontend {

// Attempts at a free temporary name before giving up.
constexpr int TEMP_TRIES = 100;

static bool stale_name(const char* name, long* pid);

FILE* SafeFileOpen(const char* path, std::string* tmp) {
  std::string target = path;
  size_t slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  if (base.empty()) {
    errno = EISDIR;
    return nullptr;
  }
  long name_max = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  for (int attempt = 0; attempt < TEMP_TRIES; attempt++) {
    char suffix_text[48];
    if (attempt == 0)
      snprintf(suffix_text, sizeof suffix_text, ".%ld.tmp", static_cast<long>(getpid()));
    else
      snprintf(suffix_text, sizeof suffix_text, ".%ld.%d.tmp", static_cast<long>(getpid()),
               attempt);
    std::string suffix = suffix_text;
    // A name at the limit keeps its suffix and loses the end of its stem.
    std::string stem = base;
    if (static_cast<long>(stem.size() + suffix.size()) > name_max) {
      if (static_cast<long>(suffix.size()) >= name_max) {
        errno = ENAMETOOLONG;
        return nullptr;
      }
      stem.resize(static_cast<size_t>(name_max) - suffix.size());
    }
    *tmp = dir + stem + suffix;
    int fd = open(tmp->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
      // A name already taken (a file left by an earlier program with this id, or
      // anything else) is never removed here: the next name is tried.
      if (errno == EEXIST) continue;
      return nullptr;
    }
    FILE* fp = fdopen(fd, "w");
    if (fp == nullptr) {
      int err = errno;
      close(fd);
      unlink(tmp->c_str());
      errno = err;
    }
    return fp;
  }
  errno = EEXIST;
  return nullptr;
}

int SafeFileCommit(FILE* fp, const std::string& tmp, const char* path) {
  int err = 0;
  if (fflush(fp) != 0 || ferror(fp)) err = errno != 0 ? errno : EIO;
  // The data reaches the disk before the name does, so that a crash leaves the old file
  // or the new one, never an empty one.
  if (err == 0 && fsync(fileno(fp)) != 0 && errno != EINVAL) err = errno;
  if (fclose(fp) != 0 && err == 0) err = errno;
  if (err == 0 && rename(tmp.c_str(), path) != 0) err = errno;
  if (err != 0) {
    unlink(tmp.c_str());
    errno = err;
    return 0;
  }
  return 1;
}

void SafeFileCannotWrite(const char* path) {
  printf("Cannot write to file %s\n", path);
}

// The reason a file that is not regular is refused.
static int not_regular_error(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
}

int SafeFileOpenRegular(const char* path, int oflags, mode_t mode) {
  // Looked at before the open, so that a device or FIFO is not even opened (an open can
  // have effects of its own there); the open does not block, and what was opened is looked
  // at again, in case the name changed in between.
  struct stat st;
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
    errno = not_regular_error(st);
    return -1;
  }
  int fd = open(path, oflags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  int err = fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : not_regular_error(st);
  if (err != 0) {
    close(fd);
    errno = err;
    return -1;
  }
  int fl = fcntl(fd, F_GETFL);
  if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

FILE* SafeFileRead(const char* path, long long max_size) {
  int fd = SafeFileOpenRegular(path, O_RDONLY, 0);
  if (fd < 0) return nullptr;
  struct stat st;
  if (max_size >= 0 && fstat(fd, &st) == 0 && st.st_size > max_size) {
    close(fd);
    errno = EFBIG;
    return nullptr;
  }
  FILE* fp = fdopen(fd, "r");
  if (fp == nullptr) {
    int err = errno;
    close(fd);
    errno = err;
  }
  return fp;
}

FILE* SafeFileAppend(const char* path) {
  int fd = SafeFileOpenRegular(path, O_WRONLY | O_APPEND | O_CREAT, 0666);
  if (fd < 0) return nullptr;
  FILE* fp = fdopen(fd, "a");
  if (fp == nullptr) {
    int err = errno;
    close(fd);
    errno = err;
  }
  return fp;
}

void SafeFileRemoveStale() {
  DIR* d = opendir(".");
  if (d == nullptr) return;
  long self = static_cast<long>(getpid());
  while (struct dirent* e = readdir(d)) {
    long pid = 0;
    if (!stale_name(e->d_name, &pid) || pid == self) continue;
    // The process is gone when no process has that id (EPERM means one runs).
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) unlink(e->d_name);
  }
  closedir(d);
}

// "game.NNN.<pid>.tmp" or "players.dat.<pid>.tmp", also with the ".<n>" of a second try.
static bool stale_name(const char* name, long* pid) {
  const char* p;
  if (strncmp(name, "game.", 5) == 0 && strlen(name) > 9 &&
      isdigit(static_cast<unsigned char>(name[5])) &&
      isdigit(static_cast<unsigned char>(name[6])) &&
      isdigit(static_cast<unsigned char>(name[7])) && name[8] == '.') {
    p = name + 9;
  } else if (strncmp(name, "players.dat.", 12) == 0) {
    p = name + 12;
  } else {
    return false;
  }
  if (!isdigit(static_cast<unsigned char>(*p))) return false;
  char* end = nullptr;
  errno = 0;
  long value = strtol(p, &end, 10);
  if (end == p || errno != 0 || value <= 0 || static_cast<pid_t>(value) != value) return false;
  if (*end == '.' && isdigit(static_cast<unsigned char>(end[1]))) {
    end++;
    while (isdigit(static_cast<unsigned char>(*end))) end++;
  }
  if (strcmp(end, ".tmp") != 0) return false;
  *pid = value;
  return true;
}

}  // namespace frontend
