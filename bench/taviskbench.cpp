// taviskbench.cpp - the read and set commands against the physical limit and TagLib
//
//   taviskbench --rounds DIR PASSES   the commands, their limits and TagLib in rounds;
//                                     prints each one's ns per call in every round (JSON)
//   taviskbench DIR [benchmark flags] the title command and reads by file size
//                                     (Google Benchmark)
//   taviskbench --loop read|write|append|save|baresave FILE N   only the command (save:
//                                     the title flipped in the ID3v2 tag), or the bare
//                                     loop of a save, N times (strace -c, perf stat)
//   taviskbench --tags DIR PASSES     mp3tags, its limit and TagLib on tags4k/*.mp3 and
//                                     tagspic/*.mp3, in rounds (JSON); on x86 also the
//                                     limit followed by 100 lines of code (jumplines,
//                                     straightlines), what code costs after the kernel's

//   taviskbench --formats DIR PASSES  mp3tags on flac/*.flac and m4a/*.m4a, the same
//                                     system calls replayed bare (recorded once
//                                     through the file layer's table) and TagLib, in
//                                     rounds (JSON)
//   taviskbench --save DIR PASSES     mp3set save in place on inplace/*.mp3 and
//                                     picture/*.mp3 and written anew on anew/*.mp3
//                                     (copies of pristine/*.mp3 put back before each
//                                     loop), their limits and TagLib's save, in rounds
//                                     (JSON)
//   taviskbench --batch|--taglibbatch DIR SUB TITLE   each file of DIR/SUB saved once
//                                     with TITLE by tavisk or by TagLib; prints the ns
//                                     per save
//
// DIR holds the files tools/bench.sh made: tagged/*.mp3, latin/*.mp3 (tagged
// with letters of code page 1252), retagged/*.mp3 and relatin/*.mp3 (copies
// of both for the writes), untagged/*.mp3, size-*.mp3.
//
// The limit of a read is one open, one positioning, one 128-byte read and
// one close; a write through one handle adds a positioning and one write.
// The commands run as for a current client, which speaks UTF-8, unless a
// name says codepage. Each limit is measured twice, as two contenders (A/A),
// so that the noise of the run stands beside the ratios. The rounds' orders
// come from the seed TAVISK_BENCH_SEED (2026 where it is not set): a run of
// a few dozen rounds favours some contender by its orders, and a second run
// with another seed shows by how much.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <taglib/fileref.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>

#include "commands/readcmd.h"
#include "commands/setcmd.h"
#include "commands/tagscmd.h"
#include "platform/posixcalls.h"
#include "tag/taginfo.h"

