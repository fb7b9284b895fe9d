// taglibpeer.cpp - TagLib's view of a file's ID3v1 tag, for the peer tests
//
//   taglibpeer read FILE
//   taglibpeer write FILE TITLE ARTIST ALBUM YEAR COMMENT TRACK GENRECODE
//   taglibpeer write2 FILE TITLE ARTIST ALBUM YEAR COMMENT TRACK GENRE
//   taglibpeer write23 FILE TITLE ARTIST ALBUM YEAR COMMENT TRACK GENRE
//   taglibpeer read2 FILE
//   taglibpeer genres
//   taglibpeer audio FILE
//   taglibpeer any FILE
//
// read prints one "field=value" line per field (texts as Latin-1 bytes) or
// "notag"; write stores an ID3v1 tag only, through TagLib's own save, and
// write2 an ID3v2.4 tag only (texts as UTF-8, the genre as text) with a
// picture, a TXXX, a PRIV and an iTunNORM comment beside, write23 the same
// as ID3v2.3; read2 prints the ID3v2 tag's fields as TagLib shows them, as
// UTF-8, or "notag"; genres prints TagLib's genre names, one a line, code 0
// first; audio prints TagLib's reading of the audio, read accurately, as
// "ms=", "kbps=" and "rate=" lines, or "noaudio"; any prints the tag of a
// file of any format TagLib reads as "NAME=value" lines of its property
// map, UTF-8, a line for each value, or "notag".
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/id3v1genres.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/privateframe.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>

static int readaudio(const char *path)
{
    TagLib::MPEG::File file(path, true, TagLib::AudioProperties::Accurate);
    TagLib::AudioProperties *a = file.isValid() ? file.audioProperties() : nullptr;
    if (!a) {
        puts("noaudio");
        return 0;
    }
    printf("ms=%d\nkbps=%d\nrate=%d\n", a->lengthInMilliseconds(), a->bitrate(), a->sampleRate());
    return 0;
}

static int readfile(const char *path)
{
    TagLib::MPEG::File file(path, false);
    TagLib::ID3v1::Tag *tag = file.isValid() ? file.ID3v1Tag(false) : nullptr;
    if (!tag) {
        puts("notag");
        return 0;
    }
    printf("title=%s\n", tag->title().toCString(false));
    printf("artist=%s\n", tag->artist().toCString(false));
    printf("album=%s\n", tag->album().toCString(false));
    printf("year=%u\n", tag->year());
    printf("comment=%s\n", tag->comment().toCString(false));
    printf("track=%u\n", tag->track());
    printf("genre=%u\n", tag->genreNumber());
    return 0;
}

static int writefile(char **argv)
{
    TagLib::MPEG::File file(argv[2], false);
    if (!file.isValid())
        return 1;
    TagLib::ID3v1::Tag *tag = file.ID3v1Tag(true);
    tag->setTitle(TagLib::String(argv[3], TagLib::String::Latin1));
    tag->setArtist(TagLib::String(argv[4], TagLib::String::Latin1));
    tag->setAlbum(TagLib::String(argv[5], TagLib::String::Latin1));
    tag->setYear(static_cast<unsigned>(atoi(argv[6])));
    tag->setComment(TagLib::String(argv[7], TagLib::String::Latin1));
    tag->setTrack(static_cast<unsigned>(atoi(argv[8])));
    tag->setGenreNumber(static_cast<unsigned>(atoi(argv[9])));
    return file.save(TagLib::MPEG::File::ID3v1, TagLib::File::StripNone) ? 0 : 1;
}

static int readv2(const char *path)
{
    TagLib::MPEG::File file(path, false);
    TagLib::ID3v2::Tag *tag = file.isValid() ? file.ID3v2Tag(false) : nullptr;
    if (!tag) {
        puts("notag");
        return 0;
    }
    printf("title=%s\n", tag->title().toCString(true));
    printf("artist=%s\n", tag->artist().toCString(true));
    printf("album=%s\n", tag->album().toCString(true));
    printf("year=%u\n", tag->year());
    printf("comment=%s\n", tag->comment().toCString(true));
    printf("track=%u\n", tag->track());
    printf("genre=%s\n", tag->genre().toCString(true));
    return 0;
}

