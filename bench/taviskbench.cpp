// taviskbench.cpp - the read and set commands against the physical limit and TagLib
//
//   taviskbench DIR [benchmark flags]   DIR holds the files tools/bench.sh made:
//                                       tagged/*.mp3, latin/*.mp3 (tagged with
//                                       letters of code page 1252), retagged/*.mp3
//                                       and relatin/*.mp3 (copies of both for the
//                                       writes), untagged/*.mp3, size-*.mp3
//   taviskbench --loop read|write|append FILE N   only the command, N times (strace -c)
//
// The limit of a read is one open, one positioning, one 128-byte read and
// one close; a write through one handle adds a positioning and one write.
// The commands run as for a current client, which speaks UTF-8, unless a
// name says codepage. Each limit is measured twice, as two contenders (A/A),
// so that the noise of the run stands beside the ratios.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <taglib/id3v1tag.h>
#include <taglib/mpegfile.h>

#include "commands/readcmd.h"
#include "commands/setcmd.h"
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
bool barelyread(const char *path, tagblock &block)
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
bool barelywrite(const char *path, const tagblock &block, bool checked = false)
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

// The bare read over the files the command with latintext reads, so that
// each command is measured against the limit on the same files.
void readlimit(benchmark::State &state, bool latintext)
{
    const std::vector<std::string> &files = latintext ? latin : tagged;
    tagblock block;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(barelyread(files[i++ % files.size()].c_str(), block));
        benchmark::ClobberMemory();
    }
}

void readcommandbench(benchmark::State &state, textmode mode, bool latintext)
{
    const std::vector<std::string> &files = latintext ? latin : tagged;
    char data[900];
    size_t i = 0;
    for (auto _ : state) {
        strcpy(data, files[i++ % files.size()].c_str());
        readcommand(data, mode);
        benchmark::DoNotOptimize(data[0]);
    }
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

void taglibread(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state) {
        TagLib::MPEG::File file(tagged[i++ % tagged.size()].c_str(), false);
        TagLib::ID3v1::Tag *tag = file.ID3v1Tag(false);
        benchmark::DoNotOptimize(tag ? tag->title().size() : 0);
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

// Appending grows each untagged file; after a pass over all of them they
// are cut back, outside the timing.
template <typename write> void appendpass(benchmark::State &state, write writeone)
{
    std::vector<off_t> sizes;
    for (const std::string &f : untagged) {
        struct stat st;
        stat(f.c_str(), &st);
        sizes.push_back(st.st_size);
    }
    size_t i = 0;
    for (auto _ : state) {
        if (i == untagged.size()) {
            state.PauseTiming();
            for (size_t k = 0; k < untagged.size(); k++)
                (void)!truncate(untagged[k].c_str(), sizes[k]);
            i = 0;
            state.ResumeTiming();
        }
        writeone(untagged[i++]);
    }
    for (size_t k = 0; k < untagged.size(); k++)
        (void)!truncate(untagged[k].c_str(), sizes[k]);
}

textmode setmode = textutf8;

void setcommandon(const std::string &path)
{
    char data[900] = "set ";
    strcpy(data + 4, path.c_str());
    setcommand(data, setmode);
    if (strcmp(data, "S:DONE") != 0)
        abort();
}

tagblock pendingblock()
{
    tagblock block;
    buildtag(pendingtag, block);
    return block;
}

void writelimitreplace(benchmark::State &state, bool checked)
{
    fillpending();
    tagblock block = pendingblock();
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            barelywrite(retagged[i++ % retagged.size()].c_str(), block, checked));
}

// Latin text is written over copies of the latin files, which hold that
// very tag.
void setreplace(benchmark::State &state, textmode mode, bool latintext)
{
    fillpending(latintext);
    setmode = mode;
    const std::vector<std::string> &files = latintext ? relatin : retagged;
    size_t i = 0;
    for (auto _ : state)
        setcommandon(files[i++ % files.size()]);
}

void taglibsave(benchmark::State &state)
{
    size_t i = 0;
    for (auto _ : state) {
        TagLib::MPEG::File file(retagged[i++ % retagged.size()].c_str(), false);
        TagLib::ID3v1::Tag *tag = file.ID3v1Tag(true);
        tag->setTitle("Benchmark");
        tag->setArtist("tavisk");
        tag->setYear(2026);
        tag->setComment("measured");
        tag->setTrack(1);
        tag->setGenreNumber(17);
        benchmark::DoNotOptimize(file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripNone));
    }
}