namespace
{

std::string dir;
// Reads go to tagged and latin, which nothing writes; replacing writes go to
// copies of them of their own, so that no read meets a file a write left.
std::vector<std::string> tagged, latin, retagged, relatin, untagged;

std::vector<std::string> listfiles(const std::string &sub)
{
    std::vector<std::string> out;
    DIR *d = opendir((dir + "/" + sub).c_str());
    if (!d)
        return out;
    while (dirent *e = readdir(d))
        if (e->d_name[0] != '.')
            out.push_back(dir + "/" + sub + "/" + e->d_name);
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// The pending tag of every write: ASCII, or Latin letters that a UTF-8
// client sends as two bytes each and that are stored in the code page.
void fillpending(bool latintext = false)
{
    static const char *const lines[] = {"title Benchmark",  "artist tavisk", "year 2026",
                                        "comment measured", "track 1",       "genre 17"};
    char data[900];
    for (const char *line : lines) {
        strcpy(data, line);
        setcommand(data, textutf8);
    }
    if (latintext) {
        strcpy(data, "title Mot\xc3\xb6rhead Caf\xc3\xa9 Cr\xc3\xa8me");
        setcommand(data, textutf8);
        strcpy(data, "artist Bj\xc3\xb6rk Gu\xc3\xb0mundsd\xc3\xb3ttir");
        setcommand(data, textutf8);
    }
}

// The bare limit of a read.
bool bareread(const char *path, tagblock &block)
{
    int fd = open(path, O_RDONLY);
    if (fd < 0)
        return false;
    bool ok = lseek(fd, -128, SEEK_END) >= 0 && read(fd, &block, 128) == 128;
    close(fd);
    return ok;
}

// The bare limit of a write through one handle: open for reading and
// writing, look at the last 128 bytes, position, write, close. With checked,
// the type check that keeps a tag out of a device or a pipe comes first, as
// a statx for the type alone: the limit of a write that has the check.
bool barewrite(const char *path, const tagblock &block, bool checked = false)
{
    int fd = open(path, O_RDWR);
    if (fd < 0)
        return false;
    struct statx stx;
    if (checked &&
        (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &stx) != 0 || !S_ISREG(stx.stx_mode))) {
        close(fd);
        return false;
    }
    tagblock old;
    bool present = lseek(fd, -128, SEEK_END) >= 0 && read(fd, &old, 128) == 128 &&
                   memcmp(old.marker, "TAG", 3) == 0;
    bool ok = lseek(fd, present ? -128 : 0, SEEK_END) >= 0 && write(fd, &block, 128) == 128;
    return close(fd) == 0 && ok;
}

// The contenders of one family of calls, timed in rounds. A round gives
// every contender the same slice of its files, one after the other, so that
// the machine's drift between rounds falls on all of them alike. The slice
// is read once untimed before the round, as the first loop on it would pay
// for bringing its files into the processor's caches, and the contenders go
// in a new random order each round, as each loop leaves the caches to the
// next one. Each contender's time in each round is kept, and run.py takes
// the median of its per-round ratios against its limit.
struct contender {
    const char *name;
    const std::vector<std::string> *files;
    void (*before)();        // sets the pending tag, outside the timing; may be null
    void (*one)(char *data); // the call on the file whose path data holds
};

// Both the bare loops and the commands take the path from a buffer the loop
// fills, as the client fills the command's.
void barereadone(char *data)
{
    tagblock block;
    if (!bareread(data, block))
        abort();
}

// The limit once more, each of its four system calls made through two
// frames of ours that the compiler keeps (no inlining, no tail call): its
// time over the limit, divided by eight, is what a frame that a system call
// returns through costs on this machine.
template <auto call, typename... A> __attribute__((noinline)) auto framedinner(A... a)
{
    auto r = call(a...);
    asm volatile("" ::: "memory");
    return r;
}
template <auto call, typename... A> __attribute__((noinline)) auto framed(A... a)
{
    auto r = framedinner<call>(a...);
    asm volatile("" ::: "memory");
    return r;
}

void framedreadone(char *data)
{
    tagblock block;
    int fd = framed<open>(static_cast<const char *>(data), O_RDONLY);
    if (fd < 0 || framed<lseek>(fd, off_t(-128), SEEK_END) < 0 ||
        framed<read>(fd, static_cast<void *>(&block), size_t(128)) != 128 || framed<close>(fd) != 0)
        abort();
}

tagblock asciiblock, latinblock;
void barewriteone(char *data)
{
    if (!barewrite(data, asciiblock))
        abort();
}
void checkedwriteone(char *data)
{
    if (!barewrite(data, asciiblock, true))
        abort();
}
void checkedlatinone(char *data)
{
    if (!barewrite(data, latinblock, true))
        abort();
}

void readone(char *data, textmode mode)
{
    readcommand(data, mode);
    // no title of the files begins with "E:": such a reply is an error
    if (data[0] == 'E' && data[1] == ':')
        abort();
}
void readutf8one(char *data)
{
    readone(data, textutf8);
}
void readcodepageone(char *data)
{
    readone(data, textcodepage);
}

void taglibreadone(char *data)
{
    TagLib::MPEG::File file(data, false);
    TagLib::ID3v1::Tag *tag = file.ID3v1Tag(false);
    if (!tag || tag->title().isEmpty())
        abort();
}

void setone(char *data, textmode mode)
{
    memmove(data + 4, data, strlen(data) + 1);
    memcpy(data, "set ", 4);
    setcommand(data, mode);
    if (strcmp(data, "S:DONE") != 0)
        abort();
}
void setutf8one(char *data)
{
    setone(data, textutf8);
}
void setcodepageone(char *data)
{
    setone(data, textcodepage);
}
void pendingascii()
{
    fillpending(false);
}
void pendinglatin()
{
    fillpending(true);
}

void taglibsaveone(char *data)
{
    TagLib::MPEG::File file(data, false);
    TagLib::ID3v1::Tag *tag = file.ID3v1Tag(true);
    tag->setTitle("Benchmark");
    tag->setArtist("tavisk");
    tag->setYear(2026);
    tag->setComment("measured");
    tag->setTrack(1);
    tag->setGenreNumber(17);
    if (!file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripNone))
        abort();
}

// The size an ID3v2 header at h gives the tag after it.
size_t v2size(const unsigned char *h)
{
    return (h[6] & 0x7F) << 21 | (h[7] & 0x7F) << 14 | (h[8] & 0x7F) << 7 | (h[9] & 0x7F);
}

