// rewritefuzz.cpp - the ID3v2 rewrite over any old tag and any changes: the result parses,
// shows each value put, has no frame of a field dropped, and keeps every other frame's bytes
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "fuzzfile.h"
#include "id3v2/reader.h"
#include "id3v2/writer.h"
#include "text/clienttext.h"

namespace
{

// The frames of a tag as the walk reads them, each whole, with its size in
// the version's own form (v2.4's plain sizes syncsafe, as a rewrite writes
// them); those a rewrite leaves out, of no content or of no ID, are not
// among them.
std::vector<std::string> framesof(const unsigned char *t, size_t n,
                                  std::vector<size_t> *offsets = NULL)
{
    std::vector<std::string> frames;
    v2shape s;
    if (!v2shapebytes(t, static_cast<int64_t>(n), &s))
        return frames;
    if (s.tagend > static_cast<int64_t>(n))
        s.tagend = static_cast<int64_t>(n);
    v2memory m = {t, s.tagend};
    for (int64_t at = s.framesat; at < s.tagend;) {
        v2frame f;
        if (v2stepat(s, t + at, at, {v2inmemory, &m}, &f) != v2stepframe)
            break;
        if (f.size > 0 && !f.idless) {
            std::string whole(reinterpret_cast<const char *>(t + at), f.header + f.size);
            if (s.plainsizes)
                for (int i = 0; i < 4; i++)
                    whole[4 + i] = static_cast<char>(f.size >> (7 * (3 - i)) & 0x7F);
            frames.push_back(whole);
            if (offsets)
                offsets->push_back(static_cast<size_t>(at));
        }
        at += f.header + f.size;
    }
    return frames;
}

// The version of the tag at hand, whose frame flags say what a frame's bytes are.
int major;

// True if the frame is a comment, whatever its description.
bool iscomment(const std::string &f)
{
    return f.compare(0, 4, "COMM") == 0 ||
           (major == 3 && f.compare(0, 4, std::string("COM\0", 4)) == 0);
}

// The field a frame belongs to, as the writer's contract names them, or -1. A comment
// whose bytes are compressed, encrypted, grouped or unsynchronised has no description
// that can be read, and so is no comment of the user's.
// An ID of v2.2 and a zero byte in v2.3 (iTunes 12.1) stands for the v2.3 frame.
int fieldof(const std::string &f)
{
    static const char *const ids[] = {"TIT2", "TPE1", "TALB", "TCON", "TRCK",
                                      "TYER", "COMM", "TPE2", "TPOS"};
    static const char *const oldids[] = {"TT2", "TP1", "TAL", "TCO", "TRK",
                                         "TYE", "COM", "TP2", "TPA"};
    bool old = major == 3 && f[3] == 0;
    unsigned flags = static_cast<unsigned char>(f[8]) << 8 | static_cast<unsigned char>(f[9]);
    if (iscomment(f) && (flags & (major == 4 ? 0x004E : 0x00E0)))
        return -1;
    if (f.compare(0, 4, "TDRC") == 0)
        return fieldyear;
    for (int k = 0; k < fieldcount; k++) {
        if (old ? f.compare(0, 3, oldids[k]) != 0 : f.compare(0, 4, ids[k]) != 0)
            continue;
        if (k != fieldcomment)
            return k;
        // a comment's description must be empty; its bytes as it was written
        const std::string c = f.substr(10);
        if (c.size() < 5)
            return -1;
        size_t at = 4;
        if (c[0] == 1 || c[0] == 2) {
            if (c.size() >= at + 2 && ((c[at] == '\xff' && c[at + 1] == '\xfe') ||
                                       (c[at] == '\xfe' && c[at + 1] == '\xff')))
                at += 2;
            return c.size() >= at + 2 && c[at] == 0 && c[at + 1] == 0 ? k : -1;
        }
        return c[at] == 0 ? k : -1;
    }
    return -1;
}

// The frames no change touches: those of kept fields, and of no field.
std::vector<std::string> untouched(const std::vector<std::string> &frames,
                                   const fieldchange *changes)
{
    std::vector<std::string> out;
    for (const std::string &f : frames) {
        int k = fieldof(f);
        if (k < 0 || changes[k].action == fieldkeep)
            out.push_back(f);
    }
    return out;
}

// A frame's text as UTF-8, from its encoding byte on (a comment's after
// its language and empty description).
std::string textof(const std::string &content, int k)
{
    size_t at = 1;
    unsigned char encoding = content[0];
    if (k == fieldcomment)
        at = encoding == 1 ? 8 : 5;
    std::string out;
    if (encoding == 3)
        return content.substr(at);
    if (encoding == 0) {
        for (size_t i = at; i < content.size(); i++) {
            unsigned char u8[4];
            out.append(reinterpret_cast<char *>(u8),
                       utf8put(static_cast<unsigned char>(content[i]), u8));
        }
        return out;
    }
    at += 2; // its byte order mark, little-endian as written
    for (size_t i = at; i + 1 < content.size(); i += 2) {
        unsigned c = static_cast<unsigned char>(content[i]) |
                     static_cast<unsigned char>(content[i + 1]) << 8;
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < content.size()) {
            unsigned low = static_cast<unsigned char>(content[i + 2]) |
                           static_cast<unsigned char>(content[i + 3]) << 8;
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        unsigned char u8[4];
        out.append(reinterpret_cast<char *>(u8), utf8put(c, u8));
    }
    return out;
}

// Valid UTF-8 of any character from the input's bytes: ASCII, Latin-1,
// CJK and past the BMP alike.
std::string valueof(const uint8_t *b, size_t n)
{
    std::string out;
    for (size_t i = 0; i < n; i++) {
        unsigned c = b[i] < 0x60   ? 0x20 + b[i] % 0x5F
                     : b[i] < 0xC0 ? 0xA0 + b[i] % 0x60
                     : b[i] < 0xF0 ? 0x4E00 + b[i] * 37
                                   : 0x1F600 + b[i] % 16;
        unsigned char u8[4];
        out.append(reinterpret_cast<char *>(u8), utf8put(c, u8));
    }
    return out;
}

// The frames of a field tavisk owns, and those of no field, each in order.
std::vector<std::string> ofowner(const std::vector<std::string> &frames, const fieldchange *changes,
                                 bool owned)
{
    std::vector<std::string> out;
    for (const std::string &f : untouched(frames, changes))
        if ((fieldof(f) >= 0) == owned)
            out.push_back(f);
    return out;
}

// The tag old as a save holds it with the frames at the given offsets of
// the model's walk (of other programs) left in the file, in held; their
// bytes kept in memory are in keep.
void holdwithout(const uint8_t *old, int64_t total, const std::vector<size_t> &cut,
                 const std::vector<size_t> &sizes, std::vector<unsigned char> &keep, v2held &held)
{
    keep.clear();
    held.count = 0;
    size_t at = 0;
    for (size_t i = 0; i < cut.size() && held.count < rewritespanmax; i++) {
        keep.insert(keep.end(), old + at, old + cut[i]);
        held.spans[held.count++] = {static_cast<int64_t>(keep.size()), static_cast<int64_t>(cut[i]),
                                    static_cast<int64_t>(sizes[i])};
        at = cut[i] + sizes[i];
    }
    keep.insert(keep.end(), old + at, old + total);
    held.bytes = keep.data();
    held.length = static_cast<int64_t>(keep.size());
    held.total = total;
}

// The tag out made in memory with its spans' bytes put back from old.
std::vector<unsigned char> whole(const std::vector<unsigned char> &out, int64_t length,
                                 const rewritespan *spans, int count, const uint8_t *old)
{
    std::vector<unsigned char> w;
    int64_t at = 0;
    for (int i = 0; i < count; i++) {
        w.insert(w.end(), out.begin() + at, out.begin() + spans[i].cut);
        w.insert(w.end(), old + spans[i].from, old + spans[i].from + spans[i].size);
        at = spans[i].cut;
    }
    w.insert(w.end(), out.begin() + at, out.begin() + length);
    return w;
}

// The rewrite of old in order, checked against the model of the format, and
// against the same rewrite with the frames of other programs left in the
// file: the same verdict, the same bytes once the spans are put back.
void checkrebuild(const uint8_t *old, int64_t total, const fieldchange *changes,
                  const std::string *values, v2order order)
{
    v2shape shape;
    bool found = v2shapebytes(old, total, &shape);
    bool plain = found && shape.plainsizes, noext = found && shape.noextended;
    v2held full = {const_cast<uint8_t *>(old), total, total, {}, 0, plain, noext, {}, 0};
    int64_t room = v2roomfor(total, changes);
    std::vector<unsigned char> out(room + 64);
    int64_t made = 0;
    bool moved = true;
    rewritespan spans[rewritespanmax];
    v2verdict verdict = v2rebuild(full, changes, order, out.data(), room, &made, spans, &moved);
    {
        std::vector<size_t> offsets, cut, sizes;
        std::vector<std::string> frames = framesof(old, total, &offsets);
        for (size_t i = 0; i < frames.size(); i++) {
            const std::string &f = frames[i];
            bool valid = true;
            for (int k = 0; k < 4; k++)
                valid = valid && ((f[k] >= 'A' && f[k] <= 'Z') || (f[k] >= '0' && f[k] <= '9'));
            valid = valid && f.size() > 10 && !iscomment(f) && fieldof(f) < 0 && !plain;
            if (valid) {
                cut.push_back(offsets[i]);
                sizes.push_back(f.size());
            }
        }
        std::vector<unsigned char> keep;
        v2held held;
        held.plainsizes = plain;
        held.noextended = noext;
        holdwithout(old, total, cut, sizes, keep, held);
        std::vector<unsigned char> holed(v2roomfor(held.length, changes));
        int64_t heldmade = 0;
        bool heldmoved = true;
        rewritespan heldspans[rewritespanmax];
        v2verdict v = v2rebuild(held, changes, order, holed.data(), holed.size(), &heldmade,
                                heldspans, &heldmoved);
        check(v == verdict, "frames left in the file change the verdict");
        if (v == v2ok) {
            check(whole(holed, heldmade, heldspans, held.count, old) ==
                      std::vector<unsigned char>(out.begin(), out.begin() + made),
                  "frames left in the file change the bytes made");
            check(heldmoved == moved, "frames left in the file change what moved");
        }
    }
    if (verdict != v2ok)
        return;
    check(made >= 10 && made <= room, "made outside its room");
    v2settotal(out.data(), made, made + 64, 0);
    // the flag of an extended header that is not there goes
    check(memcmp(out.data(), old, 5) == 0 &&
              out[5] == (shape.noextended ? old[5] & ~v2extendedflag : old[5]),
          "the header's version or flags changed");
    v2tag parsed;
    std::vector<unsigned char> copy(out);
    readv2bytes(copy.data(), made + 64, parsed);
    check(parsed.major == old[3], "the tag made does not read");
    std::vector<std::string> before = framesof(old, total), after = framesof(out.data(), made + 64);
    if (order == v2inplace) {
        check(untouched(before, changes) == untouched(after, changes),
              "a frame no change touches changed");
        // not moved: every frame of another program where it was
        std::vector<size_t> offsets;
        framesof(old, total, &offsets);
        for (size_t i = 0; !moved && i < before.size(); i++)
            if (fieldof(before[i]) < 0)
                check(offsets[i] + before[i].size() <= static_cast<size_t>(made) &&
                          memcmp(out.data() + offsets[i], before[i].data(), before[i].size()) == 0,
                      "moved is false but a frame of another program moved");
    } else {
        check(ofowner(before, changes, false) == ofowner(after, changes, false) &&
                  ofowner(before, changes, true) == ofowner(after, changes, true),
              "a frame no change touches changed, or changed order among its kind");
        bool owned = false;
        for (const std::string &f : after) {
            owned = owned || fieldof(f) >= 0;
            check(!owned || fieldof(f) >= 0, "a frame of another program after a shown one");
        }
    }
    int seen[fieldcount] = {};
    for (const std::string &f : after) {
        int k = fieldof(f);
        if (k < 0 || changes[k].action == fieldkeep)
            continue;
        check(changes[k].action == fieldput, "a dropped field still has a frame");
        check(++seen[k] == 1, "a field put has two frames");
        check(textof(f.substr(10), k) == values[k], "a frame put does not hold its value");
    }
    for (int k = 0; k < fieldcount; k++)
        check(changes[k].action != fieldput || seen[k] == 1, "a field put has no frame");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // two bytes of actions, two bits a field; then a length and a value for
    // each field put; the rest is the old tag
    if (size < 2)
        return 0;
    unsigned actions = bytes[0] | bytes[1] << 8;
    size_t at = 2;
    fieldchange changes[fieldcount];
    std::string values[fieldcount];
    for (int k = 0; k < fieldcount; k++) {
        unsigned a = actions >> (2 * k) & 3;
        changes[k] = {a == 0 ? fieldkeep : a == 1 ? fielddrop : fieldput, NULL, 0};
        if (changes[k].action != fieldput)
            continue;
        size_t n = at < size ? 1 + bytes[at++] % 60 : 1;
        n = n < size - at ? n : size - at;
        values[k] = valueof(bytes + at, n);
        if (values[k].empty())
            values[k] = "x";
        at += n;
        changes[k].text = values[k].data();
        changes[k].length = static_cast<int>(values[k].size());
    }
    const uint8_t *old = bytes + at;
    size_t oldsize = size - at;
    major = oldsize >= 4 ? old[3] : 0;
    int64_t total;
    if (oldsize < 10 || v2lookheader(old, &total) != v2ok || static_cast<size_t>(total) > oldsize)
        return 0;
    for (v2order order : {v2inplace, v2ownedlast})
        checkrebuild(old, total, changes, values, order);
    return 0;
}
