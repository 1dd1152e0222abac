/* A library loaded with LD_PRELOAD into a program under test: it counts the
 * program's system calls of one kind and fails the Nth of them, the way a
 * failing disk or a kill at the worst moment would.
 *
 *   TESSARON_FAULT_CALL    the kind: read, write, fsync, rename, link, open,
 *                          close or copy_file_range (see kKinds for the calls
 *                          of each kind)
 *   TESSARON_FAULT_AT      N: the Nth call of that kind (from 1) fails; 0 or
 *                          unset fails none
 *   TESSARON_FAULT_ERRNO   the error it fails with, by name (EIO, ENOSPC,
 *                          EDQUOT, EACCES, EINTR...) or number; EIO by default
 *   TESSARON_FAULT_SIGNAL  KILL, INT, TERM or HUP: raise that signal just
 *                          before the Nth call instead of failing it
 *   TESSARON_FAULT_COUNT_FILE  at exit, write "KIND COUNT" lines there, one
 *                          for every kind, counting the calls made
 *
 * Only calls made through libc's exported symbols are seen; those libc makes
 * inside itself (stdio, opendir) are not.  Calls on the standard streams
 * (descriptors 0 to 2) are neither counted nor failed: the program's
 * messages are what the tests read, not what they break.  Nothing here uses
 * the program's own code, and the library holds no state but counters.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

enum Kind { kRead, kWrite, kSync, kRename, kLink, kOpen, kClose, kCopy, kKindCount, kNoKind = -1 };

static const char* const kKinds[kKindCount] = {
    "read",   /* read, pread, pread64, readv, preadv */
    "write",  /* write, pwrite, pwrite64, writev, pwritev */
    "fsync",  /* fsync, fdatasync */
    "rename", /* rename, renameat, renameat2 */
    "link",   /* link, linkat */
    "open",   /* open, open64, openat, openat64, creat (O_TMPFILE opens too) */
    "close",  /* close */
    "copy_file_range",
};

static atomic_long counts[kKindCount];
static int faultKind = kNoKind;
static long faultAt;
static int faultErrno = EIO;
static int faultSignal;

static const struct {
    const char* name;
    int value;
} kErrnos[] = {{"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EDQUOT", EDQUOT}, {"EACCES", EACCES}, {"EPERM", EPERM},
               {"EINTR", EINTR},   {"EAGAIN", EAGAIN}, {"EROFS", EROFS},   {"EMFILE", EMFILE}, {"ENOMEM", ENOMEM},
               {"EXDEV", EXDEV},   {"EINVAL", EINVAL}, {"EBADF", EBADF},   {"EFBIG", EFBIG},   {"ENOENT", ENOENT},
               {"ENOSYS", ENOSYS}, {"EOPNOTSUPP", EOPNOTSUPP}};

static int ErrnoNamed(const char* text) {
    for (size_t i = 0; i < sizeof kErrnos / sizeof kErrnos[0]; ++i)
        if (strcmp(kErrnos[i].name, text) == 0) return kErrnos[i].value;
    const int number = atoi(text);
    return number > 0 ? number : EIO;
}

static int SignalNamed(const char* text) {
    if (strcmp(text, "KILL") == 0) return SIGKILL;
    if (strcmp(text, "INT") == 0) return SIGINT;
    if (strcmp(text, "TERM") == 0) return SIGTERM;
    if (strcmp(text, "HUP") == 0) return SIGHUP;
    return 0;
}

__attribute__((constructor)) static void ReadSettings(void) {
    const char* kind = getenv("TESSARON_FAULT_CALL");
    const char* at = getenv("TESSARON_FAULT_AT");
    const char* error = getenv("TESSARON_FAULT_ERRNO");
    const char* signal = getenv("TESSARON_FAULT_SIGNAL");
    for (int k = 0; kind && k < kKindCount; ++k)
        if (strcmp(kKinds[k], kind) == 0) faultKind = k;
    faultAt = at ? atol(at) : 0;
    if (error) faultErrno = ErrnoNamed(error);
    if (signal) faultSignal = SignalNamed(signal);
}

static void* Real(const char* name) {
    void* found = dlsym(RTLD_NEXT, name);
    if (!found) {
        static const char message[] = "fault_shim: a libc function is missing\n";
        (void)!syscall(1 /* SYS_write */, 2, message, sizeof message - 1);
        abort();
    }
    return found;
}

/* The real function, looked up on first use; threads that race to look it
 * up find the same address. */