// The bare limit of mp3tags: open, read the ID3v2 header, read the tag's
// first 64 KiB, read the last 128 bytes, close.
void baretagsone(char *data)
{
    static unsigned char window[64 * 1024];
    int fd = open(data, O_RDONLY);
    if (fd < 0)
        abort();
    unsigned char h[10];
    if (read(fd, h, 10) != 10 || memcmp(h, "ID3", 3) != 0)
        abort();
    size_t size = v2size(h);
    if (read(fd, window, size < sizeof window ? size : sizeof window) <= 0)
        abort();
    tagblock block;
    if (lseek(fd, -128, SEEK_END) < 0 || read(fd, &block, 128) != 128)
        abort();
    close(fd);
}

// The same bytes read as mp3tags reads them: the file's first 4 KiB, which
// hold the header and a tag that fits, the rest of the tag's first 64 KiB
// where it does not, the last 128 bytes.
void barepagetagsone(char *data)
{
    const size_t most = 10 + 64 * 1024; // the header and the tag's first 64 KiB
    static unsigned char window[most];
    int fd = open(data, O_RDONLY);
    if (fd < 0)
        abort();
    if (read(fd, window, 4096) != 4096 || memcmp(window, "ID3", 3) != 0)
        abort();
    const unsigned char *h = window;
    size_t end = 10 + v2size(h);
    if (end > 4096 && read(fd, window + 4096, (end < most ? end : most) - 4096) <= 0)
        abort();
    tagblock block;
    if (lseek(fd, -128, SEEK_END) < 0 || read(fd, &block, 128) != 128)
        abort();
    close(fd);
}

#if defined(__x86_64__) || defined(__i386__)
// What lines of code cost a call that comes after the kernel's: the bare
// limit, then 100 lines of 64 bytes that the processor fetches again each
// time, passed by one jump each or run straight through (long no-ops).
__attribute__((noinline)) void jumplines()
{
    asm volatile(".p2align 6\n.rept 100\njmp 1f\n.p2align 6\n1:\n.endr\n" ::: "memory");
}
__attribute__((noinline)) void straightlines()
{
    asm volatile(".p2align 6\n.rept 400\n"
                 ".byte 0x66,0x66,0x2e,0x0f,0x1f,0x84,0x00,0x00,0x00,0x00,0x00,0x66,0x66,0x90,"
                 "0x90,0x90\n.endr\n" ::
                     : "memory");
}
void barejumplinesone(char *data)
{
    baretagsone(data);
    jumplines();
}
void barestraightlinesone(char *data)
{
    baretagsone(data);
    straightlines();
}
#endif

void tagsone(char *data, textmode mode)
{
    tagscommand(data, mode);
    if (data[0] == 'E' && data[1] == ':')
        abort();
}
void tagsutf8one(char *data)
{
    tagsone(data, textutf8);
}
void tagscodepageone(char *data)
{
    tagsone(data, textcodepage);
}

// What a player would ask TagLib for: the ID3v2 tag's title, else ID3v1's.
void taglibtagsone(char *data)
{
    TagLib::MPEG::File file(data, false);
    if (!file.isValid() || file.tag()->title().isEmpty())
        abort();
}

// The save's two titles: each call changes the tag, so every save writes it.
const char *savetitle(bool flip)
{
    return flip ? "title Blue in Green, take one" : "title Blue in Green, take two";
}

// The save of the other title: the pending title is put in its place as
// the title command leaves it (both forms of ASCII text alike), so that the
// time is the save's alone, not the command's that takes the text.
void saveone(char *data)
{
    static bool flip;
    const char *title = savetitle(flip = !flip) + 6;
    size_t n = strlen(title);
    memcpy(pendingtag.title, title, n + 1);
    memcpy(modulepending.full[fieldtitle].text, title, n);
    modulepending.full[fieldtitle].length = static_cast<int>(n);
    memmove(data + 5, data, strlen(data) + 1);
    memcpy(data, "save ", 5);
    setcommand(data, textutf8);
    if (strcmp(data, "S:DONE") != 0)
        abort();
}

// Reads n bytes of a tag that ends at end into at, from the file position
// pos; a read that reaches the tag's end takes the 4 bytes after it along,
// as a save's does (whether FLAC stands behind the tag).
bool readtagpart(int fd, unsigned char *at, long n, long pos, long end)
{
    long ask = n + (pos + n == end ? 4 : 0);
    return read(fd, at, ask) >= n;
}

