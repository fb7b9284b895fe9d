// failure.cpp - the sentences of why, and the reason each thread last failed for
#include "failure.h"

#include <string.h>

#include "../platform/threadslot.h"

// One sentence for each reason, in the order of enum failure, after its
// code word: what a script tests ($gettok(reply,1,58)) to act on the
// failure without comparing English text, stable as long as tavisk is; the
// words after it are for people.
static const char *const sentences[] = {
    "none: no error",
    "missing: the file does not exist",
    "folder: the path is a folder",
    "device: the path is a device",
    "readonly: the file is read-only",
    "held: another program holds the file",
    "unopened: the file cannot be opened",
    "disk: the end of the file could not be read",
    "changed: the file changed size while tavisk looked at it",
    "disk: the disk refused the write",
    "leftpart: the disk refused the write and its undo; part of the new tag is in the file",
    "disk: closing the file failed; the new tag may be in it",
    "disk: closing the file failed; the tag may be gone from it",
    "noblock: the file has no ID3v1 tag",
    "noargs: no value after the keyword",
    "notgiven: not given yet: ",
    "notag: the file has no ID3v1 or ID3v2 tag",
    "v2refused: the ID3v2 tag is of version 2.2, which tavisk does not rewrite; set still writes "
    "the ID3v1 block",
    "v2refused: the ID3v2 tag has a version or a flag that tavisk does not know; set still "
    "writes the ID3v1 block",
    "v2refused: the ID3v2 tag is unsynchronised, a form tavisk does not rewrite; set still "
    "writes the ID3v1 block",
    "v2refused: a frame to change is compressed, encrypted or grouped; set still writes the "
    "ID3v1 block",
    "v2refused: the ID3v2 tag has a footer; set still writes the ID3v1 block",
    "v2refused: the ID3v2 tag holds a checksum of its frames; set still writes the ID3v1 block",
    "v2refused: the ID3v2 tag is damaged; set still writes the ID3v1 block",
    "v2refused: the ID3v2 tag is larger than 64 MiB; set still writes the ID3v1 block",
    "memory: not enough memory",
    "nocopy: tavisk writes a copy of the file beside it, and the file's folder refuses it",
    "disk: the new file could not be written to the disk",
    "changed: the file changed while tavisk copied it",
    "inuse: another program keeps the file from being replaced (a player playing it?); stop "
    "the song or close the program, then try again, or use set",
    "noaudio: the file holds no MPEG audio frames",
    "disk: the file could not be read",
    "nopicture: the file's ID3v2 tag holds no picture",
    "exists: a file of the picture's name is there already; tavisk never writes over one",
    "picfolder: the picture's folder does not exist or refuses a new file",
    "disk: the picture could not be written to the disk; nothing of it is left",
    "picname: no name for the picture after the byte 0x01, or one of more than 700 bytes",
    "badline: a line of the edit is no field command or clear; nothing was written",
    "nowrite: the edit does not end in save or set; nothing was written",
    "nogenre: the file has no ID3v2 tag, and its ID3v1 block holds only the genres of the "
    "table; give one of them",
    "badyear: the ID3v2 tag holds a year as four digits, or a date such as 2004-05-12",
    "replaced: another program saved a new file under the name while tavisk copied it; "
    "nothing was written, read the file again",
    "links: the file has other names (hard links), which a copy would part; tavisk writes "
    "it only where the change fits in its tag",
    "format: the file is FLAC, Ogg, MP4, WMA, WAV or AIFF, whose tags tavisk shows but does not "
    "write; nothing was written",
    "apedamaged: the file's APEv2 tag is damaged, and a save would show players something "
    "else than it wrote; nothing was written",
};
static_assert(sizeof sentences / sizeof sentences[0] == failapedamaged + 1, "a sentence each");

// The fields named after "not given yet: ", in the bit order of the given
// marks (setcmd.h): title, artist, album, year, comment, track, genre.
static const char *const fieldnames[] = {"title",   "artist", "album", "year",
                                         "comment", "track",  "genre"};

// The slot holds the reason in its low byte and the missing fields above it.
constexpr int fieldshift = 8;

void notefailure(failure f, unsigned fields)
{
    setthreadslot(static_cast<unsigned>(f) | fields << fieldshift);
}

static failure openfailure()
{
    switch (rawlasterror()) {
    case rawmissing:
        return failmissing;
    case rawfolder:
        return failfolder;
    case rawdevice:
        return faildevice;
    case rawreadonly:
        return failreadonly;
    case rawheld:
        return failheld;
    default:
        return failunopened;
    }
}

void notereadfailure(tagstatus status)
{
    if (status == tagunopened) {
        failure f = openfailure();
        // a file that cannot be opened for reading is no read-only file
        notefailure(f == failreadonly ? failunopened : f);
    } else {
        notefailure(status == tagunread ? failunread : failnotag);
    }
}

failure lastfailure()
{
    unsigned f = threadslot() & ((1u << fieldshift) - 1);
    return f < sizeof sentences / sizeof sentences[0] ? static_cast<failure>(f) : failnone;
}

void notecreatefailure()
{
    switch (rawlasterror()) {
    case rawexists:
    case rawfolder:
        notefailure(failpictureexists);
        break;
    case rawdevice:
        notefailure(faildevice);
        break;
    default:
        notefailure(failpicturefolder);
        break;
    }
}

void notewritefailure(writeresult result, bool removing)
{
    switch (result) {
    case writeunopened:
        notefailure(openfailure());
        break;
    case writeunread:
        notefailure(failunread);
        break;
    case writemoved:
        notefailure(failmoved);
        break;
    case writeleftpart:
        notefailure(failleftpart);
        break;
    case writeunclosed:
        notefailure(removing ? failcloseremove : failclose);
        break;
    case writenoblock:
        notefailure(failnotag);
        break;
    default:
        notefailure(failwrite);
        break;
    }
}

void whyreply(char *data)
{
    unsigned value = threadslot();
    unsigned f = value & ((1u << fieldshift) - 1);
    if (f >= sizeof sentences / sizeof sentences[0])
        f = failnone;
    strcpy(data, sentences[f]);
    if (f != failnotgiven)
        return;
    const char *sep = "";
    for (unsigned i = 0; i < sizeof fieldnames / sizeof fieldnames[0]; i++) {
        if (value >> fieldshift & 1u << i) {
            strcat(data, sep);
            strcat(data, fieldnames[i]);
            sep = ", ";
        }
    }
}
