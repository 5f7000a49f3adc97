/*
 * Holds fixed tables about CSS properties and answers lookups in them: the names known, the values
 * to suggest for a name, and which names take a colour. Each table is built from literals on first
 * use and then handed out by const reference, so a lookup after that changes nothing. The tables
 * are separate and none is derived from another, so a new property has to be entered in each one
 * that should know it. For example, "gap" is a known name without suggestions, and "fill" counts
 * as a colour property without being in the list of names.
 */
#include "CSSPropertyDatabase.h"

#include <QList>

#include <initializer_list>

namespace velorin::model::CSSPropertyDatabase {

namespace {

// Turns a braced list of literals into a list of strings, in the order written. Every table below
// is built through it, so the order of the literals is the order callers see. Nothing is sorted,
// trimmed or checked for duplicates: a name written twice would stand in the result twice.
QStringList texts(std::initializer_list<QStringView> items)
{
    QStringList list;
    // The count is known beforehand, so the list gets its room once instead of growing step by
    // step; the cast is there because an initializer_list counts in size_t and QList in qsizetype.
    list.reserve(qsizetype(items.size()));
    for (QStringView item : items)
        list.append(item.toString());
    return list;
}

// One row of the suggestion table: every name of the row gets the same list.
struct ValueGroup
{
    // Both fields have the same type, so a row with its two lists swapped would still compile, and
    // its values would then be looked up as property names. The names must be lower-case ASCII, as
    // the comparison in values() depends on it.
    QStringList names;
    // Each entry is one whole value, ready to stand after the colon, even when it has several
    // words: "underline overline" is a single suggestion, and so is "all 0.2s ease". The lists are
    // samples, not a test of what is valid: font-size offers "12px" and "14px" but not "13px", and
    // "inherit" is listed in the colour row alone.
    QStringList suggestions;
};

// Rows are searched in this order; no name appears in two rows.
const QList<ValueGroup> &valueGroups()
{
    // A local static is initialised on the first call, once, even if several threads arrive
    // together; later calls skip the lambda. Being const, the table can be read without a lock,
    // and references into it hold until the program's statics are destroyed. A row added at run
    // time would break both.
    static const QList<ValueGroup> groups = [] {
        // These 25 values serve the last row below, where ten properties share them. The order is
        // keywords first, then the hex values, and it reaches the caller unchanged.
        const QStringList colours = texts({
            u"transparent", u"inherit", u"currentColor", u"#ffffff", u"#f3f4f6", u"#e5e7eb", u"#d1d5db",
            u"#6b7280",     u"#374151", u"#1f2937",      u"#111827", u"#000000", u"#3b82f6", u"#2563eb",
            u"#1d4ed8",     u"#10b981", u"#059669",      u"#f59e0b", u"#d97706", u"#ef4444", u"#dc2626",
            u"#8b5cf6",     u"#7c3aed", u"#ec4899",      u"#db2777",
        });
        // Each row is a pair in the field order of ValueGroup: names, then suggestions. Properties
        // that accept the same values share a row, as overflow, overflow-x and overflow-y do. To
        // give one of them a list of its own, take its name out of the shared row: if it stayed
        // there and that row came first, the new row would never be reached.
        return QList<ValueGroup>{
            {texts({u"display"}),
             texts({u"none", u"block", u"inline", u"inline-block", u"flex", u"inline-flex", u"grid", u"inline-grid",
                    u"contents", u"table", u"table-cell", u"table-row", u"table-header-group", u"table-footer-group",
                    u"list-item", u"flow-root"})},
            {texts({u"position"}), texts({u"static", u"relative", u"absolute", u"fixed", u"sticky"})},
            {texts({u"float"}), texts({u"none", u"left", u"right", u"inline-start", u"inline-end"})},
            {texts({u"clear"}), texts({u"none", u"left", u"right", u"both", u"inline-start", u"inline-end"})},
            {texts({u"overflow", u"overflow-x", u"overflow-y"}),
             texts({u"visible", u"hidden", u"scroll", u"auto", u"clip"})},
            {texts({u"visibility"}), texts({u"visible", u"hidden", u"collapse"})},
            {texts({u"box-sizing"}), texts({u"content-box", u"border-box"})},
            {texts({u"flex-direction"}), texts({u"row", u"row-reverse", u"column", u"column-reverse"})},
            {texts({u"flex-wrap"}), texts({u"nowrap", u"wrap", u"wrap-reverse"})},
            {texts({u"justify-content"}),
             texts({u"flex-start", u"flex-end", u"center", u"space-between", u"space-around", u"space-evenly", u"start",
                    u"end", u"normal", u"stretch"})},
            {texts({u"justify-items", u"justify-self"}),
             texts({u"auto", u"normal", u"stretch", u"center", u"start", u"end", u"flex-start", u"flex-end",
                    u"baseline"})},
            {texts({u"align-items", u"align-self"}),
             texts({u"auto", u"normal", u"stretch", u"center", u"start", u"end", u"flex-start", u"flex-end",
                    u"baseline", u"self-start", u"self-end"})},
            {texts({u"align-content"}),
             texts({u"normal", u"flex-start", u"flex-end", u"center", u"space-between", u"space-around",
                    u"space-evenly", u"stretch", u"start", u"end"})},
            {texts({u"font-weight"}),
             texts({u"100", u"200", u"300", u"400", u"500", u"600", u"700", u"800", u"900", u"normal", u"bold",
                    u"bolder", u"lighter"})},
            {texts({u"font-style"}), texts({u"normal", u"italic", u"oblique"})},
            {texts({u"font-variant"}), texts({u"normal", u"small-caps"})},
            {texts({u"font-stretch"}),
             texts({u"normal", u"condensed", u"semi-condensed", u"expanded", u"semi-expanded", u"ultra-condensed",
                    u"extra-condensed", u"extra-expanded", u"ultra-expanded"})},
            {texts({u"font-size"}),
             texts({u"12px",     u"14px",    u"16px",   u"18px",     u"20px",     u"24px",    u"28px",     u"32px",
                    u"36px",     u"40px",    u"48px",   u"64px",     u"72px",     u"0.75rem", u"0.875rem", u"1rem",
                    u"1.125rem", u"1.25rem", u"1.5rem", u"1.875rem", u"2rem",     u"2.25rem", u"3rem",     u"4rem",
                    u"small",    u"medium",  u"large",  u"x-large",  u"xx-large", u"smaller", u"larger"})},
            {texts({u"line-height"}),
             texts({u"normal", u"1", u"1.25", u"1.5", u"1.75", u"2", u"100%", u"120%", u"150%"})},
            {texts({u"text-align"}), texts({u"left", u"right", u"center", u"justify", u"start", u"end"})},
            {texts({u"text-decoration", u"text-decoration-line"}),
             texts({u"none", u"underline", u"overline", u"line-through", u"underline overline"})},
            {texts({u"text-transform"}), texts({u"none", u"uppercase", u"lowercase", u"capitalize"})},
            {texts({u"text-overflow"}), texts({u"clip", u"ellipsis"})},
            {texts({u"white-space"}), texts({u"normal", u"nowrap", u"pre", u"pre-wrap", u"pre-line", u"break-spaces"})},
            {texts({u"word-break"}), texts({u"normal", u"break-all", u"keep-all", u"break-word"})},
            {texts({u"vertical-align"}),
             texts({u"baseline", u"top", u"middle", u"bottom", u"text-top", u"text-bottom", u"sub", u"super"})},
            {texts({u"background-repeat"}),
             texts({u"repeat", u"repeat-x", u"repeat-y", u"no-repeat", u"space", u"round"})},
            {texts({u"background-size"}), texts({u"auto", u"cover", u"contain", u"100%", u"100% 100%"})},
            {texts({u"background-attachment"}), texts({u"scroll", u"fixed", u"local"})},
            {texts({u"background-clip"}), texts({u"border-box", u"padding-box", u"content-box", u"text"})},
            {texts({u"border-style", u"border-top-style", u"border-right-style", u"border-bottom-style",
                    u"border-left-style"}),
             texts({u"none", u"solid", u"dashed", u"dotted", u"double", u"groove", u"ridge", u"inset", u"outset"})},
            {texts({u"outline-style"}), texts({u"none", u"solid", u"dashed", u"dotted", u"double"})},
            {texts({u"transform"}),
             texts({u"none", u"translateX(0)", u"translateY(0)", u"translate(0, 0)", u"scale(1)", u"scale(1.05)",
                    u"rotate(0deg)", u"rotate(45deg)", u"rotate(90deg)", u"skewX(0deg)", u"skewY(0deg)"})},
            {texts({u"transition"}),
             texts({u"none", u"all 0.2s ease", u"all 0.3s ease-in-out", u"opacity 0.2s ease", u"transform 0.2s ease",
                    u"all 0.15s ease"})},
            {texts({u"transition-timing-function"}),
             texts({u"ease", u"ease-in", u"ease-out", u"ease-in-out", u"linear", u"step-start", u"step-end"})},
            {texts({u"animation-timing-function"}),
             texts({u"ease", u"ease-in", u"ease-out", u"ease-in-out", u"linear"})},
            {texts({u"animation-iteration-count"}), texts({u"1", u"2", u"infinite"})},
            {texts({u"animation-direction"}), texts({u"normal", u"reverse", u"alternate", u"alternate-reverse"})},
            {texts({u"animation-fill-mode"}), texts({u"none", u"forwards", u"backwards", u"both"})},
            {texts({u"animation-play-state"}), texts({u"running", u"paused"})},
            {texts({u"cursor"}),
             texts({u"auto",       u"default",    u"pointer",  u"text",     u"move",     u"grab",        u"grabbing",
                    u"crosshair",  u"zoom-in",    u"zoom-out", u"wait",     u"help",     u"not-allowed", u"none",
                    u"col-resize", u"row-resize", u"n-resize", u"s-resize", u"e-resize", u"w-resize"})},
            {texts({u"pointer-events"}),
             texts({u"auto", u"none", u"visiblePainted", u"visibleFill", u"visibleStroke"})},
            {texts({u"user-select"}), texts({u"auto", u"none", u"text", u"all"})},
            {texts({u"object-fit"}), texts({u"fill", u"contain", u"cover", u"none", u"scale-down"})},
            {texts({u"resize"}), texts({u"none", u"both", u"horizontal", u"vertical"})},
            {texts({u"list-style-type"}),
             texts({u"none", u"disc", u"circle", u"square", u"decimal", u"decimal-leading-zero", u"lower-alpha",
                    u"upper-alpha", u"lower-roman", u"upper-roman"})},
            {texts({u"list-style-position"}), texts({u"inside", u"outside"})},
            {texts({u"table-layout"}), texts({u"auto", u"fixed"})},
            {texts({u"border-collapse"}), texts({u"separate", u"collapse"})},
            {texts({u"appearance"}), texts({u"none", u"auto"})},
            {texts({u"color", u"background-color", u"border-color", u"border-top-color", u"border-right-color",
                    u"border-bottom-color", u"border-left-color", u"outline-color", u"text-decoration-color",
                    u"caret-color"}),
             colours},
        };
    }();
    return groups;
}

} // namespace

// The property names on offer, grouped by topic and not alphabetically; a caller that needs
// another order must sort a copy. A name being here says nothing about suggestions: "width" is
// listed, but values() has no row for it. Nor is a name missing here unknown to the other tables.
const QStringList &allProperties()
{
    // The comments between the names only mark the topics. They leave no trace in the list, so a
    // caller cannot tell where one group ends and the next begins.
    static const QStringList names = texts({
        // Sizes, padding and margin.
        u"width",
        u"height",
        u"min-width",
        u"min-height",
        u"max-width",
        u"max-height",
        u"padding",
        u"padding-top",
        u"padding-right",
        u"padding-bottom",
        u"padding-left",
        u"margin",
        u"margin-top",
        u"margin-right",
        u"margin-bottom",
        u"margin-left",
        u"box-sizing",
        // Display and positioning.
        u"display",
        u"position",
        u"top",
        u"right",
        u"bottom",
        u"left",
        u"z-index",
        u"float",
        u"clear",
        u"overflow",
        u"overflow-x",
        u"overflow-y",
        u"visibility",
        u"clip-path",
        // Flexbox and alignment.
        u"flex",
        u"flex-direction",
        u"flex-wrap",
        u"flex-flow",
        u"flex-grow",
        u"flex-shrink",
        u"flex-basis",
        u"justify-content",
        u"justify-items",
        u"justify-self",
        u"align-content",
        u"align-items",
        u"align-self",
        u"gap",
        u"row-gap",
        u"column-gap",
        u"order",
        // Grid.
        u"grid",
        u"grid-template",
        u"grid-template-columns",
        u"grid-template-rows",
        u"grid-template-areas",
        u"grid-area",
        u"grid-column",
        u"grid-row",
        u"grid-auto-columns",
        u"grid-auto-rows",
        u"grid-auto-flow",
        // Colour, fonts and text.
        u"color",
        u"font",
        u"font-family",
        u"font-size",
        u"font-weight",
        u"font-style",
        u"font-variant",
        u"font-stretch",
        u"line-height",
        u"letter-spacing",
        u"word-spacing",
        u"text-align",
        u"text-decoration",
        u"text-decoration-line",
        u"text-decoration-color",
        u"text-transform",
        u"text-indent",
        u"text-overflow",
        u"text-shadow",
        u"white-space",
        u"word-break",
        u"word-wrap",
        u"overflow-wrap",
        u"vertical-align",
        // Background.
        u"background",
        u"background-color",
        u"background-image",
        u"background-position",
        u"background-size",
        u"background-repeat",
        u"background-attachment",
        u"background-clip",
        u"background-origin",
        // Border.
        u"border",
        u"border-top",
        u"border-right",
        u"border-bottom",
        u"border-left",
        u"border-width",
        u"border-style",
        u"border-color",
        u"border-top-width",
        u"border-top-style",
        u"border-top-color",
        u"border-right-width",
        u"border-right-style",
        u"border-right-color",
        u"border-bottom-width",
        u"border-bottom-style",
        u"border-bottom-color",
        u"border-left-width",
        u"border-left-style",
        u"border-left-color",
        u"border-radius",
        u"border-top-left-radius",
        u"border-top-right-radius",
        u"border-bottom-left-radius",
        u"border-bottom-right-radius",
        // Outline.
        u"outline",
        u"outline-width",
        u"outline-style",
        u"outline-color",
        u"outline-offset",
        // Shadow, transform, transition and animation.
        u"box-shadow",
        u"transform",
        u"transform-origin",
        u"transform-style",
        u"perspective",
        u"transition",
        u"transition-property",
        u"transition-duration",
        u"transition-timing-function",
        u"transition-delay",
        u"animation",
        u"animation-name",
        u"animation-duration",
        u"animation-timing-function",
        u"animation-delay",
        u"animation-iteration-count",
        u"animation-direction",
        u"animation-fill-mode",
        u"animation-play-state",
        // Opacity and interaction.
        u"opacity",
        u"cursor",
        u"pointer-events",
        u"user-select",
        // Content and lists.
        u"content",
        u"list-style",
        u"list-style-type",
        u"list-style-position",
        // Object fitting, resizing, appearance and accent colour.
        u"object-fit",
        u"object-position",
        u"resize",
        u"appearance",
        u"accent-color",
        // Tables.
        u"table-layout",
        u"border-collapse",
        u"border-spacing",
        u"caption-side",
        u"empty-cells",
        // Counters and quotes.
        u"counter-increment",
        u"counter-reset",
        u"quotes",
    });
    return names;
}

// The suggestions for one property, or an empty list when no row has its name, as for "width", a
// custom property such as "--gap" or the empty name of kept text. The name must come in lower case
// and without spaces around it: "Display" finds nothing, although isColorProperty() accepts any
// case. The reference points into the shared table, so a caller that wants to add or filter values
// must copy the list first.
const QStringList &values(QStringView propertyName)
{
    // Plain comparison is exact here: every table name is lower-case ASCII,
    // and no other character is canonically equivalent to one of those.
    for (const ValueGroup &group : valueGroups()) {
        // A linear search that ends at the first match. "overflow-x" passes the rows for display,
        // position, float and clear, then matches the second name of the fifth row and gets its
        // five values, from "visible" to "clip". A name that is in no row is compared with every
        // name in the table.
        for (const QString &name : group.names) {
            if (name == propertyName)
                return group.suggestions;
        }
    }
    // The function returns a reference, so the empty result needs an object that outlives the
    // call; a temporary list returned here would leave the caller with a dangling reference. All
    // misses share this one list.
    static const QStringList none;
    return none;
}

// Names whose value is, or may contain, a colour. This is wider than the colour row of the
// suggestion table: "background", "column-rule-color", "fill" and "stroke" are here but get no
// suggestions from values(). Other shorthands, such as "border" and "outline", are not included.
// As a set it has no dependable order, so it suits membership tests rather than display.
const QSet<QString> &colorProperties()
{
    static const QSet<QString> names = [] {
        const QStringList list = texts({
            u"color",
            u"background-color",
            u"background",
            u"border-color",
            u"border-top-color",
            u"border-right-color",
            u"border-bottom-color",
            u"border-left-color",
            u"outline-color",
            u"text-decoration-color",
            u"caret-color",
            u"column-rule-color",
            u"fill",
            u"stroke",
        });
        // The set is filled from the list's range, and a name entered twice would simply count
        // once. The names must stay in lower case, since isColorProperty() lowers its argument
        // before looking it up.
        return QSet<QString>(list.cbegin(), list.cend());
    }();
    return names;
}

// Tells whether a property is in colorProperties(), whatever the case of its letters:
// "Background-Color" is lowered to "background-color" and found. Only the name is looked at, never
// a value, so a custom property that holds a colour gives false, as does an empty name.
bool isColorProperty(QStringView propertyName)
{
    // The set is keyed by QString, so the view has to become a string first. QString::toLower()
    // does not depend on the user's locale, so an "I" becomes a plain "i" under Turkish settings
    // too, and "FILL" still matches. Spaces are not trimmed: " color" is not found.
    return colorProperties().contains(propertyName.toString().toLower());
}

} // namespace velorin::model::CSSPropertyDatabase