// Reads the ID3v2 tag of fd as a save reads it: the header, then its first
// 4 KiB; a frame of 4 KiB or more that is no shown frame (a picture) passed
// over by its size, the rest read. Returns the offset in the file of the
// flipped title word ("one" or "two"), or -1.
long readsavedtag(int fd)
{
    static unsigned char tag[64 * 1024 + 4];
    unsigned char h[10];
    if (read(fd, h, 10) != 10 || memcmp(h, "ID3", 3) != 0)
        return -1;
    long size = static_cast<long>(v2size(h));
    long first = std::min(size, 4096L);
    if (!readtagpart(fd, tag, first, 10, size + 10))
        return -1;
    long have = first, at = 0, shift = 10, word = -1;
    auto findword = [&] {
        unsigned char *w = static_cast<unsigned char *>(memmem(tag, have, "take ", 5));
        if (w && word < 0)
            word = shift + (w - tag) + 5;
    };
    findword();
    // the frames in the first read; a picture past it is passed over
    while (at + 10 <= have && tag[at] != 0) {
        long frame = 10 + (static_cast<long>(tag[at + 4]) << 24 | tag[at + 5] << 16 |
                           tag[at + 6] << 8 | tag[at + 7]);
        if (frame >= 4096 && memcmp(tag + at, "APIC", 4) == 0) {
            long past = shift + at + frame;
            if (lseek(fd, past, SEEK_SET) != past)
                return -1;
            long rest = size + 10 - past;
            if (rest + 4 > static_cast<long>(sizeof tag) ||
                !readtagpart(fd, tag, rest, past, size + 10))
                return -1;
            shift = past;
            have = rest;
            at = 0;
            findword();
            continue;
        }
        at += frame;
    }
    if (have < size + 10 - shift) {
        long rest = size + 10 - shift - have;
        if (!readtagpart(fd, tag + have, rest, shift + have, size + 10))
            return -1;
        have += rest;
        findword();
    }
    return word;
}

// The bare limit of a save in place, the I/O a save makes: open, the check
// that it is a regular file (without it a tag goes into /dev/null), the
// lock that keeps two saves of one file apart and the check that the name
// still names the file locked (another save may have put a new file there
// meanwhile), the tag read as a save reads it (readsavedtag), the last 160
// bytes read (the block and an APEv2 footer before it), the end looked at
// again (a file that grew since is not written into), the title's changed
// word written at its place, the block written at its place, close.
void baresaveone(char *data)
{
    int fd = open(data, O_RDWR);
    struct statx type;
    struct stat held, named;
    if (fd < 0 || statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &type) != 0 || !S_ISREG(type.stx_mode) ||
        flock(fd, LOCK_EX) != 0 || fstat(fd, &held) != 0 || stat(data, &named) != 0 ||
        held.st_ino != named.st_ino)
        abort();
    long word = readsavedtag(fd);
    unsigned char last[160];
    tagblock block;
    static bool flip;
    off_t end = word < 0 ? -1 : lseek(fd, -160, SEEK_END) + 32;
    if (end < 32 || read(fd, last, 160) != 160 || lseek(fd, -128, SEEK_END) != end ||
        pwrite(fd, (flip = !flip) ? "one" : "two", 3, word) != 3 ||
        (memcpy(&block, last + 32, 128), pwrite(fd, &block, 128, end) != 128) || close(fd) != 0)
        abort();
}

// The bare limit of a save that writes the file anew: open, read the
// header and the tag, make a new file beside it, write the tag, copy the
// rest through a 64 KiB buffer, its writes at multiples of 64 KiB, flush,
// check the original's stamp, rename, flush the folder.
void barecopyone(char *data)
{
    static unsigned char buffer[64 * 1024];
    int fd = open(data, O_RDONLY);
    unsigned char h[10];
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || read(fd, h, 10) != 10)
        abort();
    size_t size = v2size(h);
    if (size > sizeof buffer || read(fd, buffer, size) != static_cast<ssize_t>(size))
        abort();
    std::string name = std::string(data) + ".bare";
    int out = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (out < 0 || write(out, h, 10) != 10 ||
        write(out, buffer, size) != static_cast<ssize_t>(size))
        abort();
    size_t part = sizeof buffer - (10 + size) % sizeof buffer;
    for (ssize_t n; (n = read(fd, buffer, part)) > 0; part = sizeof buffer)
        if (write(out, buffer, n) != n)
            abort();
    struct stat now;
    if (fsync(out) != 0 || close(out) != 0 || fstat(fd, &now) != 0 || now.st_size != st.st_size ||
        close(fd) != 0 || rename(name.c_str(), data) != 0)
        abort();
    std::string folder = std::string(data).substr(0, std::string(data).rfind('/'));
    int d = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (d < 0 || fsync(d) != 0 || close(d) != 0)
        abort();
}

// TagLib's save of the same change to the ID3v2 tag and the ID3v1 block.
void taglibsavev2one(char *data)
{
    static bool flip;
    TagLib::MPEG::File file(data, false);
    if (!file.isValid())
        abort();
    file.ID3v2Tag(true)->setTitle(savetitle(flip = !flip) + 6);
    file.ID3v1Tag(true)->setTitle(savetitle(flip) + 6);
    if (!file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                   TagLib::ID3v2::v3))
        abort();
}

