// taginfo.cpp - encoding and decoding of the ID3v1 block
#include "taginfo.h"

#include <string.h>

void buildtag(const taginfo &tag, tagblock &block)
{
    memcpy(block.marker, "TAG", 3);
    // Whole widths are copied, not texts: a record built for writing holds
    // zero bytes after each text, so the block does too.
    memcpy(block.title, tag.title, sizeof block.title);
    memcpy(block.artist, tag.artist, sizeof block.artist);
    memcpy(block.album, tag.album, sizeof block.album);
    memcpy(block.year, tag.year, sizeof block.year);
    memcpy(block.comment, tag.comment, sizeof block.comment);
    block.track = tag.track;
    block.genre = tag.genre;
}

bool hasmarker(const tagblock &block)
{
    return (block.marker[0] == 'T' || block.marker[0] == 't') &&
           (block.marker[1] == 'A' || block.marker[1] == 'a') &&
           (block.marker[2] == 'G' || block.marker[2] == 'g');
}

void decodetag(const tagblock &block, taginfo &tag)
{
    memcpy(tag.title, block.title, sizeof block.title);
    tag.title[titlewidth - 1] = 0;
    memcpy(tag.artist, block.artist, sizeof block.artist);
    tag.artist[artistwidth - 1] = 0;
    memcpy(tag.album, block.album, sizeof block.album);
    tag.album[albumwidth - 1] = 0;
    memcpy(tag.year, block.year, sizeof block.year);
    tag.year[yearwidth - 1] = 0;
    // byte 125 is the comment's 29th character, not padding; an ID3v1.0
    // comment of 30 characters thus leaves its last one in the track byte
    memcpy(tag.comment, block.comment, sizeof block.comment);
    tag.comment[commentwidth - 1] = 0;
    tag.track = block.track;
    tag.genre = block.genre;
}
