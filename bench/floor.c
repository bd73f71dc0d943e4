// The I/O floor of a run: only the file work that no rewrite of these pages can avoid.
//
//   floor read [--checked] [--tree] [PAGE...]
//   floor save [--no-sync] [--tree] [PAGE...]
//
// Without PAGE arguments the pages are the regular files of the current folder whose names end
// in .htm or .html in any case (what ostrabel takes by default), in byte order of their names.
// --tree: then every subfolder in the same way, depth first in byte order of the names, hidden
// folders and links to folders left out, as ostrabel /s walks them.
// read: reads each page fully into memory, as a run that finds nothing to change must.
// read --checked: the same with the checks ostrabel makes on a page it leaves unchanged, and
// nothing else: the name looked at without following links, the page opened for reading without
// following links or moving its access time, a shared lock, one fstat, the read, then the right to
// write tested, an exclusive lock, an fstat and the name looked at again (for comparison: what the
// safe save's checks add to the plain read).
// save: reads each page, writes the same bytes to a new file beside it with the page's
// permission bits, fdatasyncs that file (one per written page, before the rename, as the tool's
// safe save does; --no-sync leaves it out, for comparison) and renames it over the page.
// Prints nothing on success; any failure names the page and the call, and the status is 1.
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static char* buffer;
static size_t capacity;
static long pid;

static void Fail(const char* what, const char* name) {
  fprintf(stderr, "floor: %s %s: %s\n", what, name, strerror(errno));
  exit(1);
}

static int IsPageName(const char* name) {
  const char* dot = strrchr(name, '.');
  return dot && (strcasecmp(dot, ".htm") == 0 || strcasecmp(dot, ".html") == 0);
}

static int CompareNames(const void* a, const void* b) {
  return strcmp(*(char* const*)a, *(char* const*)b);
}

// The pages of the current folder, sorted; sets *count.
static char** ListPages(size_t* count) {
  DIR* folder = opendir(".");
  if (!folder) Fail("opendir", ".");
  size_t n = 0, room = 256;
  char** names = malloc(room * sizeof *names);
  if (!names) Fail("malloc", ".");
  struct dirent* entry;
  while ((entry = readdir(folder))) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    if (!IsPageName(entry->d_name)) continue;
    if (n == room) {
      room *= 2;
      names = realloc(names, room * sizeof *names);
      if (!names) Fail("realloc", ".");
    }
    names[n] = strdup(entry->d_name);
    if (!names[n]) Fail("strdup", entry->d_name);
    ++n;
  }
  closedir(folder);
  qsort(names, n, sizeof *names, CompareNames);
  *count = n;
  return names;
}

static int checked;

// Reads the whole page into the shared buffer; gives its length and (through *st) its status.
static size_t ReadPage(const char* name, struct stat* st) {
  struct stat named;
  if (checked && fstatat(AT_FDCWD, name, &named, AT_SYMLINK_NOFOLLOW) != 0) Fail("fstatat", name);
  int fd = open(name, checked ? O_RDONLY | O_NOFOLLOW | O_NOATIME | O_CLOEXEC : O_RDONLY | O_CLOEXEC);
  if (fd < 0 && checked && errno == EPERM) fd = open(name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) Fail("open", name);
  if (checked && flock(fd, LOCK_SH | LOCK_NB) != 0) Fail("flock", name);
  if (fstat(fd, st) != 0) Fail("fstat", name);
  size_t want = (size_t)st->st_size + 1;  // one spare byte shows the end without a second read
  if (want > capacity) {
    free(buffer);
    capacity = want;
    buffer = malloc(capacity);
    if (!buffer) Fail("malloc", name);
  }
  size_t length = 0;
  for (;;) {
    if (length == capacity) {
      capacity *= 2;
      buffer = realloc(buffer, capacity);
      if (!buffer) Fail("realloc", name);
    }
    ssize_t got = read(fd, buffer + length, capacity - length);
    if (got < 0) {
      if (errno == EINTR) continue;
      Fail("read", name);
    }
    if (got == 0) break;
    length += (size_t)got;
  }
  if (checked) {
    struct stat now;
    if (faccessat(AT_FDCWD, name, W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0) Fail("faccessat", name);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) Fail("flock", name);
    if (fstat(fd, &now) != 0) Fail("fstat", name);
    if (fstatat(AT_FDCWD, name, &named, AT_SYMLINK_NOFOLLOW) != 0) Fail("fstatat", name);
  }
  close(fd);
  return length;
}

