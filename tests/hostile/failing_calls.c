/* Loaded into zekra (LD_PRELOAD) by the hostile cases: makes one directory read or one look
   at a directory's entry fail, as a failing disk would, for the entry named in
   ZEKRA_FAIL_NAME. ZEKRA_FAIL_CALL is readdir (the call that would return that entry fails)
   or fstatat (the look at that entry fails). The error is EIO. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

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
  if (next == NULL) next = (int (*)(int, const char*, struct stat*, int))dlsym(RTLD_NEXT, "fstatat");
  if (chosen("fstatat", path)) {
    errno = EIO;
    return -1;
  }
  return next(dir, path, st, flags);
}
