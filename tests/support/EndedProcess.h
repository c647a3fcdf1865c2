#pragma once
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A process id that named a process a moment ago and names none now: that of a program that
// was killed (as a lock file left behind names it).
inline pid_t EndedProcessId() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    int status = 0;
    waitpid(child, &status, 0);
    return child;
}
