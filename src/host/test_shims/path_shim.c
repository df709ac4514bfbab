/* Test-only: a library the end-to-end tests preload into the program to play a drive that
 * misbehaves for one path, without any change to the program itself.
 *
 *   VALMORA_TEST_HOLD_PATH=<prefix>   the first open, stat or rename (as listed in
 *   VALMORA_TEST_HOLD_ON=open,stat,rename  VALMORA_TEST_HOLD_ON, all three when unset) of a path that
 *   VALMORA_TEST_HOLD_FIFOS=<folder>  begins with the prefix waits: it writes one byte into the named
 *                                     pipe <folder>/held, then waits until the pipe <folder>/gate is
 *                                     opened for writing and closed, then goes on. Later calls pass.
 *   VALMORA_TEST_HOLD_COUNT=<n>       the first n such calls wait so (on any paths under the prefix),
 *                                     not only the first.
 *   VALMORA_TEST_FULL_PATH=<prefix>   writes into files opened under the prefix (also by a name
 *                                     relative to an open folder, and through the C library's
 *                                     streams) fail with ENOSPC, as on a full disk.
 *   VALMORA_TEST_FULL_WHILE=<file>    with it, the prefix is full only while the file exists: the
 *                                     test frees room by removing it.
 *
 * The test thus knows, without waiting on a clock, when the program is stuck on the path, and
 * decides when it goes on (or kills it there). Built by the tests alone, never into the program. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

static atomic_int held_count = 0;

static int matches(const char* path, const char* variable) {
  const char* prefix = getenv(variable);
  return path != NULL && prefix != NULL && *prefix != '\0' && strncmp(path, prefix, strlen(prefix)) == 0;
}

static int holds_allowed(void) {
  const char* count = getenv("VALMORA_TEST_HOLD_COUNT");
  return count != NULL && atoi(count) > 0 ? atoi(count) : 1;
}

static int hold_on(const char* call) {
  const char* calls = getenv("VALMORA_TEST_HOLD_ON");
  return calls == NULL || strstr(calls, call) != NULL;
}

/* The pipes are opened by system call, so that this library never holds itself. */
static void hold(const char* path, const char* call) {
  if (!matches(path, "VALMORA_TEST_HOLD_PATH") || !hold_on(call)) return;
  if (atomic_fetch_add(&held_count, 1) >= holds_allowed()) return;
  const char* folder = getenv("VALMORA_TEST_HOLD_FIFOS");
  if (folder == NULL) return;
  const int saved = errno;
  char held[4096];
  char gate[4096];
  snprintf(held, sizeof held, "%s/held", folder);
  snprintf(gate, sizeof gate, "%s/gate", folder);
  /* The gate is opened before the test hears of the hold: the test keeps it open for writing until
   * it lets go, so this never waits here, and the end of the gate is always seen. Opened after the
   * test had let go, it would wait for a writer that never comes. */
  const int in = (int)syscall(SYS_openat, AT_FDCWD, gate, O_RDONLY | O_CLOEXEC);
  const int out = (int)syscall(SYS_openat, AT_FDCWD, held, O_WRONLY | O_CLOEXEC);
  if (out >= 0) {
    const char byte = 'h';
    (void)syscall(SYS_write, out, &byte, 1);
    syscall(SYS_close, out);
  }
  if (in >= 0) {
    char buffer[16];
    while (syscall(SYS_read, in, buffer, sizeof buffer) > 0) {
    }
    syscall(SYS_close, in);
  }
  errno = saved;
}

/* Descriptors opened under the full prefix. */
#define kMaxWatched 65536
static atomic_char full_fd[kMaxWatched];

static void note_open(int fd, const char* path) {
  if (fd >= 0 && fd < kMaxWatched) atomic_store(&full_fd[fd], matches(path, "VALMORA_TEST_FULL_PATH") ? 1 : 0);
}

static int under_full_path(int fd) { return fd >= 0 && fd < kMaxWatched && atomic_load(&full_fd[fd]) != 0; }

static int disk_full_now(void) {
  const char* flag = getenv("VALMORA_TEST_FULL_WHILE");
  return flag == NULL || *flag == '\0' || access(flag, F_OK) == 0;
}

static int is_full(int fd) { return under_full_path(fd) && disk_full_now(); }

