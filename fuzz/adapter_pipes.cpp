// The adapter library refers to the pipes the front end creates in the program; the fuzz
// targets have none.
int pipefd_f2a[2] = {-1, -1};
int pipefd_a2f[2] = {-1, -1};
int pipefd_a2e[2] = {-1, -1};
int pipefd_e2a[2] = {-1, -1};
