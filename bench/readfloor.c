/* The least a command that reads recordings can cost as a process: started, it lists the
 * folders and reads the byte ranges of its plan once each, and ends. bench_cli times it beside
 * the command it stands for. Plan lines: "D folder" (listed), "F file" (opened), then
 * "R offset length" for ranges of the file opened last. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  FILE* plan = fopen(argv[1], "r");
  if (!plan) return 2;
  static char buffer[1 << 20];
  char line[4096];
  int fd = -1;
  while (fgets(line, sizeof line, plan)) {
    line[strcspn(line, "\n")] = 0;
    if (line[0] == 'D') {
      DIR* dir = opendir(line + 2);
      if (!dir) return 1;
      while (readdir(dir)) {
      }
      closedir(dir);
    } else if (line[0] == 'F') {
      if (fd >= 0) close(fd);
      fd = open(line + 2, O_RDONLY | O_CLOEXEC);
      if (fd < 0) return 1;
    } else if (line[0] == 'R' && fd >= 0) {
      long long offset = 0, length = 0;
      if (sscanf(line + 2, "%lld %lld", &offset, &length) != 2) return 2;
      while (length > 0) {
        const size_t want = length < (long long)sizeof buffer ? (size_t)length : sizeof buffer;
        const ssize_t n = pread(fd, buffer, want, offset);
        if (n <= 0) break;
        offset += n;
        length -= n;
      }
    }
  }
  if (fd >= 0) close(fd);
  fclose(plan);
  return 0;
}
