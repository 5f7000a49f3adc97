/*
 * Holds the colour names in one table built at compile time and answers lookups from it by binary
 * search. Two small helpers fill the rows, one from whole-number channels and one from ready
 * fractions, so that each row ends up as a name with three doubles between 0 and 1. The same
 * sorted rows serve both listing and searching, and a Color is made only when a lookup succeeds.
 * Nothing here changes after start-up, so there is no order of calls to keep.
 */
#include "NamedColors.h"

#include <algorithm>
#include <array>

namespace velorin::model::NamedColors {

namespace {

// Takes channels from 0 to 255 and does not check them. The name is a view, not a copy, so it must
// point at text that outlives the table, as the string literals below do.
constexpr Entry bytes(QStringView name, int red, int green, int blue)
{
    // Dividing by 255.0 rather than 255 keeps this out of integer arithmetic, where every channel
    // below 255 would become 0. As written, 102 gives 0.4 and 255 gives exactly 1.0, so fuchsia
    // made here equals magenta made by fraction().
    return {name, red / 255.0, green / 255.0, blue / 255.0};
}

// Takes channels already between 0 and 1 and stores them untouched. Turning such a row into a
// bytes() row changes its value slightly: 0.941 times 255 is 239.955, which truncates to 239,
// whereas bytes() with 240 stores about 0.94118. Even where both give the same whole number the
// doubles differ, as with 0.502 and 128 / 255.0, so they should not be compared for equality.
constexpr Entry fraction(QStringView name, double red, double green, double blue)
{
    return {name, red, green, blue};
}

// Sorted by name: find() searches it by halves.
constexpr std::array entries{
    bytes(u"aliceblue", 240, 248, 255),
    bytes(u"antiquewhite", 250, 235, 215),
    bytes(u"aqua", 0, 255, 255),
    bytes(u"aquamarine", 127, 255, 212),
    bytes(u"azure", 240, 255, 255),
    bytes(u"beige", 245, 245, 220),
    bytes(u"bisque", 255, 228, 196),
    bytes(u"black", 0, 0, 0),
    bytes(u"blanchedalmond", 255, 235, 205),
    bytes(u"blue", 0, 0, 255),
    bytes(u"blueviolet", 138, 43, 226),
    bytes(u"brown", 165, 42, 42),
    bytes(u"burlywood", 222, 184, 135),
    bytes(u"cadetblue", 95, 158, 160),
    bytes(u"chartreuse", 127, 255, 0),
    fraction(u"chocolate", 0.824, 0.412, 0.118),
    fraction(u"coral", 1.0, 0.498, 0.314),
    bytes(u"cornflowerblue", 100, 149, 237),
    bytes(u"cornsilk", 255, 248, 220),
    fraction(u"crimson", 0.863, 0.078, 0.235),
    bytes(u"cyan", 0, 255, 255),
    fraction(u"darkblue", 0.0, 0.0, 0.545),
    bytes(u"darkcyan", 0, 139, 139),
    bytes(u"darkgoldenrod", 184, 134, 11),
    bytes(u"darkgray", 169, 169, 169),
    fraction(u"darkgreen", 0.0, 0.392, 0.0),
    bytes(u"darkgrey", 169, 169, 169),
    bytes(u"darkkhaki", 189, 183, 107),
    bytes(u"darkmagenta", 139, 0, 139),
    bytes(u"darkolivegreen", 85, 107, 47),
    bytes(u"darkorange", 255, 140, 0),
    bytes(u"darkorchid", 153, 50, 204),
    fraction(u"darkred", 0.545, 0.0, 0.0),
    bytes(u"darksalmon", 233, 150, 122),
    bytes(u"darkseagreen", 143, 188, 143),
    bytes(u"darkslateblue", 72, 61, 139),
    bytes(u"darkslategray", 47, 79, 79),
    bytes(u"darkslategrey", 47, 79, 79),
    bytes(u"darkturquoise", 0, 206, 209),
    bytes(u"darkviolet", 148, 0, 211),
    bytes(u"deeppink", 255, 20, 147),
    bytes(u"deepskyblue", 0, 191, 255),
    bytes(u"dimgray", 105, 105, 105),
    bytes(u"dimgrey", 105, 105, 105),
    bytes(u"dodgerblue", 30, 144, 255),
    bytes(u"firebrick", 178, 34, 34),
    bytes(u"floralwhite", 255, 250, 240),
    fraction(u"forestgreen", 0.133, 0.545, 0.133),
    bytes(u"fuchsia", 255, 0, 255),
    bytes(u"gainsboro", 220, 220, 220),
    bytes(u"ghostwhite", 248, 248, 255),
    fraction(u"gold", 1.0, 0.843, 0.0),
    bytes(u"goldenrod", 218, 165, 32),
    bytes(u"gray", 128, 128, 128),
    fraction(u"green", 0.0, 0.502, 0.0),
    bytes(u"greenyellow", 173, 255, 47),
    bytes(u"grey", 128, 128, 128),
    bytes(u"honeydew", 240, 255, 240),
    bytes(u"hotpink", 255, 105, 180),
    bytes(u"indianred", 205, 92, 92),
    fraction(u"indigo", 0.294, 0.0, 0.51),
    bytes(u"ivory", 255, 255, 240),
    fraction(u"khaki", 0.941, 0.902, 0.549),
    bytes(u"lavender", 230, 230, 250),
    bytes(u"lavenderblush", 255, 240, 245),
    bytes(u"lawngreen", 124, 252, 0),
    bytes(u"lemonchiffon", 255, 250, 205),
    bytes(u"lightblue", 173, 216, 230),
    bytes(u"lightcoral", 240, 128, 128),
    bytes(u"lightcyan", 224, 255, 255),
    bytes(u"lightgoldenrodyellow", 250, 250, 210),
    bytes(u"lightgray", 211, 211, 211),
    bytes(u"lightgreen", 144, 238, 144),
    bytes(u"lightgrey", 211, 211, 211),
    bytes(u"lightpink", 255, 182, 193),
    bytes(u"lightsalmon", 255, 160, 122),
    bytes(u"lightseagreen", 32, 178, 170),
    bytes(u"lightskyblue", 135, 206, 250),
    bytes(u"lightslategray", 119, 136, 153),
    bytes(u"lightslategrey", 119, 136, 153),
    bytes(u"lightsteelblue", 176, 196, 222),
    bytes(u"lightyellow", 255, 255, 224),
    fraction(u"lime", 0.0, 1.0, 0.0),
    fraction(u"limegreen", 0.196, 0.804, 0.196),
    bytes(u"linen", 250, 240, 230),
    fraction(u"magenta", 1.0, 0.0, 1.0),
    fraction(u"maroon", 0.502, 0.0, 0.0),
    bytes(u"mediumaquamarine", 102, 205, 170),
    bytes(u"mediumblue", 0, 0, 205),
    bytes(u"mediumorchid", 186, 85, 211),
    bytes(u"mediumpurple", 147, 112, 219),
    bytes(u"mediumseagreen", 60, 179, 113),
    bytes(u"mediumslateblue", 123, 104, 238),
    bytes(u"mediumspringgreen", 0, 250, 154),
    bytes(u"mediumturquoise", 72, 209, 204),
    bytes(u"mediumvioletred", 199, 21, 133),
    bytes(u"midnightblue", 25, 25, 112),
    bytes(u"mintcream", 245, 255, 250),
    bytes(u"mistyrose", 255, 228, 225),
    bytes(u"moccasin", 255, 228, 181),
    bytes(u"navajowhite", 255, 222, 173),
    fraction(u"navy", 0.0, 0.0, 0.502),
    bytes(u"oldlace", 253, 245, 230),
    fraction(u"olive", 0.502, 0.502, 0.0),
    bytes(u"olivedrab", 107, 142, 35),
    bytes(u"orange", 255, 165, 0),
    bytes(u"orangered", 255, 69, 0),
    bytes(u"orchid", 218, 112, 214),
    bytes(u"palegoldenrod", 238, 232, 170),
    bytes(u"palegreen", 152, 251, 152),
    bytes(u"paleturquoise", 175, 238, 238),
    bytes(u"palevioletred", 219, 112, 147),
    bytes(u"papayawhip", 255, 239, 213),
    bytes(u"peachpuff", 255, 218, 185),
    bytes(u"peru", 205, 133, 63),
    bytes(u"pink", 255, 192, 203),
    bytes(u"plum", 221, 160, 221),
    bytes(u"powderblue", 176, 224, 230),
    bytes(u"purple", 128, 0, 128),
    bytes(u"rebeccapurple", 102, 51, 153),
    bytes(u"red", 255, 0, 0),
    bytes(u"rosybrown", 188, 143, 143),
    bytes(u"royalblue", 65, 105, 225),
    bytes(u"saddlebrown", 139, 69, 19),
    fraction(u"salmon", 0.98, 0.502, 0.447),
    bytes(u"sandybrown", 244, 164, 96),
    bytes(u"seagreen", 46, 139, 87),
    bytes(u"seashell", 255, 245, 238),
    bytes(u"sienna", 160, 82, 45),
    fraction(u"silver", 0.753, 0.753, 0.753),
    fraction(u"skyblue", 0.529, 0.808, 0.922),
    bytes(u"slateblue", 106, 90, 205),
    fraction(u"slategray", 0.439, 0.502, 0.565),
    fraction(u"slategrey", 0.439, 0.502, 0.565),
    bytes(u"snow", 255, 250, 250),
    bytes(u"springgreen", 0, 255, 127),
    fraction(u"steelblue", 0.275, 0.51, 0.706),
    bytes(u"tan", 210, 180, 140),
    fraction(u"teal", 0.0, 0.502, 0.502),
    bytes(u"thistle", 216, 191, 216),
    fraction(u"tomato", 1.0, 0.388, 0.278),
    fraction(u"turquoise", 0.251, 0.878, 0.816),
    fraction(u"violet", 0.933, 0.51, 0.933),
    bytes(u"wheat", 245, 222, 179),
    bytes(u"white", 255, 255, 255),
    bytes(u"whitesmoke", 245, 245, 245),
    bytes(u"yellow", 255, 255, 0),
    bytes(u"yellowgreen", 154, 205, 50),
};

// The array takes its size from the rows, so a row dropped or added by accident stops the build
// here. Only the number is checked: a new row must also be put in its sorted place, and names that
// are two spellings of one colour, such as slategray and slategrey, have to be changed together.
static_assert(entries.size() == 148);

} // namespace

// Gives a read-only view of the table itself, in name order. Nothing is copied, and since the
// table lives as long as the program, callers may keep the span and the names in it.
std::span<const Entry> all()
{
    return entries;
}

// Matching is exact and by code unit, so "Red" finds nothing: its capital sorts before every name
// in the table.
std::optional<Color> find(QStringView name)
{
    // Finds the first row whose name is not less than the key, in at most eight comparisons for
    // 148 rows. The comparison must agree with the order of the rows; if they were out of order,
    // the search could pass over a name that is present.
    const auto found = std::lower_bound(entries.cbegin(), entries.cend(), name,
                                        [](const Entry &entry, QStringView key) { return entry.name < key; });
    // The row found is only the place where the key would stand, so its name still has to be
    // compared: "greyish" lands on honeydew and gives nothing. The test for the end comes first
    // because a key after yellowgreen has no row to read.
    if (found == entries.cend() || found->name != name)
        return std::nullopt;
    return found->color();
}

} // namespace velorin::model::NamedColors
