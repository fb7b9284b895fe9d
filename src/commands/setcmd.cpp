// setcmd.cpp - the set command and the pending tag
#include "setcmd.h"

#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "../files/save.h"
#include "../tag/reader.h"
#include "../tag/writer.h"
#include "failure.h"
#include "readcmd.h"
#include "savecmd.h"
#include "shown.h"

// What a keyword does: store a text field (of the block and the frames, or
// of the frames alone), the track, the disc or the genre; write
// the block (and the ID3v2 tag), load or remove it; forget the pending tag;
// say why.
enum keyword {
    keytext,
    keyframetext,
    keytrack,
    keydisc,
    keygenre,
    keyset,
    keysave,
    keyload,
    keyremove,
    keyclear,
    keywhy
};

// A comment that fills byte 125 makes other readers take the block for
// ID3v1.0 and lose the track, so one that does not fit whole is cut to 28;
// one of exactly 29 is kept, at that cost.
constexpr int commentcut = commentwidth - 2;

// The part of each keyword that must match; what follows it on the line
// may be anything up to the space ("titles", "settings"), and a shorter
// form ("art") is no keyword. Tried in this order: "albumartist" before
// "album", which it begins with. A field's entry names
// its given mark and, for a text, where it lies in the pending tag, its
// width (it holds one byte less) and the bytes a value that does not fit
// whole is cut to; and its field of the ID3v2 tag.
struct keyentry {
    const char *prefix;
    keyword key;
    unsigned given;
    size_t offset;
    int width;
    int cut;
    int field;
};
#define TEXTFIELD(name) offsetof(taginfo, name), name##width
static const keyentry keywords[] = {
    {"title", keytext, giventitle, TEXTFIELD(title), titlewidth - 1, fieldtitle},
    {"track", keytrack, giventrack, 0, 0, 0, fieldtrack},
    {"artis", keytext, givenartist, TEXTFIELD(artist), artistwidth - 1, fieldartist},
    {"albumartist", keyframetext, givenalbumartist, 0, 0, 0, fieldalbumartist},
    {"disc", keydisc, givendisc, 0, 0, 0, fielddisc},
    {"album", keytext, givenalbum, TEXTFIELD(album), albumwidth - 1, fieldalbum},
    {"year", keytext, givenyear, TEXTFIELD(year), yearwidth - 1, fieldyear},
    {"genre", keygenre, givengenre, 0, 0, 0, fieldgenre},
    {"comment", keytext, givencomment, TEXTFIELD(comment), commentcut, fieldcomment},
    {"save", keysave, 0, 0, 0, 0, -1},
    {"set", keyset, 0, 0, 0, 0, -1},
    {"load", keyload, 0, 0, 0, 0, -1},
    {"remove", keyremove, 0, 0, 0, 0, -1},
    {"clear", keyclear, 0, 0, 0, 0, -1},
    {"why", keywhy, 0, 0, 0, 0, -1},
};
#undef TEXTFIELD

// The widest field's reply, shown as UTF-8, fits the room storefield gives it.
static_assert(titlewidth >= artistwidth && titlewidth >= albumwidth && titlewidth >= yearwidth &&
                  titlewidth >= commentwidth,
              "the title is the widest text field");

// Compares at most n bytes of text and key as unsigned values, stopping
// after a zero byte both hold at the same place. Returns 0 if no pair
// differs, else the first differing byte of text minus that of key.
static int keycmp(const char *text, const char *key, int n)
{
    for (int i = 0; i < n; i++) {
        unsigned char a = static_cast<unsigned char>(text[i]);
        unsigned char b = static_cast<unsigned char>(key[i]);
        if (a != b)
            return a - b;
        if (a == 0)
            break;
    }
    return 0;
}

int32_t getnum(const char *text)
{
    bool negative = *text == '-';
    if (negative)
        text++;
    // unsigned arithmetic wraps by definition, keeping the low eight bits
    // equal to the written number modulo 256
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++)
        value = value * 10 + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Returns the entry whose prefix begins line, or NULL.
static const keyentry *findkeyword(const char *line)
{
    for (const auto &k : keywords)
        if (keycmp(line, k.prefix, static_cast<int>(strlen(k.prefix))) == 0)
            return &k;
    return NULL;
}