std::vector<std::string> anew, pristine;

// Puts the files to write anew back as they were, outside the timing.
void putback()
{
    for (size_t i = 0; i < anew.size(); i++) {
        int in = open(pristine[i].c_str(), O_RDONLY),
            out = open(anew[i].c_str(), O_WRONLY | O_TRUNC);
        static char buffer[1 << 20];
        for (ssize_t n; in >= 0 && out >= 0 && (n = read(in, buffer, sizeof buffer)) > 0;)
            if (write(out, buffer, n) != n)
                abort();
        if (in < 0 || out < 0 || close(in) != 0 || close(out) != 0)
            abort();
    }
}

void anewone(char *data)
{
    // a comment no padding holds
    static std::string line = "comment " + std::string(600, 'c');
    char copy[900];
    strcpy(copy, line.c_str());
    setcommand(copy, textutf8);
    saveone(data);
}

void pendsave()
{
    fillpending(false);
    pendingkept = 0;
}

// The title alone to the ID3v2 tag, as after a load.
void pendtitle()
{
    fillpending(false);
    pendingkept = givenall & ~giventitle;
}

double nanosecondsnow()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// Runs passes over the files in slices of slicesize, and prints for each
// contender its nanoseconds per call in every round, as one JSON member.
// With appending, the files grow and are cut back after each loop, outside
// the timing; the contenders then share one list of files.
void rounds(const std::vector<contender> &all, int passes, int slicesize, bool appending,
            bool &first)
{
    size_t count = all[0].files->size();
    for (const contender &c : all)
        count = c.files->size() < count ? c.files->size() : count;
    int slices = static_cast<int>(count / slicesize);
    std::vector<std::vector<double>> took(all.size());
    std::vector<const std::vector<std::string> *> lists;
    for (const contender &c : all)
        if (std::find(lists.begin(), lists.end(), c.files) == lists.end())
            lists.push_back(c.files);
    std::vector<off_t> sizes;
    if (appending && lists.size() != 1)
        abort();
    if (appending)
        for (const std::string &f : *lists[0]) {
            struct stat st;
            stat(f.c_str(), &st);
            sizes.push_back(st.st_size);
        }
    std::vector<size_t> order(all.size());
    for (size_t k = 0; k < order.size(); k++)
        order[k] = k;
    const char *seed = getenv("TAVISK_BENCH_SEED");
    std::mt19937 shuffler(seed ? static_cast<unsigned>(strtoul(seed, NULL, 10)) : 2026u);
    char data[900];
    for (int r = 0; r < passes * slices; r++) {
        size_t from = static_cast<size_t>(r % slices) * slicesize;
        for (const std::vector<std::string> *files : lists)
            for (size_t i = from; i < from + slicesize; i++) {
                strcpy(data, (*files)[i].c_str());
                barereadone(data);
            }
        std::shuffle(order.begin(), order.end(), shuffler);
        for (size_t k : order) {
            const contender &c = all[k];
            if (c.before)
                c.before();
            double t0 = nanosecondsnow();
            for (size_t i = from; i < from + slicesize; i++) {
                strcpy(data, (*c.files)[i].c_str());
                c.one(data);
            }
            double t1 = nanosecondsnow();
            took[k].push_back((t1 - t0) / slicesize);
            if (appending)
                for (size_t i = from; i < from + slicesize; i++)
                    if (truncate((*c.files)[i].c_str(), sizes[i]) != 0)
                        abort(); // else the next loop would replace, not append
        }
    }
    for (size_t k = 0; k < all.size(); k++) {
        printf("%s\n  \"%s\": [", first ? "" : ",", all[k].name);
        first = false;
        for (size_t r = 0; r < took[k].size(); r++)
            printf("%s%.1f", r ? ", " : "", took[k][r]);
        printf("]");
    }
}