void writelimitappend(benchmark::State &state, bool checked)
{
    fillpending();
    tagblock block = pendingblock();
    appendpass(state, [&](const std::string &f) { barelywrite(f.c_str(), block, checked); });
}

void setappend(benchmark::State &state, textmode mode, bool latintext)
{
    fillpending(latintext);
    setmode = mode;
    appendpass(state, setcommandon);
}

// Runs only the command, for counting its system calls. "append" cuts the
// file back with truncate() before each write, which the count leaves out.
int loop(const char *what, const char *path, int n)
{
    char data[900];
    fillpending();
    struct stat st;
    if (stat(path, &st) != 0)
        return 1;
    for (int i = 0; i < n; i++) {
        if (!strcmp(what, "read")) {
            strcpy(data, path);
            readcommand(data, textutf8);
        } else {
            if (!strcmp(what, "append") && truncate(path, st.st_size) != 0)
                return 1;
            setcommandon(path);
        }
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && !strcmp(argv[1], "--loop"))
        return loop(argv[2], argv[3], atoi(argv[4]));
    if (argc < 2) {
        fputs("usage: taviskbench DIR [benchmark flags] | --loop read|write|append FILE N\n",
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
    argv[1] = argv[0];
    argc--;
    argv++;
    benchmark::RegisterBenchmark("read/limit", readlimit, false);
    benchmark::RegisterBenchmark("read/limit/again", readlimit, false);
    benchmark::RegisterBenchmark("read/limit/latin", readlimit, true);
    benchmark::RegisterBenchmark("read/tavisk", readcommandbench, textutf8, false);
    benchmark::RegisterBenchmark("read/codepage", readcommandbench, textcodepage, false);
    benchmark::RegisterBenchmark("read/latin", readcommandbench, textutf8, true);
    benchmark::RegisterBenchmark("read/latin/codepage", readcommandbench, textcodepage, true);
    benchmark::RegisterBenchmark("settext/ascii/codepage", settextbench, textcodepage, false);
    benchmark::RegisterBenchmark("settext/ascii/utf8", settextbench, textutf8, false);
    benchmark::RegisterBenchmark("settext/latin/utf8", settextbench, textutf8, true);
    benchmark::RegisterBenchmark("read/taglib", taglibread);
    benchmark::RegisterBenchmark("readbysize/tavisk", readbysize)->DenseRange(0, 2);
    benchmark::RegisterBenchmark("replace/limit", writelimitreplace, false);
    benchmark::RegisterBenchmark("replace/limit/again", writelimitreplace, false);
    benchmark::RegisterBenchmark("replace/limit/checked", writelimitreplace, true);
    benchmark::RegisterBenchmark("replace/tavisk", setreplace, textutf8, false);
    benchmark::RegisterBenchmark("replace/codepage", setreplace, textcodepage, false);
    benchmark::RegisterBenchmark("replace/latin", setreplace, textutf8, true);
    benchmark::RegisterBenchmark("replace/taglib", taglibsave);
    benchmark::RegisterBenchmark("append/limit", writelimitappend, false);
    benchmark::RegisterBenchmark("append/limit/again", writelimitappend, false);
    benchmark::RegisterBenchmark("append/limit/checked", writelimitappend, true);
    benchmark::RegisterBenchmark("append/tavisk", setappend, textutf8, false);
    benchmark::RegisterBenchmark("append/codepage", setappend, textcodepage, false);
    benchmark::RegisterBenchmark("append/latin", setappend, textutf8, true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
