#include "platform/signal_cleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace {

// A signal that comes while a child is being started, handled on another thread before
// the child is on the list, still stops that child before it ends the program. This
// process takes in its descendants' orphans, so a child left behind stays visible here.
TEST(SignalCleanup, ASignalDuringAChildsStartStopsThatChild) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ::close(channel[0]);
        {
            const platform::ChildStartGuard starting;
            const pid_t child = ::fork();
            if (child == 0) {
                ::pthread_sigmask(SIG_SETMASK, &starting.MaskBefore(), nullptr);
                ::execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            if (::write(channel[1], &child, sizeof child) != sizeof child) ::_exit(4);
            // The signal goes to the process and is taken by the thread that sends it.
            std::thread([] { ::kill(::getpid(), SIGTERM); }).detach();
            // Time for that handler to begin while the child is not yet on the list.
            const timespec pause{0, 100'000'000};
            ::nanosleep(&pause, nullptr);
            platform::StopChildOnSignal(child, -1);
        }
        const timespec forever{600, 0};
        ::nanosleep(&forever, nullptr);
        ::_exit(3);  // the signal never ended the program
    }
    ::close(channel[1]);
    pid_t child = 0;
    ASSERT_EQ(::read(channel[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
    ::close(channel[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    // The program reaped its child before it ended; an orphan would be this process's now.
    const pid_t orphan = ::waitpid(child, nullptr, WNOHANG);
    const int error = errno;
    EXPECT_TRUE(orphan == -1 && error == ECHILD)
        << "the child " << child << " outlived the program";
    if (orphan == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