int measurerounds(int passes)
{
    fillpending(false);
    buildtag(pendingtag, asciiblock);
    fillpending(true);
    buildtag(pendingtag, latinblock);
    // slices of 500 files, or one slice of all the files there are
    size_t fewest =
        std::min({tagged.size(), latin.size(), retagged.size(), relatin.size(), untagged.size()});
    const int slicesize = static_cast<int>(std::min<size_t>(500, fewest));
    bool first = true;
    printf("{");
    rounds({{"read/limit", &tagged, NULL, barereadone},
            {"read/limit/again", &tagged, NULL, barereadone},
            {"read/limit/framed", &tagged, NULL, framedreadone},
            {"read/tavisk", &tagged, NULL, readutf8one},
            {"read/codepage", &tagged, NULL, readcodepageone},
            {"read/limit/latin", &latin, NULL, barereadone},
            {"read/latin", &latin, NULL, readutf8one},
            {"read/latin/codepage", &latin, NULL, readcodepageone}},
           passes, slicesize, false, first);
    // TagLib's loops, in rounds of their own, leave the caches far colder
    // than any other; the command beside them gives the ratio.
    rounds({{"read/taglib", &tagged, NULL, taglibreadone},
            {"read/taglib/tavisk", &tagged, NULL, readutf8one}},
           passes, slicesize, false, first);
    // Latin text is written over copies of the latin files, which hold that
    // very tag, so every write replaces a block with its own bytes.
    rounds({{"replace/limit", &retagged, NULL, barewriteone},
            {"replace/limit/again", &retagged, NULL, barewriteone},
            {"replace/limit/checked", &retagged, NULL, checkedwriteone},
            {"replace/limit/checked/latin", &relatin, NULL, checkedlatinone},
            {"replace/tavisk", &retagged, pendingascii, setutf8one},
            {"replace/codepage", &retagged, pendingascii, setcodepageone},
            {"replace/latin", &relatin, pendinglatin, setutf8one}},
           passes, slicesize, false, first);
    rounds({{"replace/taglib", &retagged, NULL, taglibsaveone},
            {"replace/taglib/tavisk", &retagged, pendingascii, setutf8one}},
           passes, slicesize, false, first);
    rounds({{"append/limit", &untagged, NULL, barewriteone},
            {"append/limit/again", &untagged, NULL, barewriteone},
            {"append/limit/checked", &untagged, NULL, checkedwriteone},
            {"append/tavisk", &untagged, pendingascii, setutf8one},
            {"append/codepage", &untagged, pendingascii, setcodepageone},
            {"append/latin", &untagged, pendinglatin, setutf8one}},
           passes, slicesize, true, first);
    printf("\n}\n");
    return 0;
}

int measuretags(int passes)
{
    std::vector<std::string> small = listfiles("tags4k"), picture = listfiles("tagspic");
    if (small.empty() || picture.empty())
        return 1;
    const int slicesize = static_cast<int>(std::min<size_t>(500, small.size()));
    bool first = true;
    printf("{");
    std::vector<contender> shown = {{"tags4k/limit", &small, NULL, baretagsone},
                                    {"tags4k/limit/again", &small, NULL, baretagsone},
                                    {"tags4k/tavisk", &small, NULL, tagsutf8one},
                                    {"tags4k/codepage", &small, NULL, tagscodepageone},
                                    {"tagspic/limit", &picture, NULL, baretagsone},
                                    {"tagspic/tavisk", &picture, NULL, tagsutf8one},
                                    {"tags4k/limit/page", &small, NULL, barepagetagsone},
                                    {"tagspic/limit/page", &picture, NULL, barepagetagsone}};
#if defined(__x86_64__) || defined(__i386__)
    shown.push_back({"tags4k/limit/jumplines", &small, NULL, barejumplinesone});
    shown.push_back({"tags4k/limit/straightlines", &small, NULL, barestraightlinesone});
#endif
    rounds(shown, passes, slicesize, false, first);
    rounds({{"tags4k/taglib", &small, NULL, taglibtagsone},
            {"tags4k/taglib/tavisk", &small, NULL, tagsutf8one},
            {"tagspic/taglib", &picture, NULL, taglibtagsone},
            {"tagspic/taglib/tavisk", &picture, NULL, tagsutf8one}},
           passes, slicesize, false, first);
    printf("\n}\n");
    return 0;
}

// The system calls of one tags read of another format, as the file layer
// makes them, recorded once and replayed bare as the limit: the same reads
// of the same bytes, nothing of tavisk's work between them.
struct fileop {
    char what; // 'r' read, 's' positioning
    off_t arg; // the bytes read, or the offset
    int whence;
};
std::vector<fileop> recorded;

ssize_t recordread(int fd, void *buf, size_t n)
{
    recorded.push_back({'r', static_cast<off_t>(n), 0});
    return read(fd, buf, n);
}

off_t recordseek(int fd, off_t offset, int whence)
{
    recorded.push_back({'s', offset, whence});
    return lseek(fd, offset, whence);
}

void recordtags(const std::string &path)
{
    recorded.clear();
    filecalls.read = recordread;
    filecalls.lseek = recordseek;
    char data[900];
    strcpy(data, path.c_str());
    tagscommand(data, textutf8);
    filecalls = systemcalls;
    if (data[0] == 'E' && data[1] == ':')
        abort();
}

