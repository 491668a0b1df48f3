// The physical floor of a listing: for every entry of a tree, read the
// directory, stat the entry, open it, read up to 2,048 bytes and close it.
// telvo is measured against this.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

static unsigned long long files = 0, bytes = 0;

static void walk(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  int dfd = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
      continue;
    struct stat st;
    if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      walk(dir + "/" + e->d_name);
      continue;
    }
    if (!S_ISREG(st.st_mode)) continue;
    int fd = openat(dfd, e->d_name, O_RDONLY | O_NONBLOCK);
    if (fd < 0) continue;
    char head[2048];
    ssize_t n = read(fd, head, sizeof head);
    if (n > 0) bytes += static_cast<unsigned long long>(n);
    close(fd);
    ++files;
  }
  closedir(d);
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimal_reader DIR\n");
    return 2;
  }
  walk(argv[1]);
  std::printf("%llu files, %llu bytes\n", files, bytes);
  return 0;
}