#define REAL(name)                                                              \
    static __typeof__(&name) real_##name##_cached;                              \
    __typeof__(&name) real_##name = __atomic_load_n(&real_##name##_cached, __ATOMIC_RELAXED); \
    if (!real_##name) {                                                         \
        real_##name = (__typeof__(&name))Real(#name);                           \
        __atomic_store_n(&real_##name##_cached, real_##name, __ATOMIC_RELAXED); \
    }

/* Counts a call of `kind`; true when this is the one to fail (errno is then
 * set).  With a signal to raise instead, the signal comes just before the
 * call, and a program that catches it goes on to make the call. */
static int Strikes(enum Kind kind) {
    const long n = atomic_fetch_add(&counts[kind], 1) + 1;
    if (kind != faultKind || n != faultAt) return 0;
    if (faultSignal) {
        raise(faultSignal);
        return 0;
    }
    errno = faultErrno;
    return 1;
}

static int Standard(int fd) { return fd >= 0 && fd <= 2; }

__attribute__((destructor)) static void WriteCounts(void) {
    const char* path = getenv("TESSARON_FAULT_COUNT_FILE");
    if (!path) return;
    REAL(open);
    REAL(write);
    REAL(close);
    const int fd = real_open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    for (int k = 0; k < kKindCount; ++k) {
        char line[64];
        const int length = snprintf(line, sizeof line, "%s %ld\n", kKinds[k], atomic_load(&counts[k]));
        (void)!real_write(fd, line, (size_t)length);
    }
    real_close(fd);
}

/* ---- read */
ssize_t read(int fd, void* buffer, size_t count) {
    REAL(read);
    if (!Standard(fd) && Strikes(kRead)) return -1;
    return real_read(fd, buffer, count);
}
ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    REAL(pread);
    if (Strikes(kRead)) return -1;
    return real_pread(fd, buffer, count, offset);
}
ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    REAL(pread64);
    if (Strikes(kRead)) return -1;
    return real_pread64(fd, buffer, count, offset);
}
ssize_t readv(int fd, const struct iovec* parts, int count) {
    REAL(readv);
    if (!Standard(fd) && Strikes(kRead)) return -1;
    return real_readv(fd, parts, count);
}
ssize_t preadv(int fd, const struct iovec* parts, int count, off_t offset) {
    REAL(preadv);
    if (Strikes(kRead)) return -1;
    return real_preadv(fd, parts, count, offset);
}

/* ---- write */
ssize_t write(int fd, const void* buffer, size_t count) {
    REAL(write);
    if (!Standard(fd) && Strikes(kWrite)) return -1;
    return real_write(fd, buffer, count);
}
ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    REAL(pwrite);
    if (Strikes(kWrite)) return -1;
    return real_pwrite(fd, buffer, count, offset);
}
ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    REAL(pwrite64);
    if (Strikes(kWrite)) return -1;
    return real_pwrite64(fd, buffer, count, offset);
}
ssize_t writev(int fd, const struct iovec* parts, int count) {
    REAL(writev);
    if (!Standard(fd) && Strikes(kWrite)) return -1;
    return real_writev(fd, parts, count);
}
ssize_t pwritev(int fd, const struct iovec* parts, int count, off_t offset) {
    REAL(pwritev);
    if (Strikes(kWrite)) return -1;
    return real_pwritev(fd, parts, count, offset);
}

/* ---- fsync */
int fsync(int fd) {
    REAL(fsync);
    if (Strikes(kSync)) return -1;
    return real_fsync(fd);
}
int fdatasync(int fd) {
    REAL(fdatasync);
    if (Strikes(kSync)) return -1;
    return real_fdatasync(fd);
}

/* ---- rename */
int rename(const char* from, const char* to) {
    REAL(rename);
    if (Strikes(kRename)) return -1;
    return real_rename(from, to);
}
int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    REAL(renameat);
    if (Strikes(kRename)) return -1;
    return real_renameat(fromFolder, from, toFolder, to);
}
int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
    REAL(renameat2);
    if (Strikes(kRename)) return -1;
    return real_renameat2(fromFolder, from, toFolder, to, flags);
}

/* ---- link */
int link(const char* from, const char* to) {
    REAL(link);
    if (Strikes(kLink)) return -1;
    return real_link(from, to);
}
int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
    REAL(linkat);
    if (Strikes(kLink)) return -1;
    return real_linkat(fromFolder, from, toFolder, to, flags);
}

/* ---- open: the mode is there only with O_CREAT or O_TMPFILE */
static mode_t ModeOf(int flags, va_list rest) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(rest, mode_t) : 0;
}
int open(const char* path, int flags, ...) {
    REAL(open);
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = ModeOf(flags, rest);
    va_end(rest);
    if (Strikes(kOpen)) return -1;
    return real_open(path, flags, mode);
}
int open64(const char* path, int flags, ...) {
    REAL(open64);
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = ModeOf(flags, rest);
    va_end(rest);
    if (Strikes(kOpen)) return -1;
    return real_open64(path, flags, mode);
}
int openat(int folder, const char* path, int flags, ...) {
    REAL(openat);
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = ModeOf(flags, rest);
    va_end(rest);
    if (Strikes(kOpen)) return -1;
    return real_openat(folder, path, flags, mode);
}
int openat64(int folder, const char* path, int flags, ...) {
    REAL(openat64);
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = ModeOf(flags, rest);
    va_end(rest);
    if (Strikes(kOpen)) return -1;
    return real_openat64(folder, path, flags, mode);
}
int creat(const char* path, mode_t mode) {
    REAL(creat);
    if (Strikes(kOpen)) return -1;
    return real_creat(path, mode);
}

/* ---- close: a failed close still closes the descriptor, as Linux's does */
int close(int fd) {
    REAL(close);
    if (!Standard(fd) && Strikes(kClose)) {
        const int error = errno;
        real_close(fd);
        errno = error;
        return -1;
    }
    return real_close(fd);
}

/* ---- copy_file_range */
ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t length, unsigned flags) {
    REAL(copy_file_range);
    if (Strikes(kCopy)) return -1;
    return real_copy_file_range(in, inOffset, out, outOffset, length, flags);
}