void replayone(char *data)
{
    static unsigned char buffer[64 * 1024];
    int fd = open(data, O_RDONLY);
    if (fd < 0)
        abort();
    for (const fileop &op : recorded) {
        if (op.what == 'r' ? read(fd, buffer, static_cast<size_t>(op.arg)) < 0
                           : lseek(fd, op.arg, op.whence) < 0)
            abort();
    }
    close(fd);
}

// What a player asks TagLib for, in any format: the title of the file's tag.
void taglibanyone(char *data)
{
    TagLib::FileRef file(data, false);
    if (file.isNull() || !file.tag() || file.tag()->title().isEmpty())
        abort();
}

int measureformats(int passes)
{
    std::vector<std::string> flac = listfiles("flac"), m4a = listfiles("m4a");
    if (flac.empty() || m4a.empty())
        return 1;
    const int slicesize = static_cast<int>(std::min<size_t>(500, flac.size()));
    bool first = true;
    printf("{");
    for (const auto &kind : {std::make_pair("flac", &flac), std::make_pair("m4a", &m4a)}) {
        recordtags((*kind.second)[0]);
        std::string name = kind.first;
        static std::string names[5];
        names[0] = name + "/limit";
        names[1] = name + "/limit/again";
        names[2] = name + "/tavisk";
        names[3] = name + "/taglib";
        names[4] = name + "/taglib/tavisk";
        rounds({{names[0].c_str(), kind.second, NULL, replayone},
                {names[1].c_str(), kind.second, NULL, replayone},
                {names[2].c_str(), kind.second, NULL, tagsutf8one}},
               passes, slicesize, false, first);
        rounds({{names[3].c_str(), kind.second, NULL, taglibanyone},
                {names[4].c_str(), kind.second, NULL, tagsutf8one}},
               passes, slicesize, false, first);
        fprintf(stderr, "%s: %zu system calls after the open\n", kind.first, recorded.size());
    }
    printf("\n}\n");
    return 0;
}

int measuresave(int passes)
{
    std::vector<std::string> inplace = listfiles("inplace");
    anew = listfiles("anew");
    pristine = listfiles("pristine");
    if (inplace.empty() || anew.empty() || anew.size() != pristine.size())
        return 1;
    const int slicesize = static_cast<int>(std::min<size_t>(500, inplace.size()));
    bool first = true;
    printf("{");
    rounds({{"save/limit", &inplace, NULL, baresaveone},
            {"save/limit/again", &inplace, NULL, baresaveone},
            {"save/tavisk", &inplace, pendtitle, saveone}},
           passes, slicesize, false, first);
    rounds({{"save/taglib", &inplace, NULL, taglibsavev2one},
            {"save/taglib/tavisk", &inplace, pendtitle, saveone}},
           passes, slicesize, false, first);
    // a picture of 300 KB after the shown frames, in a tag mutagen padded
    std::vector<std::string> picture = listfiles("picture");
    if (!picture.empty()) {
        int picslice = static_cast<int>(std::min<size_t>(500, picture.size()));
        rounds({{"savepic/limit", &picture, NULL, baresaveone},
                {"savepic/limit/again", &picture, NULL, baresaveone},
                {"savepic/tavisk", &picture, pendtitle, saveone}},
               passes, picslice, false, first);
        rounds({{"savepic/taglib", &picture, NULL, taglibsavev2one},
                {"savepic/taglib/tavisk", &picture, pendtitle, saveone}},
               passes, picslice, false, first);
    }
    // every loop starts from the pristine files, so each save writes anew
    auto fresh = [] {
        putback();
        pendsave();
    };
    static void (*const freshone)() = fresh;
    rounds({{"anew/limit", &anew, putback, barecopyone},
            {"anew/limit/again", &anew, putback, barecopyone},
            {"anew/tavisk", &anew, freshone, anewone}},
           passes, static_cast<int>(anew.size()), false, first);
    printf("\n}\n");
    return 0;
}

// A field command with ASCII text, where a UTF-8 client must cost nothing
// over a code page client; and with Latin letters, which are converted.
void settextbench(benchmark::State &state, textmode mode, bool latin)
{
    const char *line = latin ? "title Mot\xc3\xb6rhead Caf\xc3\xa9 Cr\xc3\xa8me"
                             : "title Blue in Green, Kind of Bl";
    char data[900];
    for (auto _ : state) {
        strcpy(data, line);
        setcommand(data, mode);
        benchmark::DoNotOptimize(data[0]);
    }
}

void readbysize(benchmark::State &state)
{
    static const char *const names[] = {"size-33k.mp3", "size-100m.mp3", "size-4g.mp3"};
    std::string path = dir + "/" + names[state.range(0)];
    char data[900];
    for (auto _ : state) {
        strcpy(data, path.c_str());
        readcommand(data, textutf8);
        benchmark::DoNotOptimize(data[0]);
    }
    state.SetLabel(names[state.range(0)]);
}

