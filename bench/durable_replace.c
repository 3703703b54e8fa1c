/* durable_replace SOURCE TARGET: the least a program can do to write a
 * cartridge image safely, the yardstick of bench/insert_speed.sh. Reads
 * SOURCE whole, writes it to a new file beside TARGET, flushes that file to
 * disk, renames it over TARGET and flushes the folder. Plain C and POSIX
 * calls, no C++ runtime and no code of the program, so that its start-up is
 * the shortest a program's can be. Exits 0 on success, 1 with the failing
 * call named. */

#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static int Fail(const char* what) {
  fprintf(stderr, "durable_replace: %s: %s\n", what, strerror(errno));
  return 1;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: durable_replace SOURCE TARGET\n");
    return 2;
  }
  const char* target = argv[2];
  const size_t targetLength = strlen(target);
  const char* slash = strrchr(target, '/');
  const size_t folderLength = slash == NULL ? 0 : (size_t)(slash - target) + 1;
  char* folder = malloc(folderLength + 2);
  char* temp = malloc(targetLength + 5);
  if (folder == NULL || temp == NULL) return Fail("malloc");
  if (folderLength == 0) {
    strcpy(folder, ".");
  } else {
    memcpy(folder, target, folderLength);
    folder[folderLength] = '\0';
  }
  memcpy(temp, target, targetLength);
  memcpy(temp + targetLength, ".new", 5);

  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) return Fail("open SOURCE");
  struct stat info;
  if (fstat(in, &info) != 0) return Fail("fstat");
  const size_t size = (size_t)info.st_size;
  char* bytes = malloc(size > 0 ? size : 1);
  if (bytes == NULL) return Fail("malloc");
  for (size_t done = 0; done < size;) {
    const ssize_t got = read(in, bytes + done, size - done);
    if (got <= 0) return Fail("read");
    done += (size_t)got;
  }
  close(in);

  const int out = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return Fail("open TARGET.new");
  for (size_t done = 0; done < size;) {
    const ssize_t put = write(out, bytes + done, size - done);
    if (put <= 0) return Fail("write");
    done += (size_t)put;
  }
  if (fsync(out) != 0) return Fail("fsync");
  if (close(out) != 0) return Fail("close");
  if (rename(temp, target) != 0) return Fail("rename");
  const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Fail("open folder");
  if (fsync(dir) != 0) return Fail("fsync folder");
  close(dir);
  free(bytes);
  free(temp);
  free(folder);
  return 0;
}
