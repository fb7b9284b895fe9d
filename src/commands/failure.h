// failure.h - why the last "E:" reply of a thread was given, in one short sentence
#pragma once

#include "../platform/fileio.h"
#include "../tag/reader.h"
#include "../tag/writer.h"

// The reasons, each with one sentence of its own (see failure.cpp). The
// numbers are kept per thread; 0 is "no error".
enum failure {
    failnone,
    failmissing,
    failfolder,
    faildevice,
    failreadonly,
    failheld,
    failunopened,
    failunread,
    failmoved,
    failwrite,
    failleftpart,
    failclose,
    failcloseremove,
    failnotag,
    failnoargs,
    failnotgiven,
    failnotags,
    failv2old,
    failv2unknown,
    failv2unsynced,
    failv2packed,
    failv2footer,
    failv2checksum,
    failv2damaged,
    failv2large,
    failnomemory,
    failnonew,
    failunflushed,
    failchanged,
    failunswapped,
    failnoaudio,
    failfileunread,
    failnopicture,
    failpictureexists,
    failpicturefolder,
    failpicturewrite,
    failpicturename,
    failbadline,
    failnowrite,
    failnogenre,
    failbadyear,
    failreplaced,
    faillinked,
    failformat,
    failapedamaged
};

// This thread's last failure (failnone after a success).
failure lastfailure();

// Notes f as this thread's last failure; for failnotgiven, fields are the
// given marks of the fields still missing (see setcmd.h).
void notefailure(failure f, unsigned fields = 0);

// Notes why a read of the reader gave no tag (status is not tagfound).
void notereadfailure(tagstatus status);

// Notes why a write or removal failed (result is not writedone), from what
// the writer says and, where it could not open the file, the file layer.
void notewritefailure(writeresult result, bool removing);

// Notes why a new file (a picture's) could not be made, from what the file
// layer says: a name that is there (a file or a folder), a device's name, or
// a folder that is missing or refuses it.
void notecreatefailure();

// Writes over data this thread's last failure as its code word, a colon, a
// space and a sentence, at most 200 bytes in all; "none: no error" where it
// has had none, or where its last command succeeded. data must hold 201
// bytes.
void whyreply(char *data);
