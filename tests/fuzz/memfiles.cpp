// memfiles.cpp - files as strings by name, descriptors as positions in them
#include "memfiles.h"

#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <string.h>
#include <sys/file.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/posixcalls.h"

namespace
{

// Shared between the name map and open descriptors, so a file unlinked or renamed over stays
// readable through a descriptor until that is closed.
struct node {
    std::string bytes;
    mode_t mode = 0644;
    long written = 0; // the last write, by the counter below
};

struct descriptor {
    std::shared_ptr<node> file; // NULL for a folder
    off_t pos = 0;
    bool writable = false;
    bool used = false;
};

std::map<std::string, std::shared_ptr<node>> files;
std::vector<descriptor> fds;
// Stands in for a clock. memfilesclear leaves it running, so a later write has a higher number
// even across inputs.
long ticks;
// Slot 0 of fds is descriptor 1000; lookup refuses a lower number with EBADF.
constexpr int firstfd = 1000;

// The listing of one folder for opendir: the names in it, and a dirent.
struct listing {
    std::vector<std::string> names;
    size_t next = 0;
    dirent entry;
};

std::string folderof(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A folder exists only through the files in it. The map is sorted, so if a name starts with the
// prefix, lower_bound lands on one: with /tmp/a.mp3 present, /tmp is a folder and /tm is not, as
// /tm/ begins no name.
bool isfolder(const std::string &path)
{
    if (path == "." || path == "/")
        return true;
    std::string prefix = path + "/";
    auto it = files.lower_bound(prefix);
    return it != files.end() && it->first.compare(0, prefix.size(), prefix) == 0;
}

descriptor *lookup(int fd)
{
    size_t i = static_cast<size_t>(fd - firstfd);
    if (fd < firstfd || i >= fds.size() || !fds[i].used) {
        errno = EBADF;
        return NULL;
    }
    // Points into the vector, which newfd may grow, so it must not be held across an open.
    return &fds[i];
}

int newfd(std::shared_ptr<node> file, bool writable)
{
    size_t i = 0;
    // The lowest free slot is taken again, so a closed number comes back with the next open.
    while (i < fds.size() && fds[i].used)
        i++;
    if (i == fds.size())
        fds.emplace_back();
    fds[i] = {file, 0, writable, true};
    return firstfd + static_cast<int>(i);
}

int memopen(const char *path, int flags, ...)
{
    std::string name = path;
#ifdef O_TMPFILE
    // On Linux O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared; testing for
    // a nonzero result would refuse a plain folder open too.
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP; // a file system without unnamed files
        return -1;
    }
#endif
    auto it = files.find(name);
    if (it == files.end() && isfolder(name)) {
        if ((flags & O_ACCMODE) != O_RDONLY) {
            errno = EISDIR;
            return -1;
        }
        // A folder's descriptor has no node: reads, writes and seeks on it fail, while fstat,
        // fsync and close accept it.
        return newfd(NULL, false);
    }
    if (flags & O_DIRECTORY) {
        errno = ENOTDIR;
        return -1;
    }
    if (it != files.end() && (flags & O_CREAT) && (flags & O_EXCL)) {
        errno = EEXIST;
        return -1;
    }
    if (it == files.end()) {
        if (!(flags & O_CREAT) || !isfolder(folderof(name))) {
            errno = ENOENT;
            return -1;
        }
        // The caller passes a mode only along with O_CREAT, so it is read only once that flag has
        // been seen.
        va_list args;
        va_start(args, flags);
        mode_t mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
        auto made = std::make_shared<node>();
        made->mode = mode;
        it = files.emplace(name, made).first;
    }
    return newfd(it->second, (flags & O_ACCMODE) != O_RDONLY);
}

ssize_t memread(int fd, void *buf, size_t n)
{
    descriptor *d = lookup(fd);
    if (!d || !d->file) {
        errno = d ? EISDIR : EBADF;
        return -1;
    }
    const std::string &b = d->file->bytes;
    size_t at = static_cast<size_t>(d->pos);
    // At or past the end this is 0, which reads as end of file. With 10 bytes, position 8 and n 4,
    // it is 2.
    size_t got = at < b.size() ? std::min(n, b.size() - at) : 0;
    memcpy(buf, b.data() + at, got);
    d->pos += static_cast<off_t>(got);
    return static_cast<ssize_t>(got);
}

ssize_t memwrite(int fd, const void *buf, size_t n)
{
    descriptor *d = lookup(fd);
    if (!d || !d->file || !d->writable) {
        errno = EBADF;
        return -1;
    }
    std::string &b = d->file->bytes;
    size_t at = static_cast<size_t>(d->pos);
    // Growing fills with zero bytes, so a write past the end leaves a gap of zeros: 4 bytes held
    // and 2 written at position 6 make 8, with zeros at 4 and 5.
    if (b.size() < at + n)
        b.resize(at + n);
    memcpy(&b[at], buf, n);
    d->pos += static_cast<off_t>(n);
    d->file->written = ++ticks;
    return static_cast<ssize_t>(n);
}

// Writes at pos and leaves the descriptor's own position alone, unlike memwrite.
ssize_t mempwrite(int fd, const void *buf, size_t n, off_t pos)
{
    descriptor *d = lookup(fd);
    if (!d || !d->file || !d->writable) {
        errno = EBADF;
        return -1;
    }
    std::string &b = d->file->bytes;
    size_t at = static_cast<size_t>(pos);
    if (b.size() < at + n)
        b.resize(at + n);
    memcpy(&b[at], buf, n);
    d->file->written = ++ticks;
    return static_cast<ssize_t>(n);
}

off_t memlseek(int fd, off_t offset, int whence)
{
    descriptor *d = lookup(fd);
    if (!d || !d->file) {
        errno = d ? ESPIPE : EBADF;
        return -1;
    }
    // A whence other than SEEK_SET and SEEK_CUR counts from the end. The result may lie past the
    // end; the file grows only when something is written there.
    off_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? d->pos : d->file->bytes.size();
    if (base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    d->pos = base + offset;
    return d->pos;
}

int memftruncate(int fd, off_t size)
{
    descriptor *d = lookup(fd);
    if (!d || !d->file || !d->writable) {
        errno = EBADF;
        return -1;
    }
    // Cuts or extends with zero bytes; positions of open descriptors stay where they were.
    d->file->bytes.resize(static_cast<size_t>(size));
    d->file->written = ++ticks;
    return 0;
}

int memclose(int fd)
{
    descriptor *d = lookup(fd);
    if (!d)
        return -1;
    *d = descriptor();
    return 0;
}

int memfsync(int fd)
{
    return lookup(fd) ? 0 : -1;
}

int memrename(const char *from, const char *to)
{
    auto it = files.find(from);
    if (it == files.end()) {
        errno = ENOENT;
        return -1;
    }
    // This reference keeps the node alive through the erase. Erasing before the assignment also
    // lets a rename onto the same name keep the file; a different file already under the new name
    // loses that name.
    std::shared_ptr<node> moved = it->second;
    files.erase(it);
    files[to] = moved;
    return 0;
}

int memfstat(int fd, struct stat *st)
{
    descriptor *d = lookup(fd);
    if (!d)
        return -1;
    memset(st, 0, sizeof *st);
    st->st_mode = d->file ? S_IFREG | d->file->mode : S_IFDIR | 0755;
    st->st_size = d->file ? static_cast<off_t>(d->file->bytes.size()) : 0;
    // The write counter serves as the time, so two writes within one real second still show
    // different times.
    st->st_mtim.tv_sec = d->file ? d->file->written : 0;
    // a node is its own identity, as an inode is
    st->st_ino = static_cast<ino_t>(reinterpret_cast<uintptr_t>(d->file.get()));
    st->st_nlink = 1;
    return 0;
}

// The file a name names, as stat tells it; a folder of the tree as well.
int memstat(const char *path, struct stat *st)
{
    // Going through a descriptor gives stat and fstat the same answers. Without O_CREAT a missing
    // name fails with ENOENT and nothing is made.
    int fd = memopen(path, O_RDONLY);
    if (fd < 0)
        return -1;
    int r = memfstat(fd, st);
    memclose(fd);
    return r;
}

int memfchmod(int fd, mode_t mode)
{
    descriptor *d = lookup(fd);
    if (!d || !d->file)
        return -1;
    // Only the permission bits are kept, since memfstat adds the file type itself.
    d->file->mode = mode & 07777;
    return 0;
}

int memfchown(int fd, uid_t, gid_t)
{
    return lookup(fd) ? 0 : -1;
}

int memflock(int fd, int)
{
    return lookup(fd) ? 0 : -1; // one process: nobody else holds a lock
}

int memlinkat(int, const char *, int, const char *, int)
{
    errno = ENOENT; // no unnamed files to name
    return -1;
}

int memunlink(const char *path)
{
    // Only the name goes; a folder disappears with the last file under it.
    if (files.erase(path) == 0) {
        errno = ENOENT;
        return -1;
    }
    return 0;
}

DIR *memopendir(const char *path)
{
    std::string prefix = std::string(path) == "." ? "" : std::string(path) + "/";
    if (!prefix.empty() && !isfolder(path)) {
        errno = ENOENT;
        return NULL;
    }
    listing *l = new listing();
    // Names are copied now, so files may be removed or renamed during the walk. One with a further
    // slash after the prefix lies deeper and is left out.
    for (const auto &f : files)
        if (f.first.compare(0, prefix.size(), prefix) == 0 &&
            f.first.find('/', prefix.size()) == std::string::npos)
            l->names.push_back(f.first.substr(prefix.size()));
    // The pointer is a listing in disguise: only memreaddir and memclosedir can take it, and
    // memclosedir must free it.
    return reinterpret_cast<DIR *>(l);
}

dirent *memreaddir(DIR *d)
{
    listing *l = reinterpret_cast<listing *>(d);
    if (l->next >= l->names.size())
        return NULL;
    memset(&l->entry, 0, sizeof l->entry);
    snprintf(l->entry.d_name, sizeof l->entry.d_name, "%s", l->names[l->next++].c_str());
    // The entry belongs to the listing: the next memreaddir overwrites it and memclosedir frees
    // it.
    return &l->entry;
}

int memclosedir(DIR *d)
{
    delete reinterpret_cast<listing *>(d);
    return 0;
}

} // namespace

void memfilesinstall()
{
    // Filled by position, so the order must match the table's members; memstat serves the last two
    // entries alike.
    filecalls = {memopen,   memread,   memwrite,   mempwrite,  memlseek,    memftruncate, memclose,
                 memfsync,  memrename, memfstat,   NULL,       memfchmod,   memfchown,    memflock,
                 memlinkat, memunlink, memopendir, memreaddir, memclosedir, memstat,      memstat};
}

void memfilesclear()
{
    files.clear();
    // Descriptors from an earlier input fail with EBADF until their slot is used again.
    fds.clear();
}

void memput(const char *path, const void *bytes, size_t size)
{
    auto f = std::make_shared<node>();
    f->bytes.assign(static_cast<const char *>(bytes), size);
    f->written = ++ticks;
    // A fresh node replaces the old one, so a descriptor already open keeps seeing the old bytes.
    files[path] = f;
}

bool memget(const char *path, std::string *bytes)
{
    auto it = files.find(path);
    if (it == files.end())
        return false;
    *bytes = it->second->bytes;
    return true;
}

int memcount(const char *prefix)
{
    int n = 0;
    // The prefix is plain text and need not end at a slash: /tmp/a counts both /tmp/a.mp3 and
    // /tmp/ab.
    for (const auto &f : files)
        n += f.first.compare(0, strlen(prefix), prefix) == 0;
    return n;
}