static void SavePage(const char* name, int sync) {
  struct stat st;
  size_t length = ReadPage(name, &st);
  char temporary[4096];
  const char* slash = strrchr(name, '/');
  int folder_length = slash ? (int)(slash - name + 1) : 0;
  if (snprintf(temporary, sizeof temporary, "%.*s.floor-%ld", folder_length, name, pid) >=
      (int)sizeof temporary)
    Fail("name too long", name);
  mode_t mode = st.st_mode & 07777;
  int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) Fail("create", temporary);
  size_t done = 0;
  while (done < length) {
    ssize_t put = write(fd, buffer + done, length - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail("write", temporary);
    }
    done += (size_t)put;
  }
  if (sync && fdatasync(fd) != 0) Fail("fdatasync", temporary);
  if (close(fd) != 0) Fail("close", temporary);
  if (rename(temporary, name) != 0) Fail("rename", name);
}

static int sync_pages = 1;
static int save_pages;

static void DoPages(char** names, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (save_pages) {
      SavePage(names[i], sync_pages);
    } else {
      struct stat st;
      ReadPage(names[i], &st);
    }
  }
}

static void FreeNames(char** names, size_t count) {
  for (size_t i = 0; i < count; ++i) free(names[i]);
  free(names);
}

// The subfolders of the current folder to walk, sorted; sets *count.
static char** ListFolders(size_t* count) {
  DIR* folder = opendir(".");
  if (!folder) Fail("opendir", ".");
  size_t n = 0, room = 16;
  char** names = malloc(room * sizeof *names);
  if (!names) Fail("malloc", ".");
  struct dirent* entry;
  while ((entry = readdir(folder))) {
    if (entry->d_name[0] == '.') continue;
    struct stat st;
    if (fstatat(dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISDIR(st.st_mode)) continue;
    if (n == room) {
      room *= 2;
      names = realloc(names, room * sizeof *names);
      if (!names) Fail("realloc", ".");
    }
    names[n] = strdup(entry->d_name);
    if (!names[n]) Fail("strdup", entry->d_name);
    ++n;
  }
  closedir(folder);
  qsort(names, n, sizeof *names, CompareNames);
  *count = n;
  return names;
}

static void DoTree(void) {
  size_t count;
  char** pages = ListPages(&count);
  DoPages(pages, count);
  FreeNames(pages, count);
  char** folders = ListFolders(&count);
  for (size_t i = 0; i < count; ++i) {
    int back = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (back < 0) Fail("open", ".");
    if (chdir(folders[i]) != 0) Fail("chdir", folders[i]);
    DoTree();
    if (fchdir(back) != 0) Fail("fchdir", folders[i]);
    close(back);
  }
  FreeNames(folders, count);
}

int main(int argc, char** argv) {
  if (argc < 2 || (strcmp(argv[1], "read") != 0 && strcmp(argv[1], "save") != 0)) {
    fprintf(stderr,
            "usage: floor read [--checked] [--tree] [PAGE...] | save [--no-sync] [--tree] "
            "[PAGE...]\n");
    return 2;
  }
  save_pages = strcmp(argv[1], "save") == 0;
  pid = (long)getpid();
  int tree = 0;
  int first = 2;
  for (; first < argc && argv[first][0] == '-'; ++first) {
    if (save_pages && strcmp(argv[first], "--no-sync") == 0) {
      sync_pages = 0;
    } else if (!save_pages && strcmp(argv[first], "--checked") == 0) {
      checked = 1;
    } else if (strcmp(argv[first], "--tree") == 0) {
      tree = 1;
    } else {
      fprintf(stderr, "floor: unknown option %s\n", argv[first]);
      return 2;
    }
  }
  if (tree) {
    DoTree();
  } else if (first < argc) {
    DoPages(argv + first, (size_t)(argc - first));
  } else {
    size_t count;
    char** names = ListPages(&count);
    DoPages(names, count);
    FreeNames(names, count);
  }
  return 0;
}
