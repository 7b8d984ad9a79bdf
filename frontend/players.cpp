// The player database: one line per opponent in "players.dat", name, wins, losses and
// draws, counted from the program's side.
#include "frontend/players.h"

#include <ctype.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "frontend/cmd.h"
#include "frontend/common.h"
#include "frontend/components.h"
#include "frontend/safefile.h"

namespace frontend {

player_table_t PlayerDB = {{}, 0};

static const char PLAYERS_FILE[] = "players.dat";
// A larger file is no database this program wrote (a link to a device, say): it is
// neither read nor replaced.
constexpr long long PLAYERS_MAX_SIZE = 16LL * 1024 * 1024;
// Times the lock is taken again because the file was replaced while it was awaited.
constexpr int LOCK_TRIES = 100;
// The key used for a game against an opponent who gave no name.
static const char NO_NAME[] = "Unknown";
constexpr int LIST_PAGE = 10;

// Lines of the file that are not records; they are written back unchanged.
static std::vector<std::string> unparsed;

// Names of the records whose counts are out of range.
static std::vector<std::string> refused;

// The data file held for an update: programs sharing a directory take turns by an advisory
// lock on players.dat itself. The lock lasts until the stream is closed; no other
// descriptor of the file may be closed meanwhile, as that would release it.
struct players_lock_t {
  FILE* fp;      // the locked file, open for reading; null when no lock could be had
  bool created;  // the file was made empty here, to have something to lock
};

static int parse_record(const char* line, player_t* p);
static long long games_of(const player_t& p);
static void sort_by_fraction();
static bool write_players();
static bool read_players(FILE* fp);
static void say_unusable(int err);
static bool lock_players(players_lock_t* lk);
static void unlock_players(const players_lock_t& lk, bool written);
static bool same_file(int fd, const char* path);

int DBReadPlayer() {
  FILE* fp = SafeFileRead(PLAYERS_FILE, PLAYERS_MAX_SIZE);
  if (fp == nullptr && errno != ENOENT) {
    say_unusable(errno);
    read_players(nullptr);
    return 0;
  }
  bool read = read_players(fp);
  if (fp != nullptr) fclose(fp);
  return read ? 1 : 0;
}

// Fills the table from the open file (none: an empty table); false, with the table empty
// and the reason said, when the file grows past its limit while it is read.
static bool read_players(FILE* fp) {
  PlayerDB.playerdb.clear();
  unparsed.clear();
  refused.clear();
  PlayerDB.totalplayers = 0;
  if (fp == nullptr) return true;
  char* line = nullptr;
  size_t cap = 0;
  long long size = 0;
  ssize_t len;
  while ((len = getline(&line, &cap, fp)) > 0) {
    size += len;
    if (size > PLAYERS_MAX_SIZE) {
      free(line);
      say_unusable(EFBIG);
      read_players(nullptr);
      return false;
    }
    player_t p;
    memset(&p, 0, sizeof p);
    int parsed = parse_record(line, &p);
    if (parsed > 0) {
      PlayerDB.playerdb.push_back(p);
    } else if (parsed < 0) {
      // Counts that no game could give are not taken: the line stays as it is, and no
      // result is counted against that name until the file is mended.
      printf("%s: the counts of %s are out of range; the record is left as it stands.\n",
             PLAYERS_FILE, p.name);
      unparsed.push_back(line);
      refused.push_back(p.name);
    } else {
      const char* s = line;
      while (isspace(static_cast<unsigned char>(*s))) s++;
      if (*s != '\0') unparsed.push_back(line);
    }
  }
  free(line);
  PlayerDB.totalplayers = static_cast<int>(PlayerDB.playerdb.size());
  return true;
}

int DBUpdatePlayer(const char* player, const char* result) {
  // The key is the name without blanks, at most 49 characters.
  char lname[50];
  size_t n = 0;
  for (const char* s = player; *s != '\0' && n < sizeof lname - 1; s++)
    if (!isspace(static_cast<unsigned char>(*s))) lname[n++] = *s;
  lname[n] = '\0';
  if (n == 0) snprintf(lname, sizeof lname, "%s", NO_NAME);

  // The file is read, changed and replaced under the lock, so that no other program's
  // result is lost between the read and the rename. A file that cannot be read is never
  // replaced: what it holds is not lost.
  players_lock_t lock;
  bool usable = false;
  if (!lock_players(&lock))
    say_unusable(errno);
  else if (lock.fp == nullptr)
    usable = DBReadPlayer() != 0;
  else
    usable = read_players(lock.fp);  // the very file the name holds
  if (!usable) {
    unlock_players(lock, false);
    printf("The result against %s is not counted.\n", lname);
    return 0;
  }
  // Names match exactly: a prefix match would credit one opponent's games to another.
  size_t i = 0;
  while (i < PlayerDB.playerdb.size() && strcmp(PlayerDB.playerdb[i].name, lname) != 0) i++;
  if (i == PlayerDB.playerdb.size()) {
    player_t p;
    memset(&p, 0, sizeof p);
    snprintf(p.name, sizeof p.name, "%s", lname);
    PlayerDB.playerdb.push_back(p);
    PlayerDB.totalplayers = static_cast<int>(PlayerDB.playerdb.size());
  }
  player_t& p = PlayerDB.playerdb[i];
  bool out_of_range = std::find(refused.begin(), refused.end(), lname) != refused.end();
  if (out_of_range || games_of(p) == INT_MAX) {
    unlock_players(lock, false);
    if (out_of_range)
      printf("The result against %s is not counted: the record is out of range.\n", lname);
    else
      printf("The result against %s is not counted: the record is full.\n", lname);
    return 0;
  }
  bool white_won = strncmp(result, "1-0", 3) == 0;
  bool black_won = strncmp(result, "0-1", 3) == 0;
  if (white_won || black_won) {
    bool program_won = white_won == (Settings.computer == WHITE);
    (program_won ? p.wins : p.losses)++;
  } else {
    p.draws++;
  }

  sort_by_fraction();
  bool written = write_players();
  int err = errno;
  unlock_players(lock, written);
  if (!written) {
    errno = err;
    SafeFileCannotWrite(PLAYERS_FILE);
    return 0;
  }
  return 1;
}

// The counts of a record are never negative and add up to at most INT_MAX, so that the
// sums and the cross products of two scores below stay in range.
static long long games_of(const player_t& p) {
  return static_cast<long long>(p.wins) + p.losses + p.draws;
}
// Score as a fraction num / den; a record without games scores 0.
static long long score_num(const player_t& p) {
  return p.wins + p.draws / 2;
}
static long long score_den(const player_t& p) {
  long long games = games_of(p);
  return games > 0 ? games : 1;
}

// Descending score fraction, ties in their present order.
static void sort_by_fraction() {
  std::stable_sort(PlayerDB.playerdb.begin(), PlayerDB.playerdb.end(),
                   [](const player_t& a, const player_t& b) {
                     return score_num(a) * score_den(b) > score_num(b) * score_den(a);
                   });
}

void DBListPlayer(const char* style) {
  DBReadPlayer();
  if (strncmp(style, "score", 5) == 0) {
    auto percent = [](const player_t& p) { return score_num(p) * 100 / score_den(p); };
    std::stable_sort(PlayerDB.playerdb.begin(), PlayerDB.playerdb.end(),
                     [&](const player_t& a, const player_t& b) { return percent(a) > percent(b); });
  } else if (strncmp(style, "name", 4) == 0) {
    std::stable_sort(
        PlayerDB.playerdb.begin(), PlayerDB.playerdb.end(),
        [](const player_t& a, const player_t& b) { return strcmp(a.name, b.name) < 0; });
  } else if (strncmp(style, "reverse", 7) == 0) {
    sort_by_fraction();
  }

  bool paging = !(flags & XBOARD);
  for (size_t i = 0; i < PlayerDB.playerdb.size(); i++) {
    const player_t& p = PlayerDB.playerdb[i];
    long long games = games_of(p);
    double percent = games > 0 ? (p.draws * 0.5 + p.wins) * 100 / games : 0.0;
    printf("%s %2.0f%% %d %d %d\n", p.name, percent, p.wins, p.losses, p.draws);
    if (paging && (i + 1) % LIST_PAGE == 0) {
      printf("[Type a character to continue.]\n");
      fflush(stdout);
      int c;
      while ((c = getchar()) != '\n' && c != EOF) {
      }
      if (c == EOF) paging = false;
    }
  }
  fflush(stdout);
}

void ListCommand(const char* args) {
  if (strcmp(args, "?") == 0) {
    puts("name    - list known players alphabetically");
    puts("score   - list by Zelvan best result first ");
    puts("reverse - list by Zelvan worst result first");
  } else {
    DBListPlayer(args[0] != '\0' ? args : "rscore");
  }
}

// The file is replaced through a temporary file, so that a failed write leaves the old
// database whole.
static bool write_players() {
  std::string tmp;
  FILE* fp = SafeFileOpen(PLAYERS_FILE, &tmp);
  if (fp == nullptr) return false;
  errno = 0;
  for (const player_t& p : PlayerDB.playerdb)
    fprintf(fp, "%s %d %d %d\n", p.name, p.wins, p.losses, p.draws);
  for (const std::string& line : unparsed) {
    fputs(line.c_str(), fp);
    if (line.back() != '\n') fputc('\n', fp);
  }
  return SafeFileCommit(fp, tmp, PLAYERS_FILE) != 0;
}

// Why the file is not used, once.
static void say_unusable(int err) {
  if (err == EFBIG)
    printf("%s is larger than %lld MB; it is left as it is.\n", PLAYERS_FILE,
           PLAYERS_MAX_SIZE / (1024 * 1024));
  else if (err == EISDIR || err == EINVAL)
    printf("%s is not a regular file; it is left as it is.\n", PLAYERS_FILE);
  else
    printf("%s cannot be read (%s); it is left as it is.\n", PLAYERS_FILE, strerror(err));
}

// Opens players.dat, made empty when missing, and waits for the lock on it. Each update
// renames a new file over the name, so a lock won on a file that has meanwhile been
// replaced is on the old one: it is then taken again on the file the name now holds. The
// lock is held until the new file has been renamed into place. False, with errno set, when
// the file is there but cannot be used; true otherwise, with `fp` null when no lock can be
// had (a file that cannot be written to cannot be locked, none can be made, or the file
// system gives no locks): the update then goes ahead unlocked, and a directory that cannot
// be written fails at the write.
static bool lock_players(players_lock_t* lk) {
  lk->fp = nullptr;
  lk->created = false;
  for (int attempt = 0; attempt < LOCK_TRIES; attempt++) {
    bool created = false;
    int fd = SafeFileOpenRegular(PLAYERS_FILE, O_RDWR, 0);
    if (fd < 0 && errno == ENOENT) {
      fd = SafeFileOpenRegular(PLAYERS_FILE, O_RDWR | O_CREAT | O_EXCL, 0666);
      if (fd < 0 && errno == EEXIST) continue;  // another program made it just now
      if (fd < 0) return true;
      created = true;
    }
    if (fd < 0) return errno == EACCES || errno == EROFS || errno == EPERM;
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size > PLAYERS_MAX_SIZE) {
      close(fd);
      errno = EFBIG;
      return false;
    }
    struct flock whole;
    memset(&whole, 0, sizeof whole);
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    int r;
    while ((r = fcntl(fd, F_SETLKW, &whole)) != 0 && errno == EINTR) {
    }
    if (r == 0 && !same_file(fd, PLAYERS_FILE)) {
      close(fd);
      continue;
    }
    FILE* fp = r == 0 ? fdopen(fd, "r") : nullptr;
    if (fp == nullptr) {
      close(fd);
      return true;
    }
    lk->fp = fp;
    lk->created = created;
    return true;
  }
  return true;
}