// Returns the argument: the text after the first space and any spaces that
// follow it, or NULL if there is none or only spaces.
static char *findargument(char *data)
{
    char *space = strchr(data, ' ');
    if (!space)
        return NULL;
    while (*space == ' ')
        space++;
    return *space ? space : NULL;
}

// The code the block holds for a genre value: a number (its low eight
// bits), the code form "(N)" of an ID3v2 frame, or a name of the table.
// Any other text is a genre of its own, which the ID3v2 frame takes whole
// and the block cannot hold: *freetext is then set and nogenre returned.
// *bycode says the value was a number or a code form rather than a name.
static unsigned char genreof(const char *value, bool *freetext, bool *bycode)
{
    *freetext = false;
    *bycode = true;
    const char *digits = *value == '-' ? value + 1 : value;
    if (*digits >= '0' && *digits <= '9')
        return static_cast<unsigned char>(getnum(value));
    if (value[0] == '(' && value[1] >= '0' && value[1] <= '9') {
        const char *end = value + 1;
        while (*end >= '0' && *end <= '9' && end - value < 5)
            end++;
        if (*end == ')') // what follows the code is its name, as "(8)Jazz"
            return static_cast<unsigned char>(getnum(value + 1));
    }
    *bycode = false;
    int code = genrecode(value);
    if (code >= 0)
        return static_cast<unsigned char>(code);
    *freetext = true;
    return nogenre;
}

static void reply(char *data, const char *text)
{
    strcpy(data, text);
}

static void fail(char *data, const char *text, failure f, unsigned fields = 0)
{
    notefailure(f, fields);
    reply(data, text);
}

// The fields whose changes take the lock: the module's.
static bool shared(const pendingfields &p)
{
    return &p == &modulepending;
}

static void lockif(const pendingfields &p)
{
    if (shared(p))
        lockpending();
}

static void unlockif(const pendingfields &p)
{
    if (shared(p))
        unlockpending();
}

// The tag is taken whole under the lock and written from that copy, so a
// field command on another thread lands before or after it, never inside.
static void writepending(char *data, const pathname &path, const pendingfields &p)
{
    lockif(p);
    taginfo tag = p.tag;
    unsigned given = p.given, kept = p.kept;
    unlockif(p);
    // the block's genre 0 is no genre to set, unless the file's block had it
    if (tag.genre == 0 && !(kept & givengenre))
        given &= ~givengenre;
    if ((given & givenforset) != givenforset) {
        fail(data, "E:ITEMS_NOT_SET", failnotgiven, givenforset & ~given);
        return;
    }
    saveoutcome done = saveblock(path, tag, !(given & givenalbum));
    if (done.result == saveformat)
        notefailure(failformat);
    else if (done.result != savedone)
        notewritefailure(done.write, false);
    reply(data, done.result == savedone ? "S:DONE" : "E:FAILURE");
}

// Stores value in the text field k names at field, as a field command does:
// whole where it fits, else cut to the entry's cut; "" empties it.
static void storevalue(const keyentry &k, char *field, const char *value, textmode mode)
{
    int capacity = k.width - 1;
    if (!*value)
        memset(field, 0, k.width);
    else if (!storetext(field, k.width, capacity, value, mode) && k.cut != capacity)
        storetext(field, k.width, k.cut, value, mode);
}

// The block's fields from what players show of a file with an ID3v2 tag
// and no block: each stored as its field command stores it; the reply is
// the first seven fields of the tags command.
static bool tagfromframes(const char *arg, taginfo &tag, char *data, textmode mode)
{
    // a shown file is 10 KB: the heap, not a client thread's stack
    shownfile *s = static_cast<shownfile *>(malloc(sizeof(shownfile)));
    if (!s) {
        notefailure(failnomemory);
        return false;
    }
    if (!readshown(pathof(arg, mode), mode, *s)) {
        free(s);
        return false;
    }
    memset(&tag, 0, sizeof tag);
    for (const keyentry &k : keywords) {
        if (k.key != keytext || s->fields[k.field].from == shownnone)
            continue;
        const shownfield &f = s->fields[k.field];
        char value[shownroom + 1];
        memcpy(value, f.text, f.length);
        value[f.length] = 0;
        storevalue(k, reinterpret_cast<char *>(&tag) + k.offset, value, mode);
    }
    const shownfield &track = s->fields[fieldtrack], &genre = s->fields[fieldgenre];
    int digits, count, rest;
    long number = trackof(track.text, track.length, &digits, &count, &rest);
    tag.track = track.from == shownnone ? 0 : static_cast<unsigned char>(number);
    char name[shownroom + 1];
    memcpy(name, genre.text, genre.length);
    name[genre.length] = 0;
    bool freetext, bycode;
    tag.genre =
        genre.from == shownnone || genre.length == 0 ? nogenre : genreof(name, &freetext, &bycode);
    char *end = putshown(*s, 0, classicfieldcount, data, mode);
    end[-1] = 0; // the comment's separator ends the reply
    free(s);
    return true;
}

