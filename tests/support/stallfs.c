// A FUSE file system standing in for a network share that stops answering:
// it serves the files of a folder read-only, but a read of a file named
// "stall-FROM-TO-rest" that touches bytes FROM to TO (TO may be "end") never
// returns while the file system runs; so does a listing of a folder named
// "stall-list-rest", and every look (stat) at a name "stall-look-rest".
// Everything else answers at once.
//
// A file named "slow-MS-rest" answers every read, each MS milliseconds late,
// as a share far away does.
//
// Usage: stallfs FOLDER MOUNTPOINT (runs in the foreground until killed; the
// reads that hang then fail, as on a share whose server went away).

#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static char folder[PATH_MAX];
static pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t never = PTHREAD_COND_INITIALIZER;

static void source(const char *path, char *out)
{
    snprintf(out, PATH_MAX, "%s%s", folder, path);
}

// The byte range whose reads hang, from the file's name; 0 when none.
static int stalledRange(const char *path, off_t *from, off_t *to)
{
    const char *name = strrchr(path, '/');
    name = name ? name + 1 : path;
    long long a = 0;
    char b[32];
    if (sscanf(name, "stall-%lld-%31[^-]-", &a, b) != 2)
        return 0;
    *from = (off_t)a;
    *to = strcmp(b, "end") == 0 ? (off_t)LLONG_MAX : (off_t)atoll(b);
    return 1;
}

static int named(const char *path, const char *prefix)
{
    const char *name = strrchr(path, '/');
    name = name ? name + 1 : path;
    return strncmp(name, prefix, strlen(prefix)) == 0;
}

static void hang(void)
{
    pthread_mutex_lock(&mutex);
    for (;;)
        pthread_cond_wait(&never, &mutex);
}

// Milliseconds each read of the file waits, from its name; 0 when none.
static long readDelayMs(const char *path)
{
    const char *name = strrchr(path, '/');
    name = name ? name + 1 : path;
    long ms = 0;
    return sscanf(name, "slow-%ld-", &ms) == 1 && ms > 0 ? ms : 0;
}

static int fsGetattr(const char *path, struct stat *st, struct fuse_file_info *fi)
{
    (void)fi;
    if (named(path, "stall-look-"))
        hang();
    char real[PATH_MAX];
    source(path, real);
    if (lstat(real, st) != 0)
        return -errno;
    st->st_mode &= ~(S_IWUSR | S_IWGRP | S_IWOTH);
    return 0;
}

static int fsReaddir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset, struct fuse_file_info *fi,
                     enum fuse_readdir_flags flags)
{
    (void)offset;
    (void)fi;
    (void)flags;
    if (named(path, "stall-list-"))
        hang();
    char real[PATH_MAX];
    source(path, real);
    DIR *dir = opendir(real);
    if (!dir)
        return -errno;
    for (struct dirent *e; (e = readdir(dir));)
        fill(buf, e->d_name, NULL, 0, 0);
    closedir(dir);
    return 0;
}

static int fsOpen(const char *path, struct fuse_file_info *fi)
{
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    char real[PATH_MAX];
    source(path, real);
    const int fd = open(real, O_RDONLY);
    if (fd < 0)
        return -errno;
    fi->fh = (uint64_t)fd;
    // Every read reaches us as the reader asked for it: no read-ahead that
    // would run into the stalled bytes early.
    fi->direct_io = 1;
    return 0;
}

static int fsRead(const char *path, char *buf, size_t size, off_t offset, struct fuse_file_info *fi)
{
    off_t from = 0, to = 0;
    if (stalledRange(path, &from, &to) && offset < to && offset + (off_t)size > from)
        hang();
    const long delay = readDelayMs(path);
    if (delay > 0) {
        const struct timespec wait = {delay / 1000, (delay % 1000) * 1000000L};
        nanosleep(&wait, NULL);
    }
    const ssize_t n = pread((int)fi->fh, buf, size, offset);
    return n < 0 ? -errno : (int)n;
}

static int fsRelease(const char *path, struct fuse_file_info *fi)
{
    (void)path;
    close((int)fi->fh);
    return 0;
}

int main(int argc, char **argv)
{
    if (argc != 3 || !realpath(argv[1], folder)) {
        fprintf(stderr, "usage: stallfs FOLDER MOUNTPOINT\n");
        return 2;
    }
    static const struct fuse_operations ops = {
        .getattr = fsGetattr,
        .open = fsOpen,
        .read = fsRead,
        .release = fsRelease,
        .readdir = fsReaddir,
    };
    // Each hung read holds one of the file system's threads for good.
    char *args[] = {argv[0], "-f", "-o", "ro,default_permissions,max_threads=1000", argv[2], NULL};
    return fuse_main(5, args, &ops, NULL);
}