static int writev2(char **argv, bool v23)
{
    TagLib::MPEG::File file(argv[2], false);
    if (!file.isValid())
        return 1;
    TagLib::ID3v2::Tag *tag = file.ID3v2Tag(true);
    tag->setTitle(TagLib::String(argv[3], TagLib::String::UTF8));
    tag->setArtist(TagLib::String(argv[4], TagLib::String::UTF8));
    tag->setAlbum(TagLib::String(argv[5], TagLib::String::UTF8));
    tag->setYear(static_cast<unsigned>(atoi(argv[6])));
    tag->setComment(TagLib::String(argv[7], TagLib::String::UTF8));
    tag->setTrack(static_cast<unsigned>(atoi(argv[8])));
    tag->setGenre(TagLib::String(argv[9], TagLib::String::UTF8));
    auto *picture = new TagLib::ID3v2::AttachedPictureFrame;
    picture->setMimeType("image/png");
    picture->setPicture(TagLib::ByteVector("\x89PNG\r\n\x1a\n picture bytes", 22));
    tag->addFrame(picture);
    auto *user = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    user->setDescription("REPLAYGAIN_TRACK_GAIN");
    user->setText("-6.20 dB");
    tag->addFrame(user);
    auto *priv = new TagLib::ID3v2::PrivateFrame;
    priv->setOwner("tavisk.test");
    priv->setData(TagLib::ByteVector("\x01\x02\x03", 3));
    tag->addFrame(priv);
    auto *norm = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
    norm->setDescription("iTunNORM");
    norm->setText(" 0000021A 000002C4");
    tag->addFrame(norm);
    return file.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripNone,
                     v23 ? TagLib::ID3v2::v3 : TagLib::ID3v2::v4)
               ? 0
               : 1;
}

// Any format TagLib opens: its property map's fields, each value on a line
// of its own ("NAME=value", UTF-8), or "notag".
static int readany(const char *path)
{
    TagLib::FileRef file(path);
    if (file.isNull() || !file.tag())
        return puts("notag"), 0;
    TagLib::PropertyMap map = file.file()->properties();
    for (const char *name : {"TITLE", "ARTIST", "ALBUM", "DATE", "TRACKNUMBER", "GENRE", "COMMENT",
                             "ALBUMARTIST", "DISCNUMBER"})
        for (const TagLib::String &value : map[name])
            printf("%s=%s\n", name, value.to8Bit(true).c_str());
    return 0;
}

static int genres()
{
    for (const TagLib::String &name : TagLib::ID3v1::genreList())
        puts(name.toCString(true));
    return 0;
}

int main(int argc, char **argv)
{
    if (argc == 2 && !strcmp(argv[1], "genres"))
        return genres();
    if (argc == 3 && !strcmp(argv[1], "audio"))
        return readaudio(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "read"))
        return readfile(argv[2]);
    if (argc == 10 && !strcmp(argv[1], "write"))
        return writefile(argv);
    if (argc == 3 && !strcmp(argv[1], "any"))
        return readany(argv[2]);
    if (argc == 3 && !strcmp(argv[1], "read2"))
        return readv2(argv[2]);
    if (argc == 10 && !strcmp(argv[1], "write2"))
        return writev2(argv, false);
    if (argc == 10 && !strcmp(argv[1], "write23"))
        return writev2(argv, true);
    fputs("usage: taglibpeer read|read2 FILE | write|write2|write23 FILE TITLE ARTIST ALBUM YEAR"
          " COMMENT TRACK GENRE | genres\n",
          stderr);
    return 2;
}