void setcommandon(const std::string &path)
{
    char data[900];
    strcpy(data, path.c_str());
    setutf8one(data);
}

// Runs only the command, for counting its system calls. "append" cuts the
// file back with truncate() before each write, which the count leaves out.
int loop(const char *what, const char *path, int n)
{
    bool reading = !strcmp(what, "read"), appending = !strcmp(what, "append");
    if (!strcmp(what, "save") || !strcmp(what, "baresave")) {
        char copy[900];
        pendtitle();
        for (int i = 0; i < n; i++) {
            strcpy(copy, path);
            (what[0] == 's' ? saveone : baresaveone)(copy);
        }
        return 0;
    }
    if (!reading && !appending && strcmp(what, "write") != 0) {
        fprintf(stderr, "--loop takes read, write, append, save or baresave, not %s\n", what);
        return 2;
    }
    char data[900];
    fillpending();
    struct stat st;
    if (stat(path, &st) != 0)
        return 1;
    for (int i = 0; i < n; i++) {
        if (reading) {
            strcpy(data, path);
            readcommand(data, textutf8);
        } else {
            if (appending && truncate(path, st.st_size) != 0)
                return 1;
            setcommandon(path);
        }
    }
    return 0;
}

// Saves each file of sub once with the title: with tavisk (the other
// fields given, kept where a load would keep them: the title alone goes
// to the ID3v2 tag), or with TagLib. Prints the ns per save.
int batch(const char *sub, const char *title, bool taglib)
{
    std::vector<std::string> files = listfiles(sub);
    if (files.empty())
        return 1;
    pendtitle();
    char line[900];
    snprintf(line, sizeof line, "title %s", title);
    setcommand(line, textutf8);
    double start = nanosecondsnow();
    for (const std::string &f : files) {
        if (taglib) {
            TagLib::MPEG::File file(f.c_str(), false);
            file.ID3v2Tag(true)->setTitle(title);
            file.ID3v1Tag(true)->setTitle(title);
            if (!file.save(TagLib::MPEG::File::ID3v1 | TagLib::MPEG::File::ID3v2,
                           TagLib::File::StripNone, TagLib::ID3v2::v3))
                abort();
            continue;
        }
        char data[900];
        snprintf(data, sizeof data, "save %s", f.c_str());
        setcommand(data, textutf8);
        if (strcmp(data, "S:DONE") != 0)
            abort();
    }
    printf("%.0f\n", (nanosecondsnow() - start) / files.size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && (!strcmp(argv[1], "--batch") || !strcmp(argv[1], "--taglibbatch"))) {
        dir = argv[2];
        return batch(argv[3], argv[4], !strcmp(argv[1], "--taglibbatch"));
    }
    if (argc == 5 && !strcmp(argv[1], "--loop"))
        return loop(argv[2], argv[3], atoi(argv[4]));
    if (argc == 4 && !strcmp(argv[1], "--tags")) {
        dir = argv[2];
        return measuretags(atoi(argv[3]));
    }
    if (argc == 4 && !strcmp(argv[1], "--formats")) {
        dir = argv[2];
        return measureformats(atoi(argv[3]));
    }
    if (argc == 4 && !strcmp(argv[1], "--save")) {
        dir = argv[2];
        return measuresave(atoi(argv[3]));
    }
    bool inrounds = argc == 4 && !strcmp(argv[1], "--rounds");
    if (inrounds) {
        argv++;
        argc--;
    }
    if (argc < 2) {
        fputs("usage: taviskbench DIR [benchmark flags] | --rounds DIR PASSES | --loop "
              "read|write|append FILE N\n",
              stderr);
        return 2;
    }
    dir = argv[1];
    tagged = listfiles("tagged");
    latin = listfiles("latin");
    retagged = listfiles("retagged");
    relatin = listfiles("relatin");
    untagged = listfiles("untagged");
    if (tagged.empty() || latin.empty() || retagged.empty() || relatin.empty() ||
        untagged.empty()) {
        fprintf(stderr, "no files under %s: run tools/bench.sh\n", argv[1]);
        return 1;
    }
    if (inrounds)
        return measurerounds(atoi(argv[2]));
    argv[1] = argv[0];
    argc--;
    argv++;
    benchmark::RegisterBenchmark("settext/ascii/codepage", settextbench, textcodepage, false);
    benchmark::RegisterBenchmark("settext/ascii/utf8", settextbench, textutf8, false);
    benchmark::RegisterBenchmark("settext/latin/utf8", settextbench, textutf8, true);
    benchmark::RegisterBenchmark("readbysize/tavisk", readbysize)->DenseRange(0, 2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
