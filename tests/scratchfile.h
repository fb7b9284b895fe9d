// scratchfile.h - files made byte by byte for a test, deleted afterwards
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tag/taginfo.h"

// A file under the test temp dir holding the given bytes; removed (with its
// write permission restored) when the object goes.
class scratchfile
{
  public:
    explicit scratchfile(const std::string &bytes, const char *name = "scratch.mp3");
    ~scratchfile();
    scratchfile(const scratchfile &) = delete;
    scratchfile &operator=(const scratchfile &) = delete;

    const char *path() const { return name.c_str(); }
    std::string bytes() const; // the whole file as it is now
    void setreadonly();

  private:
    std::string name;
};

// A folder of this test process's own under the test temp dir, for files
// named "name/..." by scratchfile; removed when the object goes, with any
// file of a writer's own left in it.
class scratchfolder
{
  public:
    explicit scratchfolder(const char *name);
    ~scratchfolder();
    scratchfolder(const scratchfolder &) = delete;
    scratchfolder &operator=(const scratchfolder &) = delete;

    const char *path() const { return name.c_str(); }
    std::vector<std::string> newfiles() const; // the names beginning ".tavisk-"

  private:
    std::string name;
};

// n bytes of something that is no tag: a frame-sync-like pattern.
std::string audio(size_t n);

// The 128 bytes of a block with the given fields, padded with pad.
std::string block(const char *title, const char *artist = "", const char *album = "",
                  const char *year = "", const char *comment = "", int track = 0, int genre = 0,
                  char pad = 0, const char *marker = "TAG");

// The 128 bytes buildtag makes of tag.
std::string blockof(const taginfo &tag);

// A record with every byte zero and then the given fields.
taginfo makerecord(const char *title, const char *artist, const char *album, const char *year,
                   const char *comment, int track, int genre);

// Runs fn in a child process and returns its result (0 to 255), or -1 if
// the child did not exit normally. With unprivileged, a child running as
// root drops to user nobody first, so file permissions bind it too; a
// sizelimit of 0 or more caps the files it may write (RLIMIT_FSIZE, with
// SIGXFSZ ignored so that the write itself reports the failure).
int inchild(const std::function<int()> &fn, bool unprivileged, long long sizelimit = -1);