// The file's block becomes the pending tag, every byte of it: a set that
// follows writes the same 128 bytes back, and a save leaves the frames.
static void loadpending(char *data, const char *arg, textmode mode, pendingfields &p)
{
    taginfo tag;
    tagstatus status = readtag(pathof(arg, mode), tag);
    if (status == tagabsent) {
        // the tags command notes why it found nothing
        if (!tagfromframes(arg, tag, data, mode)) {
            reply(data, "E:NO_TAG");
            return;
        }
    } else if (status != tagfound) {
        notereadfailure(status);
        reply(data, "E:NO_TAG");
        return;
    } else {
        replytag(tag, data, mode);
    }
    lockif(p);
    p.tag = tag;
    p.given = givenall;
    p.kept = givenall;
    unlockif(p);
}

// Forgets the pending tag: every field empty, none given, none kept, as
// when the module is loaded, so that an edit of one file starts from
// nothing another left.
static void clearpending(char *data, pendingfields &p)
{
    lockif(p);
    memset(&p.tag, 0, sizeof p.tag);
    p.given = 0;
    p.kept = 0;
    for (fulltext &f : p.full)
        f.length = 0;
    unlockif(p);
    strcpy(data, "S:DONE");
}

static void takeblockoff(char *data, const pathname &path)
{
    saveoutcome done = removeblock(path);
    if (done.result == savedone) {
        reply(data, "S:DONE");
        return;
    }
    if (done.result == saveformat)
        notefailure(failformat);
    else
        notewritefailure(done.write, true);
    reply(data, done.write == writenoblock ? "E:NO_TAG" : "E:FAILURE");
}

// Puts text in data as a read shows it: the byte 0x01 as a space.
static void replyshown(char *data, const char *text)
{
    for (; *text; text++)
        *data++ = *text == 0x01 ? ' ' : *text;
    *data = 0;
}

// Keeps the whole value of the field k names for the ID3v2 tag: text as
// UTF-8, "" for none.
static void keepfull(const keyentry &k, const char *value, textmode mode, pendingfields &p)
{
    fulltext &full = p.full[k.field];
    full.length = textasutf8(value, mode, full.text, fulltextmax);
    p.kept &= ~k.given;
}

// Keeps arg whole for the frames alone and replies with what a tags read
// shows of it: the frame holds the text as given, and a read shows its
// first limit bytes, from the UTF-8 kept to a client that speaks it, as
// sent to one that does not.
static void replyframetext(const keyentry &k, const char *arg, char *data, textmode mode, int limit,
                           pendingfields &p)
{
    keepfull(k, arg, mode, p);
    const fulltext &full = p.full[k.field];
    const char *text = mode == textutf8 ? full.text : arg;
    int length = mode == textutf8 ? full.length : static_cast<int>(strlen(arg));
    char shown[tagstextmax + 1];
    int n = cuttext(text, length, limit, mode);
    // controls as the tags command shows them: spaces
    for (int i = 0; i < n; i++)
        shown[i] = static_cast<unsigned char>(text[i]) < 0x20 || text[i] == 0x7F ? ' ' : text[i];
    shown[n] = 0;
    reply(data, n > 0 ? shown : emptyvalue);
}

// Keeps a disc's number, and its total where one follows ("1/2"), as the
// frame will hold them; replies with them, or "0" (no disc given) where
// the value begins with no number above 0.
static void storedisc(const keyentry &k, const char *arg, char *data, pendingfields &p)
{
    const char *at = arg;
    while (*at == '0')
        at++;
    char value[24];
    int n = 0;
    while (*at >= '0' && *at <= '9' && n < 9)
        value[n++] = *at++;
    if (n == 0) {
        keepfull(k, "", textutf8, p);
        p.given &= ~k.given;
        reply(data, "0");
        return;
    }
    if (*at == '/' && at[1] >= '1' && at[1] <= '9') {
        value[n++] = '/';
        for (at++; *at >= '0' && *at <= '9' && n < 19; at++)
            value[n++] = *at;
    }
    value[n] = 0;
    keepfull(k, value, textutf8, p);
    p.given |= k.given;
    reply(data, value);
}

