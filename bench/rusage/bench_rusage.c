/* bench_rusage: runs a command and, once it has ended, writes what the kernel counted for it to
 * standard error:
 *
 *   bench_rusage COMMAND [ARG...]    ->  "rusage: <user ms> <system ms> <max RSS KB>"
 *
 * wait4 answers for that one child to the microsecond; GNU time rounds CPU time to 10 ms, too
 * coarse for a start-up of a few milliseconds. The kernel carries a process's peak memory across
 * exec, so the child's max RSS is never below this program's own: it is kept in C with nothing
 * but the C library (about 1 MB), below every process compare.sh measures. The split between
 * user and system time is sampled at the timer tick; their sum is exact.
 *
 * Exits with the command's status, 128 + the signal when a signal ended it, 127 when it could
 * not be started. */
#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>

extern char **environ;

static double Ms(struct timeval t)
{
    return (double)t.tv_sec * 1e3 + (double)t.tv_usec / 1e3;
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fputs("usage: bench_rusage COMMAND [ARG...]\n", stderr);
        return 2;
    }
    pid_t pid;
    const int err = posix_spawnp(&pid, argv[1], NULL, NULL, argv + 1, environ);
    if (err != 0) {
        fprintf(stderr, "bench_rusage: cannot run %s: %s\n", argv[1], strerror(err));
        return 127;
    }
    int status = 0;
    struct rusage usage;
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            fprintf(stderr, "bench_rusage: wait4: %s\n", strerror(errno));
            return 127;
        }
    }
    fprintf(stderr, "rusage: %.3f %.3f %ld\n", Ms(usage.ru_utime), Ms(usage.ru_stime), usage.ru_maxrss);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
