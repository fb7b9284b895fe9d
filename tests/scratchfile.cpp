// scratchfile.cpp - the test files and tag bytes shared by the tests
#include "scratchfile.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

// Makes the files, folders and tag bytes the tests work on, and runs code in a child process. A
// scratchfile or scratchfolder creates its entry on construction and removes it on destruction,
// with the process id in the name so that test processes running side by side do not collide. The
// tests put audio, block or blockof bytes into a file, run a command on it and compare what
// bytes() reads back. block lays its fields out by itself, while blockof goes through buildtag.
scratchfile::scratchfile(const std::string &bytes, const char *file)
    : name(testing::TempDir() + std::to_string(getpid()) + "-" + file)
{
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

scratchfile::~scratchfile()
{
    chmod(name.c_str(), 0644);
    remove(name.c_str());
}

std::string scratchfile::bytes() const
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    // An empty file sets failbit on the string stream, yet str() still gives an empty string, so
    // empty and missing files both read as "".
    all << in.rdbuf();
    return all.str();
}

void scratchfile::setreadonly()
{
    chmod(name.c_str(), 0444);
}

scratchfolder::scratchfolder(const char *folder)
    : name(testing::TempDir() + std::to_string(getpid()) + "-" + folder)
{
    mkdir(name.c_str(), 0755);
}

scratchfolder::~scratchfolder()
{
    chmod(name.c_str(), 0755);
    // newfiles has closed the directory and returned a finished list, so deleting here disturbs no
    // open scan. rmdir takes only an empty folder, so a scratchfile inside must be destroyed
    // first, that is, declared after the folder.
    for (const std::string &n : newfiles())
        remove((name + "/" + n).c_str());
    rmdir(name.c_str());
}

std::vector<std::string> scratchfolder::newfiles() const
{
    std::vector<std::string> found;
    DIR *d = opendir(name.c_str());
    // A folder that cannot be opened gives a null d, and the loop then ends at once with an empty
    // list.
    for (dirent *e = d ? readdir(d) : NULL; e; e = readdir(d))
        if (strncmp(e->d_name, ".tavisk-", 8) == 0)
            found.push_back(e->d_name);
    if (d)
        closedir(d);
    return found;
}

std::string audio(size_t n)
{
    std::string bytes(n, 0);
    // Bytes run 0xFF, 0xFA, 0xF9, 0xF8, 0xFF and so on, none below 0xF5, so "TAG" cannot turn up
    // in them.
    for (size_t i = 0; i < n; i++)
        bytes[i] = static_cast<char>(i % 4 == 0 ? 0xFF : 0xFB - i % 7);
    return bytes;
}

static void putfield(std::string &out, size_t at, size_t width, const char *text, char pad)
{
    // Text as long as the field or longer fills it with no closing zero, and the excess is
    // dropped.
    size_t len = strlen(text);
    for (size_t i = 0; i < width; i++)
        out[at + i] = i < len ? text[i] : pad;
}

std::string block(const char *title, const char *artist, const char *album, const char *year,
                  const char *comment, int track, int genre, char pad, const char *marker)
{
    // the layout taken from the product's header; the fields put byte by byte, not by
    // buildtag, so that a pad or a marker the product never writes can be made
    std::string out(tagsize, 0);
    // Copies a fixed number of bytes, so marker must hold at least that many.
    memcpy(&out[0], marker, sizeof tagblock::marker);
    putfield(out, offsetof(tagblock, title), sizeof tagblock::title, title, pad);
    putfield(out, offsetof(tagblock, artist), sizeof tagblock::artist, artist, pad);
    putfield(out, offsetof(tagblock, album), sizeof tagblock::album, album, pad);
    putfield(out, offsetof(tagblock, year), sizeof tagblock::year, year, pad);
    putfield(out, offsetof(tagblock, comment), sizeof tagblock::comment, comment, pad);
    out[offsetof(tagblock, track)] = static_cast<char>(track);
    out[offsetof(tagblock, genre)] = static_cast<char>(genre);
    return out;
}

std::string blockof(const taginfo &tag)
{
    tagblock b;
    buildtag(tag, b);
    return std::string(reinterpret_cast<const char *>(&b), sizeof b);
}

taginfo makerecord(const char *title, const char *artist, const char *album, const char *year,
                   const char *comment, int track, int genre)
{
    taginfo tag;
    memset(&tag, 0, sizeof tag);
    // Copying one less than the width keeps the last zero from the memset, so long text is cut and
    // still terminated.
    strncpy(tag.title, title, titlewidth - 1);
    strncpy(tag.artist, artist, artistwidth - 1);
    strncpy(tag.album, album, albumwidth - 1);
    strncpy(tag.year, year, yearwidth - 1);
    strncpy(tag.comment, comment, commentwidth - 1);
    tag.track = static_cast<unsigned char>(track);
    tag.genre = static_cast<unsigned char>(genre);
    return tag;
}

int inchild(const std::function<int()> &fn, bool unprivileged, long long sizelimit)
{
    pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process may no longer change it.
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(250);
        if (sizelimit >= 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {static_cast<rlim_t>(sizelimit), static_cast<rlim_t>(sizelimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(251);
        }
        // _exit skips the atexit handlers and buffered output inherited from the parent. Only the
        // low eight bits of the result get through.
        _exit(fn());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
