// audiobench.cpp - what a length costs: mp3info's reading beside a bare read of the same
// bytes and TagLib's accurate reading, interleaved in one process
//
//   audiobench ROUNDS FILE...
//
// Each round measures every contender once per file, in turn, each call the median of
// five, and prints one line per file and contender: "FILE CONTENDER MICROSECONDS".
// The bare read opens the file, reads every byte in 64 KiB pieces and closes it: the
// I/O a walk over the frames cannot do without. The page cache holds the files, so the
// figures are of the work, not of the disk.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include <taglib/mpegfile.h>

#include "commands/infocmd.h"

static double microseconds(const std::function<void()> &f)
{
    double times[5];
    for (double &t : times) {
        auto start = std::chrono::steady_clock::now();
        f();
        t = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count();
    }
    std::sort(times, times + 5);
    return times[2];
}

static void bareread(const char *path)
{
    static char buf[64 * 1024];
    int fd = open(path, O_RDONLY);
    while (read(fd, buf, sizeof buf) > 0) {
    }
    close(fd);
}

static void tavisk(const char *path)
{
    static char data[900];
    snprintf(data, sizeof data, "%s", path);
    infocommand(data, textutf8);
}

static void taglib(const char *path)
{
    TagLib::MPEG::File file(path, true, TagLib::AudioProperties::Accurate);
    if (file.audioProperties())
        (void)file.audioProperties()->lengthInMilliseconds();
}

int main(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    int rounds = atoi(argv[1]);
    for (int r = 0; r < rounds; r++)
        for (int i = 2; i < argc; i++) {
            const char *p = argv[i];
            printf("%s bare %.1f\n", p, microseconds([p] { bareread(p); }));
            printf("%s tavisk %.1f\n", p, microseconds([p] { tavisk(p); }));
            printf("%s taglib %.1f\n", p, microseconds([p] { taglib(p); }));
        }
    return 0;
}
