// genres.cpp - the genre names by code, spelled as tavisk has always shown them, and the
// spellings of other players
#include "taginfo.h"

// One name per line, index = code. Odd spellings ("Psychadelic", "Tabgo",
// "Ryhtmic Soul") are the names scripts already compare against: keep them.
static const char *const genres[] = {
    "Blues",
    "Classic Rock",
    "Country",
    "Dance",
    "Disco",
    "Funk",
    "Grunge",
    "Hip-Hop",
    "Jazz",
    "Metal",
    "New Age",
    "Oldies",
    "Other",
    "Pop",
    "R&B",
    "Rap",
    "Reggae",
    "Rock",
    "Techno",
    "Industrial",
    "Alternative",
    "Ska",
    "Death Metal",
    "Pranks",
    "Soundtrack",
    "Euro-Techno",
    "Ambient",
    "Trip-Hop",
    "Vocal",
    "Jazz+Funk",
    "Fusion",
    "Trance",
    "Classical",
    "Instrumental",
    "Acid",
    "House",
    "Game",
    "Sound Clip",
    "Gospel",
    "Noise",
    "Alternative Rock",
    "Bass",
    "Soul",
    "Punk",
    "Space",
    "Meditative",
    "Instrumental Pop",
    "Instrumental Rock",
    "Ethnic",
    "Gothic",
    "Darkwave",
    "Techno-Industrial",
    "Electronic",
    "Pop-Folk",
    "Eurodance",
    "Dream",
    "Southern Rock",
    "Comedy",
    "Cult",
    "Gangsta",
    "Top 40",
    "Christian Rap",
    "Pop/Funk",
    "Jungle",
    "Native US",
    "Cabaret",
    "New Wave",
    "Psychadelic",
    "Rave",
    "Showtunes",
    "Trailer",
    "Lo-Fi",
    "Tribal",
    "Acid Punk",
    "Acid Jazz",
    "Polka",
    "Retro",
    "Musical",
    "Rock & Roll",
    "Hard Rock",
    "Folk",
    "Folk-Rock",
    "National Folk",
    "Swing",
    "Fast Fusion",
    "Bebop",
    "Latin",
    "Revival",
    "Celtic",
    "Bluegrass",
    "Avantgarde",
    "Gothic Rock",
    "Progressive Rock",
    "Psychadelic Rock",
    "Symphonic Rock",
    "Slow Rock",
    "Big Band",
    "Chorus",
    "Easy Listening",
    "Acoustic",
    "Humour",
    "Speech",
    "Chanson",
    "Opera",
    "Chamber Music",
    "Sonata",
    "Symphony",
    "Booty Bass",
    "Primus",
    "Porn Groove",
    "Satire",
    "Slow Jam",
    "Club",
    "Tabgo",
    "Samba",
    "Folklore",
    "Ballad",
    "Power Ballad",
    "Ryhtmic Soul",
    "Freestyle",
    "Duet",
    "Punk Rock",
    "Drum Solo",
    "Acapella",
    "Euro-House",
    "Dance Hall",
    "Goa",
    "Drum & Bass",
    "Club-House",
    "Hardcore",
    "Terror",
    "Indie",
    "BritPop",
    "Negerpunk",
    "Polsk Punk",
    "Beat",
    "Christian Gangsta Rap",
    "Heavy Metal",
    "Black Metal",
    "Crossover",
    "Contemporary Christian",
    "Christian Rock",
    "Merengue",
    "Salsa",
    "Trash Metal",
    "Anime",
    "Jpop",
    "Synthpop",
    "Unknown",
    // 149 on: the extension Winamp 5.6 made, which other players name alike
    "Art Rock",
    "Baroque",
    "Bhangra",
    "Big Beat",
    "Breakbeat",
    "Chillout",
    "Downtempo",
    "Dub",
    "EBM",
    "Eclectic",
    "Electro",
    "Electroclash",
    "Emo",
    "Experimental",
    "Garage",
    "Global",
    "IDM",
    "Illbient",
    "Industro-Goth",
    "Jam Band",
    "Krautrock",
    "Leftfield",
    "Lounge",
    "Math Rock",
    "New Romantic",
    "Nu-Breakz",
    "Post-Punk",
    "Post-Rock",
    "Psytrance",
    "Shoegaze",
    "Space Rock",
    "Trop Rock",
    "World Music",
    "Neoclassical",
    "Audiobook",
    "Audio Theatre",
    "Neue Deutsche Welle",
    "Podcast",
    "Indie Rock",
    "G-Funk",
    "Dubstep",
    "Garage Rock",
    "Psybient",
};

// Other players' spellings of codes tavisk names its own way, taken on
// "genre" beside tavisk's own (TagLib's list and mutagen's).
static const struct {
    const char *name;
    unsigned char code;
} spellings[] = {
    {"Jazz-Funk", 29},       {"Alt. Rock", 40},        {"Gangsta Rap", 59},
    {"Native American", 64}, {"Psychedelic", 67},      {"Folk Rock", 81},
    {"Fast-Fusion", 84},     {"Avant-garde", 90},      {"Psychedelic Rock", 93},
    {"Tango", 113},          {"Rhythmic Soul", 118},   {"A Cappella", 123},
    {"Dancehall", 125},      {"Hardcore Techno", 129}, {"Afro-Punk", 133},
    {"Worldbeat", 133},      {"Thrash Metal", 144},    {"Humor", 100},
};

static_assert(sizeof genres / sizeof genres[0] == genrecount, "one name for each code 0 to 191");

const char *genrename(int code)
{
    // the table has no entry past 191; its own name for a code it does not
    // know is the one at 148
    if (code < 0 || code >= genrecount)
        return genres[unknowngenre];
    return genres[code];
}

static unsigned char lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// The length of what name ignores at s: a blank (space, tab, a no-break
// space as code page 1252 or UTF-8 writes it) or one of the marks that
// spellings of one name differ by ("Hip Hop", "Hip-Hop", "Alt. Rock", "R & B");
// 0 for anything else.
static int ignored(const unsigned char *s)
{
    if (*s == ' ' || *s == '\t' || *s == 0xA0 || *s == '-' || *s == '/' || *s == '.' || *s == '\'')
        return 1;
    return s[0] == 0xC2 && s[1] == 0xA0 ? 2 : 0;
}

// True if name is key, compared without regard to the case of ASCII letters
// and to what ignored() skips, anywhere in either.
static bool namematches(const char *name, const char *key)
{
    const unsigned char *a = reinterpret_cast<const unsigned char *>(name);
    const unsigned char *b = reinterpret_cast<const unsigned char *>(key);
    for (;;) {
        while (int n = ignored(a))
            a += n;
        while (int n = ignored(b))
            b += n;
        if (*a == 0 || *b == 0 || lower(*a) != lower(*b))
            return *a == 0 && *b == 0;
        a++, b++;
    }
}

int genrecode(const char *name)
{
    for (int code = 0; code < genrecount; code++)
        if (namematches(name, genres[code]))
            // "Unknown" by name is no genre at all: the byte other players
            // read so, not 148, which they call "Abstract"
            return code == unknowngenre ? nogenre : code;
    for (const auto &s : spellings)
        if (namematches(name, s.name))
            return s.code;
    return -1;
}