// Stores arg in the field k names and replies as a read will show it; the
// caller holds the lock.
static void storefield(const keyentry &k, const char *arg, char *data, textmode mode,
                       pendingfields &p)
{
    char *pending = reinterpret_cast<char *>(&p.tag);
    bool empty = strcmp(arg, emptyvalue) == 0;
    if (k.key == keytext) {
        keepfull(k, empty ? "" : arg, mode, p);
        char *field = pending + k.offset;
        storevalue(k, field, empty ? "" : arg, mode);
        p.given |= k.given;
        char shown[showsize(titlewidth)];
        replyshown(data, field[0] ? showtext(field, shown, mode) : emptyvalue);
        return;
    }
    if (k.key == keyframetext || k.key == keydisc) {
        if (empty) {
            keepfull(k, "", textutf8, p);
            p.given |= k.given;
            reply(data, emptyvalue);
        } else if (k.key == keydisc) {
            storedisc(k, arg, data, p);
        } else {
            p.given |= k.given;
            replyframetext(k, arg, data, mode, tagstextmax, p);
        }
        return;
    }
    unsigned char value;
    if (k.key == keytrack) {
        value = empty ? 0 : static_cast<unsigned char>(getnum(arg));
        p.tag.track = value;
        char number[4];
        sprintf(number, "%d", value);
        keepfull(k, value ? number : "", textutf8, p);
        reply(data, empty ? emptyvalue : number);
    } else {
        bool freetext = false, bycode = false;
        value = empty ? nogenre : genreof(arg, &freetext, &bycode);
        p.tag.genre = value;
        p.given |= k.given;
        // code 0 (0, 256, "(0)") names Blues but sets no genre: a block's 0 is
        // what a tag without one holds; the name Blues is a genre to save
        if (bycode && value == 0) {
            keepfull(k, "", textutf8, p);
            p.given &= ~k.given;
            reply(data, genrename(0));
            return;
        }
        if (freetext) {
            replyframetext(k, arg, data, mode, tagsgenremax, p);
            return;
        }
        // a code with no name of its own has nothing for the frame to say
        const char *name = genrename(value);
        keepfull(k, strcmp(name, genrename(nogenre)) == 0 ? "" : name, textutf8, p);
        reply(data, name);
        return;
    }
    // 0 is what an unset track holds: such a track is not given
    if (empty || value != 0)
        p.given |= k.given;
    else
        p.given &= ~k.given;
}

setline setlinekind(const char *line)
{
    const keyentry *k = findkeyword(line);
    if (!k)
        return lineunknown;
    if (k->field >= 0)
        return linefield;
    return k->key == keyclear ? lineclear : lineother;
}

void setcommand(char *data, textmode mode)
{
    setcommandon(data, mode, modulepending);
}

void setcommandon(char *data, textmode mode, pendingfields &p)
{
    const keyentry *k = findkeyword(data);
    if (k && k->key == keywhy) {
        whyreply(data);
        return;
    }
    notefailure(failnone); // a success leaves no failure for why to tell
    if (k && k->key == keyclear) {
        clearpending(data, p);
        return;
    }
    char *arg = findargument(data);
    if (!arg) {
        fail(data, "E:NO_ARGS", failnoargs);
        return;
    }
    // the argument lies inside data, so every reply is taken from the
    // stored field or a local, never copied from arg over data
    if (!k)
        return;
    switch (k->key) {
    case keyset:
        writepending(data, pathof(arg, mode), p);
        break;
    case keysave:
        savepending(data, pathof(arg, mode), shared(p) ? NULL : &p);
        break;
    case keyload:
        loadpending(data, arg, mode, p);
        break;
    case keyremove:
        takeblockoff(data, pathof(arg, mode));
        break;
    default:
        lockif(p);
        storefield(*k, arg, data, mode, p);
        unlockif(p);
        break;
    }
}