// Closing the stream releases the lock. An empty file made only to be locked goes again
// when nothing was written into its place.
static void unlock_players(const players_lock_t& lk, bool written) {
  if (lk.fp == nullptr) return;
  struct stat st;
  int fd = fileno(lk.fp);
  if (lk.created && !written && fstat(fd, &st) == 0 && st.st_size == 0 &&
      same_file(fd, PLAYERS_FILE))
    unlink(PLAYERS_FILE);
  fclose(lk.fp);
}

// Whether `path` still names the file open on `fd`.
static bool same_file(int fd, const char* path) {
  struct stat held, named;
  return fstat(fd, &held) == 0 && stat(path, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

// A record line: a name of at most 49 characters and three counts. 1 for a record, -1 for
// one whose counts are out of range (the name is filled), 0 for any other line.
static int parse_record(const char* line, player_t* p) {
  const char* s = line;
  while (isspace(static_cast<unsigned char>(*s))) s++;
  size_t n = 0;
  while (s[n] != '\0' && !isspace(static_cast<unsigned char>(s[n]))) n++;
  if (n == 0 || n >= sizeof p->name - 2) return 0;
  memcpy(p->name, s, n);
  p->name[n] = '\0';
  s += n;
  long long counts[3];
  bool in_range = true;
  for (long long& count : counts) {
    while (isspace(static_cast<unsigned char>(*s))) s++;
    if (!isdigit(static_cast<unsigned char>(*s)) &&
        !((*s == '-' || *s == '+') && isdigit(static_cast<unsigned char>(s[1]))))
      return 0;
    char* end = nullptr;
    errno = 0;
    count = strtoll(s, &end, 10);
    if (errno == ERANGE || count < 0 || count > INT_MAX) in_range = false;
    s = end;
  }
  if (!in_range || counts[0] + counts[1] + counts[2] > INT_MAX) return -1;
  p->wins = static_cast<int>(counts[0]);
  p->losses = static_cast<int>(counts[1]);
  p->draws = static_cast<int>(counts[2]);
  return 1;
}

}  // namespace frontend
