// Start-up of zelvanchess: the command line, the threads and the front end's main loop.
#include <ctype.h>
#include <errno.h>
#include <getopt.h>
#include <limits.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <string>

#include "frontend/cmd.h"
#include "frontend/components.h"
#include "frontend/debug.h"
#include "frontend/engine.h"
#include "frontend/init.h"
#include "frontend/interrupt.h"
#include "frontend/output.h"
#include "frontend/safefile.h"

namespace frontend {

static constexpr int MAX_BOOK_NAME = 128;

static void PrintNotice() {
  printf("Copyright (C) the Zelvan Chess developers.\n");
  printf("This is free software: you are free to change and redistribute it.\n");
  printf("There is NO WARRANTY, to the extent permitted by law.\n");
  printf("Type 'help' for the list of commands.\n");
}

// The directory of the running program, or an empty text when it cannot be told.
static std::string ProgramDir(const char* argv0) {
  std::string path;
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n > 0) {
    path.assign(buf, (size_t)n);
  } else if (strchr(argv0, '/') != nullptr) {
    if (realpath(argv0, buf) != nullptr) path = buf;
  } else if (const char* search = getenv("PATH")) {
    // A bare name was found through PATH: the first directory holding it is the one.
    std::string dirs = search;
    for (size_t at = 0; at <= dirs.size() && path.empty();) {
      size_t end = dirs.find(':', at);
      if (end == std::string::npos) end = dirs.size();
      std::string candidate = (end > at ? dirs.substr(at, end - at) : ".") + "/" + argv0;
      if (access(candidate.c_str(), X_OK) == 0 && realpath(candidate.c_str(), buf) != nullptr)
        path = buf;
      at = end + 1;
    }
  }
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The adapter and the engine look for their files in the current directory, then in the
// directory ZELVANCHESS_PKGDATADIR names, then in the one chosen at build time. When the
// variable is not set, a data directory beside the program comes before the built-in one:
// share/zelvanchess next to it in a build tree, ../share/zelvanchess from an installed bin/,
// wherever the tree has been moved. It is handed on through the variable, before any thread
// starts.
static void FindDataDir(const char* argv0) {
  if (getenv("ZELVANCHESS_PKGDATADIR") != nullptr) return;
  std::string dir = ProgramDir(argv0);
  if (dir.empty()) return;
  for (const char* relative : {"/share/zelvanchess", "/../share/zelvanchess"}) {
    std::string candidate = dir + relative;
    for (const char* name : {"zelvanchess.ini", "book.bin", "book_small.bin"}) {
      if (access((candidate + "/" + name).c_str(), R_OK) == 0) {
        char real[PATH_MAX];
        setenv("ZELVANCHESS_PKGDATADIR",
               realpath(candidate.c_str(), real) != nullptr ? real : candidate.c_str(), 1);
        return;
      }
    }
  }
}

static void ScanBareWords(int argc, char* argv[]) {
  for (int i = 0; i < argc; i++) {
    if (strcmp(argv[i], "xboard") == 0) SET(XBOARD);
    if (strcmp(argv[i], "post") == 0) SET(POST);
  }
}

// The command-line options as read.
struct options_t {
  int help, bad_option, version, quiet, easy, manual, post, xboard, uci, memory, graphic;
  const char* addbook;
  const char* strength;  // as given: a level, "eloN" or "elo N", or "full"
};

// A skill level from 0 to 20, "full", or "elo" and a rating from 1 to 10000.
static bool StrengthIsValid(const char* text) {
  if (strcmp(text, "full") == 0) return true;
  bool elo = strncmp(text, "elo", 3) == 0;
  const char* digits = elo ? text + 3 : text;
  while (elo && *digits == ' ') digits++;
  if (!isdigit((unsigned char)*digits)) return false;
  char* end;
  errno = 0;
  long n = strtol(digits, &end, 10);
  if (*end != '\0' || errno != 0) return false;
  return elo ? n >= 1 && n <= 10000 : n >= 0 && n <= 20;
}

// Reads the options into `opt`; returns -1 to go on, else the exit status. Longer than most
// functions, but one flat switch with a case of a line or two per option reads best whole.
static int ParseOptions(int argc, char* argv[], options_t* opt) {
  static const struct option longopts[] = {{"quiet", no_argument, nullptr, 'q'},
                                           {"silent", no_argument, nullptr, 'q'},
                                           {"easy", no_argument, nullptr, 'e'},
                                           {"help", no_argument, nullptr, 'h'},
                                           {"manual", no_argument, nullptr, 'm'},
                                           {"post", no_argument, nullptr, 'p'},
                                           {"version", no_argument, nullptr, 'v'},
                                           {"xboard", no_argument, nullptr, 'x'},
                                           {"graphic", no_argument, nullptr, 'g'},
                                           {"memory", required_argument, nullptr, 'M'},
                                           {"uci", no_argument, nullptr, 'u'},
                                           {"addbook", required_argument, nullptr, 'a'},
                                           {"strength", required_argument, nullptr, 'S'},
                                           {nullptr, 0, nullptr, 0}};
  *opt = options_t{};
  for (;;) {
    int c = getopt_long(argc, argv, "qehmpvxgM:ua:S:", longopts, nullptr);
    if (c == -1) break;
    switch (c) {
      case 'q':
        opt->quiet = 1;
        break;
      case 'e':
        opt->easy = 1;
        break;
      case 'h':
        opt->help = 1;
        break;
      case 'm':
        opt->manual = 1;
        break;
      case 'p':
        opt->post = 1;
        break;
      case 'v':
        opt->version = 1;
        break;
      case 'x':
        opt->xboard = 1;
        break;
      case 'g':
        opt->graphic = 1;
        break;
      case 'u':
        opt->uci = 1;
        break;
      case 'M': {
        errno = 0;
        char* end = nullptr;
        long value = strtol(optarg, &end, 10);
        // The size is kept in an int, so values beyond its range are refused too.
        if (errno != 0 || end == optarg || *end != '\0' || value > INT_MAX || value < INT_MIN) {
          puts("Memory out of Range or Invalid");
          return 1;
        }
        opt->memory = (int)value;
        break;
      }
      case 'a':
        if (strlen(optarg) > MAX_BOOK_NAME) {
          printf("File name is too long (max = %d)\n", MAX_BOOK_NAME);
          return 1;
        }
        opt->addbook = optarg;
        break;
      case 'S':
        if (!StrengthIsValid(optarg)) {
          puts("Strength must be a level from 0 to 20, eloN or full");
          return 1;
        }
        opt->strength = optarg;
        break;
      case '?':
        opt->help = opt->bad_option = 1;
        break;
      default:
        printf("Option Processing Failed\n");
        abort();
    }
  }
  return -1;
}

// A -a run builds a book and prints only what the book maker prints.
static bool IsAddbookRun(const options_t& opt) {
  return opt.addbook != nullptr && !(flags & UCI) && !opt.version && !opt.help;
}

// Sets the mode bits from the command line and prints the version line, the notice and the
// usage text as asked; returns -1 to go on, else the exit status.
static int ApplyOptions(int argc, char* argv[], const options_t& opt) {
  // The front end draws no random numbers: the adapter and the engine seed their own.
  flags = 0;
  ofp = stdout;
  ScanBareWords(argc, argv);
  if (opt.xboard) SET(XBOARD);
  if (opt.uci) SET(UCI);
  if (opt.post) SET(POST);
  if (opt.manual) SET(MANUAL);

  // A -a run prints no version line, notice or prompt.
  bool addbook = IsAddbookRun(opt);
  if (!addbook) PrintVersion();
  fflush(stdout);
  if (opt.version) return 0;
  if (!(flags & XBOARD) && !opt.quiet && !(flags & UCI) && !addbook) PrintNotice();
  // Asked for, the usage text is a success; after an option that was not understood, not.
  if (opt.help) {
    PrintUsage();
    return opt.bad_option ? 1 : 0;
  }
  return -1;
}

// Everything before the first line is read: the data directory, the interrupt's thread,
// the front end's tables, and the adapter (in UCI mode the engine) ready to read.
static void StartUp(const char* argv0, const options_t& opt) {
  FindDataDir(argv0);
  // Temporary files of earlier programs that were killed before they could finish them.
  SafeFileRemoveStale();
  dbg_open(nullptr);
  InitWakeup();
  // Before any other thread starts, so that every thread has SIGINT blocked.
  InterruptStart();

  Initialize();
  if (IsAddbookRun(opt)) return;  // the book is built in this thread: no adapter, no engine
  if (flags & UCI)
    InitEngine();
  else
    InitAdapter();
}

// A -a run: the adapter's book maker builds the book in this thread and the program ends,
// with the maker's status; no other component, pipe or input thread is started.
static int AddbookRun(const options_t& opt) {
  int status = RunAddbook(opt.addbook);
  dbg_close();
  fflush(stdout);
  return status;
}

// The start-up commands the options ask the adapter for.
static void SendStartupCommands(const options_t& opt) {
  char line[BUF_SIZE];
  if (!(flags & UCI)) {
    if (opt.easy) {
      strcpy(line, "easy");
      SendToEngine(line);
    } else {
      SET(PONDER);
    }
    if (opt.memory > 0) {
      snprintf(line, sizeof line, "memory %d", opt.memory);
      SendToEngine(line);
    }
    if (opt.strength != nullptr) {
      // "eloN" as the adapter reads it: "elo N".
      bool elo = strncmp(opt.strength, "elo", 3) == 0;
      const char* rest = elo ? opt.strength + 3 : opt.strength;
      while (*rest == ' ') rest++;
      snprintf(line, sizeof line, "strength %s%s", elo ? "elo " : "", rest);
      SendToEngine(line);
    }
    if (opt.post) {
      SET(POST);
      strcpy(line, "post");
      SendToEngine(line);
    }
    if (opt.manual) {
      SET(MANUAL);
      strcpy(line, "force");
      SendToEngine(line);
    }
  } else {
    if (!opt.easy) SET(PONDER);
    if (opt.addbook != nullptr) {
      // No adapter runs in UCI mode, so there is nobody to build the book; the engine is
      // told to quit so that shutdown can join it.
      printf("Option -a has no effect in UCI mode.\n");
      fflush(stdout);
      SET(QUIT);
      WriterSend(&engine_out, "quit\n", 5);
    }
  }
}

static void MainLoop() {
  while (!(flags & QUIT)) {
    EndIfInterrupted();
    if (flags & UCI) {
      ForwardUserInputToEngine();
      ForwardEngineOutputToUser();
    } else {
      NextUserCmd();
      ThinkingNotice();
      NextEngineCmd();
      ReadFromUser();
      ReadFromEngine();
    }
    // Waiting on the pipes, with no time-out, instead of a fixed short sleep: the idle
    // program then never wakes, and a line is still handled as soon as it arrives.
    WaitForInput();
  }
}

// Ends the threads once the loop is left; returns the exit status.
static int ShutDown(const options_t& opt) {
  dbg_close();
  // The adapter answers the lines before quit first, and its output is relayed until it
  // ends, so those answers are still shown; "quit" goes at once, so that work still waiting
  // in the adapter (hint searches, say) is dropped rather than awaited.
  TerminateAdapterEngine(opt.addbook == nullptr);
  // Whatever the engine wrote before it ended still goes to the user.
  if (flags & UCI) {
    while (ForwardEngineOutputToUser()) {
    }
  }
  TerminateInput();
  fflush(stdout);
  return 0;
}

}  // namespace frontend

int main(int argc, char* argv[]) {
  using namespace frontend;
  // A reader of standard output that has gone (even before the first line) must not kill
  // the process: writes then simply fail.
  signal(SIGPIPE, SIG_IGN);
  // The user's locale for the console's characters and the system's messages; numbers keep
  // the C form ("2.5"), which the protocols, the files and the command language all use.
  setlocale(LC_ALL, "");
  setlocale(LC_NUMERIC, "C");

  progname = argv[0];
  Display.graphicmodeoutput = 0;
  options_t opt;
  int status = ParseOptions(argc, argv, &opt);
  if (status >= 0) return status;
  status = ApplyOptions(argc, argv, opt);
  if (status >= 0) return status;

  StartUp(argv[0], opt);
  if (IsAddbookRun(opt)) return AddbookRun(opt);
  SendStartupCommands(opt);
  ScanBareWords(argc, argv);
  if (opt.graphic) Display.graphicmodeoutput = 1;
  // The first prompt comes after everything start-up prints (the adapter's notices too).
  if (!(flags & UCI)) InitInputThread();

  MainLoop();
  return ShutDown(opt);
}
