/* Loaded into zekra (LD_PRELOAD) by the hostile cases: makes one call fail as a failing disk
   would, for the name in ZEKRA_FAIL_NAME. ZEKRA_FAIL_CALL is readdir (the call that would
   return that entry fails), fstatat (the look at that entry fails) or close (closing a file
   opened under a path that holds the name fails, after the file is closed). The error is EIO. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int chosen(const char* call, const char* name) {
  const char* c = getenv("ZEKRA_FAIL_CALL");
  const char* n = getenv("ZEKRA_FAIL_NAME");
  return c != NULL && n != NULL && name != NULL && strcmp(c, call) == 0 && strcmp(n, name) == 0;
}

struct dirent* readdir(DIR* d) {
  static struct dirent* (*next)(DIR*);
  if (next == NULL) next = (struct dirent * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir");
  struct dirent* e = next(d);
  if (e != NULL && chosen("readdir", e->d_name)) {
    errno = EIO;
    return NULL;
  }
  return e;
}

int fstatat(int dir, const char* path, struct stat* st, int flags) {
  static int (*next)(int, const char*, struct stat*, int);
  if (next == NULL)
    next = (int (*)(int, const char*, struct stat*, int))dlsym(RTLD_NEXT, "fstatat");
  if (chosen("fstatat", path)) {
    errno = EIO;
    return -1;
  }
  return next(dir, path, st, flags);
}

/* The descriptors opened under a path that holds the name, whose close is to fail. */
static char marked[1024];

static int mark(int fd, const char* path) {
  const char* c = getenv("ZEKRA_FAIL_CALL");
  const char* n = getenv("ZEKRA_FAIL_NAME");
  if (fd >= 0 && fd < (int)sizeof marked && c != NULL && n != NULL && strcmp(c, "close") == 0 &&
      strstr(path, n) != NULL)
    marked[fd] = 1;
  return fd;
}

int open(const char* path, int flags, ...) {
  static int (*next)(const char*, int, ...);
  if (next == NULL) next = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  return mark(next(path, flags, mode), path);
}

int openat(int dir, const char* path, int flags, ...) {
  static int (*next)(int, const char*, int, ...);
  if (next == NULL) next = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, "openat");
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(ap, mode_t) : 0;
  va_end(ap);
  return mark(next(dir, path, flags, mode), path);
}

int close(int fd) {
  static int (*next)(int);
  if (next == NULL) next = (int (*)(int))dlsym(RTLD_NEXT, "close");
  const int r = next(fd);
  if (r == 0 && fd >= 0 && fd < (int)sizeof marked && marked[fd]) {
    marked[fd] = 0;
    errno = EIO;
    return -1;
  }
  return r;
}