/* The next definition of a function (the C library's), looked up once. */
#define NEXT(name)                                                                  \
  ({                                                                                \
    static __typeof__(&name) next_##name = NULL;                                    \
    if (next_##name == NULL) next_##name = (__typeof__(&name))dlsym(RTLD_NEXT, #name); \
    next_##name;                                                                    \
  })

static mode_t mode_of(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & __O_TMPFILE) == __O_TMPFILE ? (mode_t)va_arg(args, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  hold(path, "open");
  const int fd = NEXT(open)(path, flags, mode);
  note_open(fd, path);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  hold(path, "open");
  const int fd = NEXT(open64)(path, flags, mode);
  note_open(fd, path);
  return fd;
}

/* The whole path of `path` opened relative to the folder `dir`, for the prefix checks. */
static const char* path_at(int dir, const char* path, char* whole, size_t size) {
  if (path == NULL || path[0] == '/' || dir == AT_FDCWD) return path;
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", dir);
  const ssize_t n = readlink(link, whole, size - 1);
  if (n <= 0 || (size_t)n + 1 + strlen(path) >= size) return path;
  whole[n] = '\0';
  strcat(whole, "/");
  strcat(whole, path);
  return whole;
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  hold(path, "open");
  const int fd = NEXT(openat)(dir, path, flags, mode);
  char whole[4096];
  note_open(fd, path_at(dir, path, whole, sizeof whole));
  return fd;
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  hold(path, "open");
  const int fd = NEXT(openat64)(dir, path, flags, mode);
  char whole[4096];
  note_open(fd, path_at(dir, path, whole, sizeof whole));
  return fd;
}

int close(int fd) {
  if (fd >= 0 && fd < kMaxWatched) atomic_store(&full_fd[fd], 0);
  return NEXT(close)(fd);
}

int stat(const char* path, struct stat* info) {
  hold(path, "stat");
  return NEXT(stat)(path, info);
}

int stat64(const char* path, struct stat64* info) {
  hold(path, "stat");
  return NEXT(stat64)(path, info);
}

int lstat(const char* path, struct stat* info) {
  hold(path, "stat");
  return NEXT(lstat)(path, info);
}

int lstat64(const char* path, struct stat64* info) {
  hold(path, "stat");
  return NEXT(lstat64)(path, info);
}

int fstatat(int dir, const char* path, struct stat* info, int flags) {
  hold(path, "stat");
  return NEXT(fstatat)(dir, path, info, flags);
}

int fstatat64(int dir, const char* path, struct stat64* info, int flags) {
  hold(path, "stat");
  return NEXT(fstatat64)(dir, path, info, flags);
}

int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* info) {
  hold(path, "stat");
  return NEXT(statx)(dir, path, flags, mask, info);
}

int rename(const char* from, const char* to) {
  hold(from, "rename");
  return NEXT(rename)(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  hold(from, "rename");
  return NEXT(renameat)(from_dir, from, to_dir, to);
}

ssize_t write(int fd, const void* data, size_t size) {
  if (is_full(fd) && size > 0) {
    errno = ENOSPC;
    return -1;
  }
  return NEXT(write)(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  if (is_full(fd) && size > 0) {
    errno = ENOSPC;
    return -1;
  }
  return NEXT(pwrite)(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  if (is_full(fd) && size > 0) {
    errno = ENOSPC;
    return -1;
  }
  return NEXT(pwrite64)(fd, data, size, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
  if (is_full(fd)) {
    errno = ENOSPC;
    return -1;
  }
  return NEXT(writev)(fd, parts, count);
}

/* The C library's streams write through its own internal calls, which the definitions above never
 * see: a stream on a file under the full prefix is therefore made of functions of this library,
 * which pass reads and seeks to the file and fail writes while the disk is full. */
static ssize_t stream_read(void* cookie, char* data, size_t size) { return read((int)(intptr_t)cookie, data, size); }

static ssize_t stream_write(void* cookie, const char* data, size_t size) {
  const int fd = (int)(intptr_t)cookie;
  if (is_full(fd)) {
    errno = ENOSPC;
    return 0;
  }
  size_t done = 0;
  while (done < size) {
    const ssize_t n = NEXT(write)(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return (ssize_t)done;
    done += (size_t)n;
  }
  return (ssize_t)done;
}

static int stream_seek(void* cookie, off64_t* offset, int whence) {
  const off64_t at = lseek64((int)(intptr_t)cookie, *offset, whence);
  if (at < 0) return -1;
  *offset = at;
  return 0;
}

static int stream_close(void* cookie) { return close((int)(intptr_t)cookie); }

/* The flags of open() for a stream's mode ("r", "w", "a", each with "+" and "b" or not). */
static int open_flags(const char* mode) {
  const int both = strchr(mode, '+') != NULL;
  switch (mode[0]) {
    case 'w':
      return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (both ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    default:
      return both ? O_RDWR : O_RDONLY;
  }
}

static int writes(const char* mode) { return (open_flags(mode) & O_ACCMODE) != O_RDONLY; }

/* Streams that only read stay the C library's own. */
FILE* fdopen(int fd, const char* mode) {
  if (!under_full_path(fd) || !writes(mode)) return NEXT(fdopen)(fd, mode);
  const cookie_io_functions_t calls = {stream_read, stream_write, stream_seek, stream_close};
  return fopencookie((void*)(intptr_t)fd, mode, calls);
}

static FILE* open_stream(const char* path, const char* mode, FILE* (*next)(const char*, const char*)) {
  if (!matches(path, "VALMORA_TEST_FULL_PATH") || !writes(mode)) return next(path, mode);
  const int fd = open(path, open_flags(mode) | O_CLOEXEC, 0666);
  if (fd < 0) return NULL;
  FILE* stream = fdopen(fd, mode);
  if (stream == NULL) close(fd);
  return stream;
}

FILE* fopen(const char* path, const char* mode) { return open_stream(path, mode, NEXT(fopen)); }

FILE* fopen64(const char* path, const char* mode) { return open_stream(path, mode, NEXT(fopen64)); }
